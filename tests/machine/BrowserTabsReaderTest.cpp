// Counting browser tabs by domain: the summary rules, the opt-in switch, the minute between
// reads, refusals, and results that come back after the switch was turned off.

#include "machine/BrowserTabsReader.h"

#include "platform/Defaults.h"
#include "platform/fake/FakeBrowserTabSource.h"
#include "platform/Runtime.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QThreadPool>

namespace {

using Failure = platform::BrowserTabSource::Failure;

// Each test starts with the opt-in key removed and the fake source installed. The destructor
// undoes both, so a stored switch or a late background read from one test cannot reach the next.
class BrowserTabsReaderTest : public ::testing::Test {
protected:
    BrowserTabsReaderTest() {
        platform::Defaults::standard().remove(QStringLiteral("browserTabs.enabled"));
        platform::BrowserTabSource::install(&source);
    }
    // Any read the fake source still holds is let go first: holding is switched off, then release
    // is called repeatedly. Only then is the pool drained and the source uninstalled, so no
    // pending read is left without a source.
    ~BrowserTabsReaderTest() override {
        source.setHold(false);
        for (int i = 0; i < 8; ++i)
            source.release();
        QThreadPool::globalInstance()->waitForDone();
        platform::BrowserTabSource::install(nullptr);
        platform::Defaults::standard().remove(QStringLiteral("browserTabs.enabled"));
    }
    // Waits for the read under way to hand back its results.
    static void settle(BrowserTabsReader& reader) {
        waitUntil([&] { return !reader.reading(); });
    }
    platform::FakeBrowserTabSource source;
};

// Keeps the hosts in the order summarise listed them, so the tests check that order as well as
// which hosts appear.
std::vector<QString> hosts(const BrowserTabs& tabs) {
    std::vector<QString> out;
    for (const TabDomain& d : tabs.domains)
        out.push_back(d.host);
    return out;
}

} // namespace

TEST(BrowserTabsSummary, CountsDomainsAndHidesSensitiveSites) {
    const BrowserTabs tabs = BrowserTabsReader::summarise(
        {"https://WWW.Example.COM/a", "https://example.com/b", "http://intranet/",
         "http://localhost:3000", "about:blank", "not a url at all", "https://netbank.example.org/",
         "https://my.healthfund.example/x"},
        "Chrome", 8);
    EXPECT_EQ(tabs.browser, QStringLiteral("Chrome"));
    // 4 is the two example.com tabs plus the two hidden ones. The intranet, localhost, blank and
    // malformed entries are not counted at all.
    EXPECT_EQ(tabs.count, 4);
    EXPECT_EQ(tabs.hidden, 2); // "bank" inside a longer word, "health" inside a host
    EXPECT_EQ(hosts(tabs), std::vector<QString>{"example.com"});
    EXPECT_EQ(tabs.domains.front().n, 2);

    // Counts 5, 4, 4, 3 and six of 1: eight listed, the ties in host order, all counted.
    QStringList many;
    auto add = [&](const QString& host, int n) {
        for (int i = 0; i < n; ++i)
            many << "https://" + host + "/" + QString::number(i);
    };
    add("e.com", 5);
    add("d.com", 4);
    add("c.com", 4);
    add("b.com", 3);
    for (const char* h : {"z1.com", "z2.com", "z3.com", "z4.com", "z5.com", "z6.com"})
        add(QString::fromLatin1(h), 1);
    add("mybank.com", 2);
    const BrowserTabs top = BrowserTabsReader::summarise(many, "Safari", 8);
    EXPECT_EQ(hosts(top), (std::vector<QString>{"e.com", "c.com", "d.com", "b.com", "z1.com",
                                                "z2.com", "z3.com", "z4.com"}));
    // 24 is 5+4+4+3 plus six single tabs (22, including z5.com and z6.com, which are not listed)
    // plus the 2 hidden mybank.com tabs.
    EXPECT_EQ(top.count, 24);
    EXPECT_EQ(top.hidden, 2);

    // Only blank pages and local addresses: nothing counts.
    EXPECT_EQ(BrowserTabsReader::summarise({"about:blank", "http://localhost/"}, "Edge", 8).count,
              0);
    // Pins the hint list at 13 entries and checks that each one is stored in lower case.
    EXPECT_EQ(BrowserTabsReader::privateHints().size(), 13);
    for (const QString& hint : BrowserTabsReader::privateHints())
        EXPECT_EQ(hint, hint.toLower());
}

