#include "analytics/DeviceFacts.h"

#include <QSysInfo>

namespace {

QStringList versionParts(const QString& version) {
    return version.split(u'.', Qt::SkipEmptyParts);
}

QString withVersion(const QString& name, const QString& version) {
    return name + u' ' + (version.isEmpty() ? QStringLiteral("?") : version);
}

} // namespace

QString DeviceFacts::osMajor() const {
    const QStringList parts = versionParts(osVersion);
    return withVersion(osName, parts.isEmpty() ? QString() : parts[0]);
}

QString DeviceFacts::osMajorMinor() const {
    const QStringList parts = versionParts(osVersion);
    return withVersion(osName, parts.mid(0, 2).join(u'.'));
}

QString DeviceFacts::osNameFrom(const QString& prettyName, const QString& version,
                                const QString& type) {
    QString name = prettyName.trimmed();
    if (!version.isEmpty()) {
        const qsizetype at = name.indexOf(version);
        if (at >= 0) name = name.left(at).trimmed();
    }
    for (const char* suffix : {"GNU/Linux", "Linux"}) {
        const QString s = QString::fromLatin1(suffix);
        if (name.endsWith(s) && name.size() > s.size()) {
            name = name.chopped(s.size()).trimmed();
            break;
        }
    }
    if (name.isEmpty() && !type.isEmpty()) name = type.left(1).toUpper() + type.mid(1);
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

DeviceFacts DeviceFacts::current() {
    // The system's name and version do not change while the program runs; read them once.
    static const DeviceFacts system = [] {
        DeviceFacts facts;
        QString version = QSysInfo::productVersion();
        if (version == u"unknown") version.clear();
        facts.osVersion = version;
        facts.osName = osNameFrom(QSysInfo::prettyProductName(), version, QSysInfo::productType());
        facts.arch = QSysInfo::currentCpuArchitecture();
        return facts;
    }();
    return system;
}
