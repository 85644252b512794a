#include "platform/linux/SysfsAttribute.h"

#include <QFile>

namespace platform::sysfs {

std::optional<QByteArray> attribute(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = f.read(4096);
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return text.trimmed();
}

std::optional<qint64> number(const QString& path) {
    auto text = attribute(path);
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace platform::sysfs
