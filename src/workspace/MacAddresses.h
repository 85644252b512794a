#pragma once
// The machine's addresses for the phone: its local-network address, its address on the
// person's Tailscale network with its MagicDNS name there, and the HTTPS links under which
// Tailscale serves local ports. The Tailscale lookups are cached for the life of the process
// and may be asked from several threads at once.

#include <functional>
#include <map>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace MacAddresses {

// "lan", "ts" and, with "ts", "tsName".
std::map<QString, QString> current();

// HTTPS link by local port for the ports Tailscale serves; empty when not on a tailnet.
std::map<int, QString> httpsServed(bool onTailnet);

// The machine's MagicDNS name: from the cache, looked up again at most every 600 seconds.
std::optional<QString> magicDNSName();

// One IPv4 address of an interface, as numeric text.
struct InterfaceAddress {
    QString interface;
    QString address;
};

// The address map built from the interface list in its order; `tailnetName` is asked only
// when there is a tailnet address.
std::map<QString, QString> addressMap(const std::vector<InterfaceAddress>& list,
                                      const std::function<std::optional<QString>()>& tailnetName);

// The links in an answer of "tailscale serve status --json".
std::map<int, QString> servedLinks(const QJsonObject& serveStatus);

// Tests: the clock the caches are checked against (the system clock when empty), and caches
// set back to their state at start.
void setClockForTesting(std::function<QDateTime()> clock);
void resetForTesting();

} // namespace MacAddresses
