/*
 * Reports which processes listen on TCP ports. `scan` asks the platform's socket source, and
 * `scanWithLsof` and `LsofSockets` run lsof with field output. `parseListeners` turns lsof output
 * into pid, host and port triples. `collect` then groups the ports per pid, each once in
 * first-seen order, and marks a pid as exposed when any of its sockets has a non-loopback host.
 */
#include "workspace/Listening.h"

#include "platform/PlatformFacts.h"
#include "process/Shell.h"

#include <algorithm>
#include <limits>
#include <QStringList>

namespace Listening {
namespace {

bool isLoopback(QStringView host) {
    return host.startsWith(u"127.") || host == u"[::1]" || host == u"localhost";
}

// A whole decimal number in `text`, nothing else around it.
template <typename T> std::optional<T> decimal(QStringView text) {
    // Only ASCII digits pass, so signs and spaces are rejected. "2147483648" fails for int32_t
    // because it exceeds the type's maximum.
    if (text.isEmpty()) return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v > qlonglong(std::numeric_limits<T>::max())) return std::nullopt;
    return T(v);
}

} // namespace

QStringList arguments(const std::optional<std::vector<int32_t>>& pids) {
    // All processes' listening TCP sockets, with numeric hosts and ports, in field output that
    // gives the pid and the name.
    if (!pids)
        return {QStringLiteral("-iTCP"), QStringLiteral("-sTCP:LISTEN"), QStringLiteral("-nP"),
                QStringLiteral("-F"), QStringLiteral("pn")};
    QStringList list;
    for (int32_t pid : *pids)
        list << QString::number(pid);
    // "-a" makes lsof require both the pid list and the TCP selection; pids {12, 34} give "-p
    // 12,34".
    return {QStringLiteral("-a"), QStringLiteral("-iTCP"), QStringLiteral("-sTCP:LISTEN"),
            QStringLiteral("-p"), list.join(u','),         QStringLiteral("-nP"),
            QStringLiteral("-F"), QStringLiteral("pn")};
}

std::vector<platform::Listener> parseListeners(const QString& output) {
    std::vector<platform::Listener> out;
    std::optional<int32_t> pid;
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(u'p')) {
            // A "p" line that is not a number clears the current pid, so its "n" lines are
            // dropped; "n" lines before any "p" line are dropped too.
            pid = decimal<int32_t>(QStringView(line).mid(1));
            continue;
        }
        if (!line.startsWith(u'n') || !pid) continue;
        // The last colon separates the port, so "n[::1]:8081" gives host "[::1]" and port 8081,
        // and "n*:5173" gives host "*" and port 5173.
        const qsizetype colon = line.lastIndexOf(u':');
        if (colon < 0) continue;
        const auto port = decimal<int>(QStringView(line).mid(colon + 1));
        if (!port) continue;
        out.push_back({*pid, line.mid(1, colon - 1), *port});
    }
    return out;
}

Result collect(const std::vector<platform::Listener>& listeners) {
    Result out;
    for (const platform::Listener& l : listeners) {
        if (!isLoopback(l.host)) out.exposed.insert(l.pid);
        std::vector<int>& ports = out.ports[l.pid];
        if (std::find(ports.begin(), ports.end(), l.port) == ports.end()) ports.push_back(l.port);
    }
    return out;
}

Result parse(const QString& output) {
    return collect(parseListeners(output));
}

Result scan(const std::optional<std::vector<int32_t>>& pids) {
    // An empty pid list has nothing to look up and returns an empty result without asking; no list
    // at all means every process.
    if (pids && pids->empty()) return {};
    return collect(platform::ListeningSockets::current().listeners(pids));
}

Result scanWithLsof(const std::optional<std::vector<int32_t>>& pids) {
    if (pids && pids->empty()) return {};
    auto output = Shell::run(QString::fromLatin1(PlatformFacts::lsof), arguments(pids), false);
    // An lsof run that fails is parsed as empty text, giving an empty result.
    return parse(output.value_or(QString()));
}

std::vector<platform::Listener>
LsofSockets::listeners(const std::optional<std::vector<int32_t>>& pids) {
    if (pids && pids->empty()) return {};
    auto output = Shell::run(QString::fromLatin1(PlatformFacts::lsof), arguments(pids), false);
    return parseListeners(output.value_or(QString()));
}

} // namespace Listening
