/*
 * Turns a hardware report and a CPU architecture name into the OS, model, chip, core and memory
 * facts, and formats the OS name with a shortened version.
 */
#include "analytics/DeviceFacts.h"

#include "machine/HardwareInfo.h"

#include <QSysInfo>

namespace {

QStringList versionParts(const QString& version) {
    return version.split(u'.', Qt::SkipEmptyParts);
}

QString withVersion(const QString& name, const QString& version) {
    return name + u' ' + (version.isEmpty() ? QStringLiteral("?") : version);
}

} // namespace

// Only the first dot-separated part is kept: "14.5.1" gives "<osName> 14"; an empty version gives
// "<osName> ?".
QString DeviceFacts::osMajor() const {
    const QStringList parts = versionParts(osVersion);
    return withVersion(osName, parts.isEmpty() ? QString() : parts[0]);
}

// "14.5.1" gives "<osName> 14.5" and "14" stays "<osName> 14".
QString DeviceFacts::osMajorMinor() const {
    const QStringList parts = versionParts(osVersion);
    return withVersion(osName, parts.mid(0, 2).join(u'.'));
}

// Whitespace is collapsed first. " GNU/Linux" is tried before " Linux", so "Foo GNU/Linux" becomes
// "Foo", not "Foo GNU/". Only one suffix is removed, and an empty name becomes "Linux".
QString DeviceFacts::osNameFrom(const QString& name) {
    QString out = name.simplified();
    for (const char* suffix : {" GNU/Linux", " Linux"}) {
        const QString s = QString::fromLatin1(suffix);
        if (out.endsWith(s) && out.size() > s.size()) {
            out.chop(s.size());
            break;
        }
    }
    return out.isEmpty() ? QStringLiteral("Linux") : out;
}

DeviceFacts DeviceFacts::from(const platform::Hardware::Report& report, const QString& arch) {
    DeviceFacts facts;
    facts.osName = osNameFrom(report.osName.value_or(QString()));
    facts.osVersion = report.osVersion.value_or(QString());
    facts.arch = arch;
    // The model, chip and cores as the hardware description names them.
    if (const auto desc = HardwareInfo::describe(report)) {
        facts.model = desc->model;
        facts.chip = desc->chip;
        facts.cores = desc->cores;
    }
    // A missing or zero memory size stays unset rather than being recorded as 0.
    if (report.memoryBytes && *report.memoryBytes > 0) facts.memoryBytes = report.memoryBytes;
    return facts;
}

// The report is read once per process and kept in a function-local static, so later hardware
// changes are not seen.
DeviceFacts DeviceFacts::current() {
    static const DeviceFacts facts =
        from(platform::Hardware::current().report(), QSysInfo::currentCpuArchitecture());
    return facts;
}
