#include "platform/linux/LinuxProcessListing.h"


namespace platform {

QString LinuxProcessListing::escapeExecutable(const QString& executable) {
    QString out;
    out.reserve(executable.size());
    for (QChar c : executable) {
        if (c == u'\\')
            out += QStringLiteral("\\134");
        else if (c == u' ')
            out += QStringLiteral("\\040");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += u'?';
        else
            out += c;
    }
    return out;
}

QString LinuxProcessListing::commandText(const QByteArray& cmdline, const QString& shortName) {
    return LinuxProcessTable::commandText(cmdline, shortName);
}

std::optional<QString> LinuxProcessListing::listing() {
    // The listing comes from the pass the sampler shares, not from a walk of its own.
    const auto pass = ProcessTable::current().pass();
    if (!pass || pass->processes.empty()) return std::nullopt;
    QString out;
    for (const ProcessReading& r : pass->processes) {
        const QString shortName = r.shortName.value_or(QString());
        const QString executable = r.path && !r.path->isEmpty() ? *r.path : shortName;
        if (executable.isEmpty()) continue;
        out += QString::number(r.pid) + u' ' + escapeExecutable(executable) + u' ' +
               r.command.value_or(QStringLiteral("[") + shortName + QStringLiteral("]")) + u'\n';
    }
    return out;
}

} // namespace platform
