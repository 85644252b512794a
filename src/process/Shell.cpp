/*
 * Runs external tools through the platform command runner with its default timeout, and turns what
 * they print into text, a JSON object, or a map from pid to command line. `commands` and
 * `knownCommands` hand off to whichever CommandLines source is installed, while `commandsFromPs`
 * calls ps directly and reads its lines with `parseCommandLines`.
 */
#include "process/Shell.h"

#include "process/Blanks.h"

#include "platform/CommandRunner.h"
#include "platform/PlatformFacts.h"

#include <QJsonDocument>

namespace Shell {

// Without `requireSuccess`, a non-zero exit still returns the output. Only a run that produced no
// result gives nothing.
std::optional<QString> run(const QString& path, const QStringList& args, bool requireSuccess) {
    auto result =
        platform::CommandRunner::current().run(path, args, platform::kDefaultCommandTimeoutMs);
    if (!result) return std::nullopt;
    if (requireSuccess && result->exitStatus != 0) return std::nullopt;
    return QString::fromUtf8(result->output);
}

// Exit status is ignored here, so a tool that fails but still prints an object is read. An array
// or a scalar gives nothing.
std::optional<QJsonObject> json(const QString& path, const QStringList& args) {
    auto out = run(path, args, false);
    if (!out) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// For each line, leading spaces are skipped and the digits up to the next space become a base-10
// pid; the rest, trimmed, is the command. So "  123 /bin/zsh -l" maps 123 to "/bin/zsh -l". A line
// with no space after its pid, or a pid that does not parse, is skipped, and a repeated pid keeps
// its last line.
std::map<int32_t, QString> parseCommandLines(const QString& output) {
    std::map<int32_t, QString> out;
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        qsizetype i = 0;
        while (i < line.size() && line[i] == u' ')
            ++i;
        const qsizetype space = line.indexOf(u' ', i);
        if (space < 0 || space == i) continue;
        bool ok = false;
        const int32_t pid = line.mid(i, space - i).toInt(&ok, 10);
        if (!ok) continue;
        out[pid] = Blanks::trimmed(QStringView(line).mid(space)).toString();
    }
    return out;
}

// An empty list returns at once, so the installed source is never asked about no pids.
std::map<int32_t, QString> commands(const std::vector<int32_t>& pids) {
    if (pids.empty()) return {};
    return platform::CommandLines::current().of(pids);
}

std::map<int32_t, QString> knownCommands(const std::vector<int32_t>& pids) {
    if (pids.empty()) return {};
    return platform::CommandLines::current().known(pids);
}

// All pids go comma-joined in one -p argument. If ps gives no output, the parse sees an empty
// string and returns an empty map.
std::map<int32_t, QString> commandsFromPs(const std::vector<int32_t>& pids) {
    if (pids.empty()) return {};
    QStringList list;
    for (int32_t pid : pids)
        list << QString::number(pid);
    auto output = run(QString::fromLatin1(PlatformFacts::ps),
                      {QStringLiteral("-o"), QStringLiteral("pid=,command="), QStringLiteral("-p"),
                       list.join(u',')},
                      false);
    return parseCommandLines(output.value_or(QString()));
}

} // namespace Shell
