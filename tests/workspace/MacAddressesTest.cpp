/*
 * Tests MacAddresses in three areas. The first is which interface addresses become the "lan", "ts"
 * and "tsName" entries. The second is which Tailscale serve entries become HTTPS links. The third
 * is how long the MagicDNS name and the served links are cached. The caching tests run a
 * shell-script Tailscale, which logs each run, together with a clock the test moves by hand.
 * FakeTailscale points PlatformFacts at the script, clears the MacAddresses caches and installs
 * the clock. Its destructor undoes all three, so no cached value or clock leaks into another test.
 */
#include "workspace/MacAddresses.h"

#include "platform/PlatformFacts.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

using Entries = std::vector<MacAddresses::InterfaceAddress>;

// A parse error gives a null document, and its object() is then empty.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// A stand-in Tailscale command line: logs each run's arguments, answers from files the test
// writes, or fails when told to.
class FakeTailscale {
public:
    FakeTailscale() {
        // The script appends its arguments to "calls" before anything else, so failed runs are
        // counted too. It exits 1 whenever a "fail" file exists. Any first argument other than
        // "status" gets serve.json.
        const QString script = QStringLiteral(R"(#!/bin/sh
dir=$(dirname "$0")
echo "$*" >> "$dir/calls"
[ -f "$dir/fail" ] && exit 1
if [ "$1" = status ]; then cat "$dir/status.json"; else cat "$dir/serve.json"; fi
)");
        write("tailscale", script.toUtf8());
        // The owner execute bit is what lets it run. NoTailscaleProgramMeansNoNameAndNoLinks
        // removes that bit to simulate a Tailscale that is not there.
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write("status.json", R"({"Self": {"DNSName": "mac.tail1234.ts.net."}})");
        write(
            "serve.json",
            R"({"Web": {"mac.tail1234.ts.net:443": {"Handlers": {"/": {"Proxy": "http://127.0.0.1:5173"}}}}})");
        // The caches are reset after the path is set, so no value cached from an earlier Tailscale
        // survives. The clock lambda captures this, so later changes to `now` are seen by
        // MacAddresses.
        PlatformFacts::setTailscaleForTesting(path());
        MacAddresses::resetForTesting();
        MacAddresses::setClockForTesting([this] { return now; });
    }
    ~FakeTailscale() {
        PlatformFacts::setTailscaleForTesting({});
        MacAddresses::setClockForTesting({});
        MacAddresses::resetForTesting();
    }
    QString path() const { return dir_.path() + "/tailscale"; }
    // Write failures are ignored here. A test notices one only through a wrong answer.
    void write(const QString& name, const QByteArray& content) const {
        QFile f(dir_.path() + "/" + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
    }
    // The script only checks whether the file exists, so empty content is enough.
    void fail() const { write("fail", ""); }
    QStringList calls() const {
        QFile f(dir_.path() + "/calls");
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Each run is one line, such as "status --json". SkipEmptyParts drops the empty piece
        // after the final newline.
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // This is a fixed starting instant. Tests move it with addSecs to step over cache limits.
    QDateTime now = QDateTime(QDate(2026, 9, 23), QTime(12, 0), Qt::UTC);

private:
    QTemporaryDir dir_;
};

} // namespace

TEST(MacAddresses, AddressMap) {
    struct Case {
        Entries entries;
        std::map<QString, QString> expected;
    };
    const Case cases[] = {
        {{{"en0", "169.254.10.2"}, {"en1", "192.168.1.20"}, {"utun4", "100.101.102.103"}},
         {{"lan", "192.168.1.20"}, {"ts", "100.101.102.103"}, {"tsName", "mac.ts.net"}}},
        {{{"en0", "100.32.5.6"}}, {{"lan", "100.32.5.6"}}},
        // The Linux interface names; loopback, bridges and unknown kinds never qualify.
        {{{"lo", "127.0.0.1"},
          {"docker0", "172.17.0.1"},
          {"wlp2s0", "10.0.0.7"},
          {"eth0", "10.0.0.8"}},
         {{"lan", "10.0.0.7"}}},
        {{{"enp3s0", "192.168.0.2"}}, {{"lan", "192.168.0.2"}}},
        // The last tailnet address wins and is never the local one; 100.128/9 is no tailnet.
        {{{"tailscale0", "100.64.0.1"}, {"eth0", "100.127.0.9"}, {"eth1", "100.128.0.1"}},
         {{"lan", "100.128.0.1"}, {"ts", "100.127.0.9"}, {"tsName", "mac.ts.net"}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacAddresses::addressMap(c.entries, [] { return QStringLiteral("mac.ts.net"); }),
                  c.expected);
    }

    // Counts the calls to the name lookup. The lookup happens only when a tailnet address was
    // found.
    int asked = 0;
    const auto noName = [&]() -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };
    EXPECT_EQ(MacAddresses::addressMap({{"en0", "192.168.1.20"}}, noName),
              (std::map<QString, QString>{{"lan", "192.168.1.20"}}));
    EXPECT_EQ(asked, 0); // no tailnet address: the name is not looked up
    EXPECT_EQ(MacAddresses::addressMap({{"utun1", "100.100.1.1"}}, noName),
              (std::map<QString, QString>{{"ts", "100.100.1.1"}}));
    EXPECT_EQ(asked, 1);
}

TEST(MacAddresses, CurrentReadsTheInterfaceList) {
    // This reads the real machine, so it may yield any subset of the keys or none. It checks only
    // the key names and that lan is never loopback or link-local.
    for (const auto& [key, value] : MacAddresses::current()) {
        EXPECT_TRUE(key == "lan" || key == "ts" || key == "tsName") << key.toStdString();
        if (key == "lan") {
            EXPECT_FALSE(value.startsWith("127.")) << value.toStdString();
            EXPECT_FALSE(value.startsWith("169.254.")) << value.toStdString();
        }
    }
}

TEST(MacAddresses, ServedLinks) {
    // Only root handlers "/" that proxy to a URL with a port give links, keyed by that port. Port
    // 443 gives a link without a port, 8443 keeps ":8443", and a trailing slash does no harm. The
    // other entries give nothing: the /api handler, the proxy with no port, the key with no colon,
    // the Path handler and the junk string.
    const QJsonObject status = json(R"({"Web": {
        "mac.ts.net:443": {"Handlers": {"/": {"Proxy": "http://127.0.0.1:5173"}}},
        "mac.ts.net:8443": {"Handlers": {"/": {"Proxy": "http://localhost:3000/"}}},
        "mac.ts.net:9443": {"Handlers": {"/api": {"Proxy": "http://127.0.0.1:4000"}}},
        "mac.ts.net:10443": {"Handlers": {"/": {"Proxy": "http://127.0.0.1"}}},
        "nocolon": {"Handlers": {"/": {"Proxy": "http://127.0.0.1:6000"}}},
        "mac.ts.net:7443": {"Handlers": {"/": {"Path": "/srv"}}},
        "mac.ts.net:6443": "junk"
    }})");
    EXPECT_EQ(
        MacAddresses::servedLinks(status),
        (std::map<int, QString>{{5173, "https://mac.ts.net"}, {3000, "https://mac.ts.net:8443"}}));
    // "Web" as an array instead of an object gives no links.
    EXPECT_TRUE(MacAddresses::servedLinks(json(R"({"Web": []})")).empty());
}