// The reader starts off because the fixture removed the stored key. Neither a forced refresh while
// off nor enabling under Runtime::inert reaches the source, so started() stays 0.
TEST_F(BrowserTabsReaderTest, OffOrInertReadsNothing) {
    source.setRunning("com.apple.Safari", true);
    BrowserTabsReader reader;
    EXPECT_FALSE(reader.enabled());
    reader.refresh(true);
    EXPECT_FALSE(reader.reading());
    Runtime::inert = true;
    reader.setEnabled(true);
    EXPECT_FALSE(reader.reading());
    // Runtime::inert is put back before any assertion can end the test, so later tests do not run
    // inert.
    Runtime::inert = false;
    EXPECT_EQ(source.started(), 0);
}

TEST_F(BrowserTabsReaderTest, ReadsOnceAMinuteAndKeepsTheSwitch) {
    source.setRunning("com.apple.Safari", true);
    source.answer("Safari", QStringList{"https://example.com/", "https://example.com/2"});
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    BrowserTabsReader reader;
    // The lambda captures now by reference, so each later change to now moves the reader's clock
    // without a real wait.
    reader.setClock([&] { return now; });
    reader.setEnabled(true); // reads at once
    settle(reader);
    // Enabling writes the switch to the shared defaults, and that stored value is what the fresh
    // reader below starts from.
    EXPECT_EQ(platform::Defaults::standard().boolValue("browserTabs.enabled"), true);
    ASSERT_EQ(reader.snapshot().size(), 1u);
    EXPECT_EQ(reader.snapshot()[0].browser, QStringLiteral("Safari"));
    EXPECT_EQ(reader.snapshot()[0].count, 2);
    EXPECT_EQ(source.reads(), 1);

    now = now.addSecs(60);
    reader.refresh(false);
    EXPECT_FALSE(reader.reading()); // 60 seconds are not enough
    // At 61 seconds the gap is more than a minute, so the unforced refresh starts the second read.
    now = now.addSecs(1);
    reader.refresh(false);
    settle(reader);
    EXPECT_EQ(source.reads(), 2);

    // The switch survives: a new reader starts on.
    EXPECT_TRUE(BrowserTabsReader().enabled());

    // No browser running: the results go, and that does not count as a read.
    source.setRunning("com.apple.Safari", false);
    now = now.addSecs(120);
    const QDateTime before = reader.lastRead();
    // With no browser running, the refresh clears the snapshot synchronously. The check below
    // needs no settle.
    reader.refresh(false);
    EXPECT_TRUE(reader.snapshot().empty());
    EXPECT_EQ(reader.lastRead(), before);
}

TEST_F(BrowserTabsReaderTest, RefusedBrowsers) {
    source.setRunning("com.apple.Safari", true);
    source.setRunning("com.google.Chrome", true);
    // Chrome's read fails while Safari's succeeds: the snapshot keeps Safari's one entry and
    // denied() stays false.
    source.answer("Safari", QStringList{"https://example.com/"});
    source.answer("Google Chrome", Failure{-1743});
    BrowserTabsReader reader;
    reader.setEnabled(true);
    settle(reader);
    ASSERT_EQ(reader.snapshot().size(), 1u);
    EXPECT_FALSE(reader.denied());

    source.answer("Safari", Failure{-1743});
    // true forces a read even though the first read was less than a minute ago. With both browsers
    // now failing, the snapshot is empty and denied() is true.
    reader.refresh(true);
    settle(reader);
    EXPECT_TRUE(reader.snapshot().empty());
    EXPECT_TRUE(reader.denied());

    // Turning the switch off clears both at once.
    reader.setEnabled(false);
    EXPECT_FALSE(reader.denied());
    // The stored switch follows and reads false.
    EXPECT_EQ(platform::Defaults::standard().boolValue("browserTabs.enabled"), false);
}

TEST_F(BrowserTabsReaderTest, ResultsThatComeBackAfterTheSwitchWentOffAreDropped) {
    source.setRunning("com.brave.Browser", true);
    source.answer("Brave Browser", QStringList{"https://example.com/"});
    // Holding keeps the read open inside the fake source, so the switch can be turned off while it
    // is still running.
    source.setHold(true);
    BrowserTabsReader reader;
    reader.setEnabled(true);
    // Waiting for started() to reach 1 makes sure the read is under way on the pool before the
    // refresh and the switch-off.
    ASSERT_TRUE(waitUntil([&] { return source.started() == 1; }));
    EXPECT_TRUE(reader.reading());
    reader.refresh(true); // one read at a time
    reader.setEnabled(false);
    source.release();
    settle(reader);
    EXPECT_TRUE(reader.snapshot().empty());
    // started() still being 1 shows the forced refresh during the read started no second read.
    EXPECT_EQ(source.started(), 1);
}
