/*
 * Gathers this machine's IPv4 addresses from the interface list and, through the Tailscale
 * command-line program, its MagicDNS name and served HTTPS links. `current` passes
 * `interfaceAddresses` to `addressMap`, which asks `magicDNSName` only when a tailnet address is
 * present. Both Tailscale lookups share one `State` behind a mutex. Each one stamps its check time
 * under the lock, runs the program without the lock, and then stores the answer under the lock
 * again. Tests swap the clock and reset the caches through the two testing hooks.
 */
#include "workspace/MacAddresses.h"

#include "platform/DistantPast.h"
#include "platform/PlatformFacts.h"
#include "process/Shell.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <mutex>
#include <netdb.h>
#include <QFileInfo>
#include <QUrl>
#include <sys/socket.h>

namespace MacAddresses {
namespace {

// The MagicDNS name is looked up again after ten minutes, and the served links after one minute.
constexpr qint64 kNameIntervalMs = 600'000;
constexpr qint64 kServedIntervalMs = 60'000;

// The caches: the Tailscale program runs outside this lock, so a slow answer holds nobody up.
struct State {
    std::mutex lock;
    std::function<QDateTime()> clock;
    QDateTime nameCheckedAt = distantPast();
    std::optional<QString> tailnetName;
    QDateTime servedCheckedAt = distantPast();
    std::map<int, QString> served;
};

State& state() {
    // The object is never destroyed, so the caches last until the process ends.
    static State* s = new State;
    return *s;
}

QDateTime now(State& s) {
    // Called under the lock.
    return s.clock ? s.clock() : QDateTime::currentDateTimeUtc();
}

std::optional<QJsonObject> tailscaleJSON(const QStringList& arguments) {
    const QString program = PlatformFacts::tailscale();
    const QFileInfo info(program);
    // Nothing is run when the path is empty, is not a file, or is not executable. The caller then
    // sees no answer, the same as for a failed run.
    if (program.isEmpty() || !info.isFile() || !info.isExecutable()) return std::nullopt;
    return Shell::json(program, arguments);
}

// 100.64.0.0/10, the block Tailscale hands out.
bool isTailnet(const QString& address) {
    if (!address.startsWith(QLatin1StringView("100."))) return false;
    const QStringList parts = address.split(u'.');
    if (parts.size() < 2) return false;
    bool ok = false;
    const int second = parts[1].toInt(&ok, 10);
    return ok && second >= 64 && second <= 127;
}

bool isLanInterface(const QString& name) {
    for (const QString& prefix : PlatformFacts::lanInterfacePrefixes())
        if (name.startsWith(prefix)) return true;
    return false;
}

std::optional<std::vector<InterfaceAddress>> interfaceAddresses() {
    ifaddrs* list = nullptr;
    // No list comes back only when getifaddrs itself fails. A machine without IPv4 entries gives
    // an empty list.
    if (::getifaddrs(&list) != 0) return std::nullopt;
    std::vector<InterfaceAddress> out;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Entries without an address and all non-IPv4 families are skipped, so the sockaddr_in
        // size passed below fits. NI_NUMERICHOST gives dotted text without a DNS lookup, and any
        // entry it cannot format is dropped.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        char host[1025] = {};
        if (::getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0,
                          NI_NUMERICHOST) != 0)
            continue;
        out.push_back(
            {QString::fromUtf8(entry->ifa_name ? entry->ifa_name : ""), QString::fromLatin1(host)});
    }
    ::freeifaddrs(list);
    return out;
}

} // namespace

std::map<QString, QString> addressMap(const std::vector<InterfaceAddress>& list,
                                      const std::function<std::optional<QString>()>& tailnetName) {
    std::optional<QString> lan, ts;
    for (const InterfaceAddress& entry : list) {
        if (isTailnet(entry.address)) {
            ts = entry.address; // the last one wins
            continue;
        }
        if (!lan && isLanInterface(entry.interface) &&
            !entry.address.startsWith(QLatin1StringView("169.254.")))
            lan = entry.address;
    }
    std::map<QString, QString> out;
    if (lan) out[QStringLiteral("lan")] = *lan;
    if (ts) {
        out[QStringLiteral("ts")] = *ts;
        if (tailnetName)
            if (std::optional<QString> name = tailnetName()) out[QStringLiteral("tsName")] = *name;
    }
    return out;
}

