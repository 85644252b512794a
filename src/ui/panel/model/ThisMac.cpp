/*
 * Resolves the computer's display name and its device kind. name() prefers a process-wide override
 * and otherwise cleans the host name. kind() settles on laptop from the battery alone, and only
 * without one falls back on the name and the hardware model file.
 */
#include "ui/panel/model/ThisMac.h"

#include "platform/PlatformFacts.h"

#include <QFile>
#include <QSysInfo>

namespace ThisMac {
namespace {

std::optional<QString>& overrideSlot() {
    // A function-local static, created on first use and shared by every caller.
    static std::optional<QString> name;
    return name;
}

} // namespace

const std::optional<QString>& nameOverride() {
    return overrideSlot();
}
void setNameOverride(std::optional<QString> name) {
    overrideSlot() = std::move(name);
}

QString name() {
    if (const auto& fixed = nameOverride()) return *fixed;
    return cleanName(hostName());
}

QString cleanName(const QString& hostName) {
    QString name = hostName.isEmpty() ? QStringLiteral("This computer") : hostName;
    name.remove(QStringLiteral("\u2019s"));
    name.remove(QStringLiteral("'s"));
    return name;
}

QString hostName() {
    return QSysInfo::machineHostName();
}

QString hardwareModel() {
    QFile file(QString::fromLatin1(PlatformFacts::hardwareModelFile));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Read like a C string: up to the first NUL or line end.
    QByteArray text = file.read(256);
    if (int end = text.indexOf('\0'); end >= 0) text.truncate(end);
    return QString::fromUtf8(text).trimmed();
}

DeviceKind kind(bool hasBattery) {
    if (hasBattery) return DeviceKind::laptop;
    return kind(false, name(), hardwareModel());
}

DeviceKind kind(bool hasBattery, const QString& name, const QString& model) {
    if (hasBattery) return DeviceKind::laptop;
    const QString n = name.toLower();
    const QString m = model.toLower();
    // Order matters: a name holding both "studio" and "imac" counts as studio. iMac and Mac Pro
    // also match by model prefix, so the model "MacPro7,1" gives tower.
    if (n.contains(QStringLiteral("studio"))) return DeviceKind::studio;
    if (n.contains(QStringLiteral("imac")) || m.startsWith(QStringLiteral("imac")))
        return DeviceKind::display;
    if (n.contains(QStringLiteral("mac pro")) || m.startsWith(QStringLiteral("macpro")))
        return DeviceKind::tower;
    return DeviceKind::mini;
}

} // namespace ThisMac