TEST(MacAddresses, MagicDNSNameIsCachedForTenMinutes) {
    FakeTailscale tailscale;
    EXPECT_EQ(MacAddresses::magicDNSName(), "mac.tail1234.ts.net");
    tailscale.write("status.json", R"({"Self": {"DNSName": "renamed.ts.net"}})");
    // At exactly 600 seconds the cached name is still used, and only one run is logged.
    tailscale.now = tailscale.now.addSecs(600);
    EXPECT_EQ(MacAddresses::magicDNSName(), "mac.tail1234.ts.net");
    EXPECT_EQ(tailscale.calls(), QStringList{"status --json"});

    // At 601 seconds the cache has expired, so the renamed value is fetched.
    tailscale.now = tailscale.now.addSecs(1);
    EXPECT_EQ(MacAddresses::magicDNSName(), "renamed.ts.net");
    EXPECT_EQ(tailscale.calls().size(), 2);

    // A failed lookup keeps the last name and is not retried for another ten minutes.
    tailscale.fail();
    // The failed run is counted (3 runs), and the second call within the new ten minutes does not
    // run Tailscale again.
    tailscale.now = tailscale.now.addSecs(601);
    EXPECT_EQ(MacAddresses::magicDNSName(), "renamed.ts.net");
    EXPECT_EQ(MacAddresses::magicDNSName(), "renamed.ts.net");
    EXPECT_EQ(tailscale.calls().size(), 3);
}

TEST(MacAddresses, HttpsLinksAreCachedForAMinute) {
    FakeTailscale tailscale;
    // With false, no links are returned and Tailscale is not run.
    EXPECT_TRUE(MacAddresses::httpsServed(false).empty());
    EXPECT_TRUE(tailscale.calls().isEmpty());

    const std::map<int, QString> links{{5173, "https://mac.tail1234.ts.net"}};
    EXPECT_EQ(MacAddresses::httpsServed(true), links);
    tailscale.now = tailscale.now.addSecs(30);
    // A cached value is still not returned for false. With true, the value from 30 seconds ago is
    // reused without a new run.
    EXPECT_TRUE(MacAddresses::httpsServed(false).empty());
    EXPECT_EQ(MacAddresses::httpsServed(true), links);
    EXPECT_EQ(tailscale.calls(), QStringList{"serve status --json"});

    // A failing Tailscale empties the links.
    tailscale.fail();
    // 61 seconds after the first fetch, the cache has expired, so Tailscale runs again, fails, and
    // leaves no links.
    tailscale.now = tailscale.now.addSecs(31);
    EXPECT_TRUE(MacAddresses::httpsServed(true).empty());
    EXPECT_EQ(tailscale.calls().size(), 2);
}

TEST(MacAddresses, NoTailscaleProgramMeansNoNameAndNoLinks) {
    FakeTailscale tailscale;
    // Without the execute bit, no run happens at all, so "calls" stays empty.
    QFile::setPermissions(tailscale.path(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(MacAddresses::magicDNSName());
    EXPECT_TRUE(MacAddresses::httpsServed(true).empty());
    EXPECT_TRUE(tailscale.calls().isEmpty());

    PlatformFacts::setTailscaleForTesting(tailscale.path() + ".missing");
    // The reset is needed: without it, the absent result cached for the old path could be answered
    // again.
    MacAddresses::resetForTesting();
    EXPECT_FALSE(MacAddresses::magicDNSName());
}