std::map<QString, QString> current() {
    const std::optional<std::vector<InterfaceAddress>> list = interfaceAddresses();
    // A failed interface read and a list with no IPv4 address both give an empty map, and
    // Tailscale is not asked.
    if (!list || list->empty()) return {};
    return addressMap(*list, magicDNSName);
}

std::optional<QString> magicDNSName() {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        // Within ten minutes of the last check, the cached name is returned even when it is
        // absent. A clock that moved backwards gives a negative difference, which also counts as
        // fresh.
        if (s.nameCheckedAt.msecsTo(now(s)) <= kNameIntervalMs) return s.tailnetName;
        // The time is stamped before the program runs. Callers that arrive during a slow lookup
        // get the old value rather than starting a second run.
        s.nameCheckedAt = now(s);
    }
    std::optional<QString> found;
    if (const auto status = tailscaleJSON({QStringLiteral("status"), QStringLiteral("--json")})) {
        const QJsonValue self = status->value(QLatin1StringView("Self"));
        const QJsonValue dns = self.toObject().value(QLatin1StringView("DNSName"));
        if (self.isObject() && dns.isString() && !dns.toString().isEmpty()) {
            QString name = dns.toString();
            if (name.endsWith(u'.')) name.chop(1);
            found = name;
        }
    }
    std::lock_guard guard(s.lock);
    // A failed or empty lookup keeps the previous name instead of clearing it.
    if (found) s.tailnetName = found;
    return s.tailnetName;
}

std::map<int, QString> servedLinks(const QJsonObject& serveStatus) {
    std::map<int, QString> out;
    // "Web" maps "host:port" keys to handlers. Only the Proxy URL of the "/" handler is used; it
    // must parse strictly and name an explicit port, which becomes the map key.
    const QJsonValue web = serveStatus.value(QLatin1StringView("Web"));
    const QJsonObject entries = web.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonValue handler = it.value()
                                       .toObject()
                                       .value(QLatin1StringView("Handlers"))
                                       .toObject()
                                       .value(QLatin1StringView("/"));
        const QJsonValue proxy = handler.toObject().value(QLatin1StringView("Proxy"));
        if (!proxy.isString()) continue;
        const QUrl target(proxy.toString(), QUrl::StrictMode);
        if (!target.isValid() || target.port() < 0) continue;
        const QString key = it.key();
        const qsizetype colon = key.lastIndexOf(u':');
        if (colon < 0) continue;
        const QString host = key.left(colon);
        const QString port = key.mid(colon + 1);
        const QString link = port == u"443" ? QStringLiteral("https://") + host
                                            : QStringLiteral("https://") + host + u':' + port;
        // Entries come in key order; of two that forward to one port, the first keeps it.
        out.try_emplace(target.port(), link);
    }
    return out;
}

std::map<int, QString> httpsServed(bool onTailnet) {
    if (!onTailnet) return {};
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        if (s.servedCheckedAt.msecsTo(now(s)) <= kServedIntervalMs) return s.served;
        s.servedCheckedAt = now(s);
    }
    std::map<int, QString> links;
    const auto status = tailscaleJSON(
        {QStringLiteral("serve"), QStringLiteral("status"), QStringLiteral("--json")});
    if (status && status->value(QLatin1StringView("Web")).isObject()) links = servedLinks(*status);
    std::lock_guard guard(s.lock);
    // Unlike the name, a failed run or an answer without a "Web" object replaces the cached links
    // with an empty map until the next check.
    s.served = links;
    return links;
}

void setClockForTesting(std::function<QDateTime()> clock) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.clock = std::move(clock);
}

void resetForTesting() {
    State& s = state();
    std::lock_guard guard(s.lock);
    // Resetting to distantPast makes the next call of each lookup run the program again.
    s.nameCheckedAt = distantPast();
    s.tailnetName.reset();
    s.servedCheckedAt = distantPast();
    s.served.clear();
}

} // namespace MacAddresses
