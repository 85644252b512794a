/*
 * Reads, on request, which web domains the open tabs of each running supported browser are on,
 * keeping only counts per domain and hiding sensitive hosts. `refresh` checks the switch, a
 * running read and the minute gap, then picks the running browsers and runs their scripts in turn
 * off the main thread. `finish` is handed the result back on the main thread and publishes it.
 * `summarise` turns one browser's raw addresses into counts. The setters emit their change signals
 * only when a value really changes, and `reading_` and `lastRead_` are set before the work starts.
 */
#include "machine/BrowserTabsReader.h"

#include "platform/BrowserTabSource.h"
#include "platform/Defaults.h"
#include "platform/DistantPast.h"
#include "platform/OffMainThread.h"
#include "platform/Runtime.h"
#include "platform/SelfTestOutput.h"

#include <algorithm>
#include <map>
#include <QUrl>

namespace {

const QString kEnabledKey = QStringLiteral("browserTabs.enabled");
// One minute; the check in `refresh` uses "<=", so a read exactly 60 000 ms after the last one is
// still skipped.
constexpr qint64 kMinimumGapMs = 60'000;

// The Chromium family's script: every tab of every window but the incognito ones.
QString windowScript(const QString& app) {
    // Builds the script text with `app` put in the tell line; the answer is a list with one list
    // of tab addresses per window that is not in incognito mode.
    return QStringLiteral("tell application \"") + app + QStringLiteral("\"\n") +
           QStringLiteral("    set out to {}\n") +
           QStringLiteral("    repeat with w in windows\n") +
           QStringLiteral("        if mode of w is not \"incognito\" then set end of out to URL "
                          "of every tab of w\n") +
           QStringLiteral("    end repeat\n") + QStringLiteral("    return out\n") +
           QStringLiteral("end tell");
}

} // namespace

const std::vector<BrowserTabsReader::Browser>& BrowserTabsReader::browsers() {
    // Built once, on first use; results come back in this table order, because `refresh` keeps it
    // when filtering.
    static const std::vector<Browser> table{
        {QStringLiteral("Safari"), QStringLiteral("Safari"), QStringLiteral("com.apple.Safari"),
         QStringLiteral("tell application \"Safari\" to get URL of every tab of every window")},
        {QStringLiteral("Chrome"), QStringLiteral("Google Chrome"),
         QStringLiteral("com.google.Chrome"), windowScript(QStringLiteral("Google Chrome"))},
        {QStringLiteral("Brave"), QStringLiteral("Brave Browser"),
         QStringLiteral("com.brave.Browser"), windowScript(QStringLiteral("Brave Browser"))},
        {QStringLiteral("Edge"), QStringLiteral("Microsoft Edge"),
         QStringLiteral("com.microsoft.edgemac"), windowScript(QStringLiteral("Microsoft Edge"))},
    };
    return table;
}

const QStringList& BrowserTabsReader::privateHints() {
    // General words for banking and health, a payment service and a patient portal, then
    // three health funds, three banks and three card issuers of one country (Australia).
    static const QStringList hints{
        QStringLiteral("bank"),
        QStringLiteral("health"),
        QStringLiteral("paypal"),
        QStringLiteral("mychart"),
        QStringLiteral("medibank"),
        QStringLiteral("bupa"),
        QStringLiteral("hcf"),
        QStringLiteral("commbank"),
        QStringLiteral("westpac"),
        QStringLiteral("stgeorge"),
        QStringLiteral("americanexpress"),
        QStringLiteral("latitudefinancial"),
        QStringLiteral("colesfinancialservices.com.au"),
    };
    return hints;
}

// The switch is off when the defaults hold no value; `lastRead_` starts in the distant past so the
// first unforced refresh passes the gap check.
BrowserTabsReader::BrowserTabsReader(QObject* parent)
    : QObject(parent),
      enabled_(platform::Defaults::standard().boolValue(kEnabledKey).value_or(false)),
      lastRead_(distantPast()),
      clock_([] { return QDateTime::currentDateTimeUtc(); }) {}

void BrowserTabsReader::setEnabled(bool enabled) {
    enabled_ = enabled;
    platform::Defaults::standard().set(kEnabledKey, enabled);
    // A forced read ignores the minute gap, so turning the switch on shows results at once.
    if (enabled) {
        refresh(true);
    } else {
        // Clearing both means no stale tabs and no stale refusal stay on screen while the switch
        // is off.
        setSnapshot({});
        setDenied(false);
    }
}

void BrowserTabsReader::refresh(bool force) {
    // An inert program asks no browser anything.
    if (!enabled_ || reading_ || Runtime::inert.load()) return;
    const QDateTime now = clock_();
    // For example, last read at 12:00:00 and now 12:01:00 gives 60 000 ms, which is not more than
    // the gap, so no read starts.
    if (!force && lastRead_.msecsTo(now) <= kMinimumGapMs) return;

    platform::BrowserTabSource& source = platform::BrowserTabSource::current();
    std::vector<Browser> running;
    for (const Browser& b : browsers())
        if (source.isRunning(b.bundleID)) running.push_back(b);
    // Neither `reading_` nor `lastRead_` is touched here, so the next refresh looks at the running
    // browsers again straight away.
    if (running.empty()) {
        setSnapshot({});
        return;
    }

    // Set before the work is queued: a refresh arriving meanwhile stops at the `reading_` guard,
    // and the gap counts from the start of this read.
    setReading(true);
    setLastRead(now);
    platform::BrowserTabSource* asked = &source;
    OffMainThread::run(
        this, OffMainThread::utility,
        [running, asked] {
            Result result;
            for (const Browser& b : running) {
                // Browsers are asked one after another; a failed answer marks the whole result as
                // failed, but the browsers that did answer are still kept.
                const platform::BrowserTabSource::Answer answer = asked->run(b.script);
                if (const QStringList* urls = std::get_if<QStringList>(&answer))
                    result.tabs.push_back(summarise(*urls, b.name, 8));
                else
                    result.failed = true;
            }
            return result;
        },
        [](BrowserTabsReader* reader, const Result& result) { reader->finish(result); });
}

// Runs on the main thread with the reader as context. `reading_` is cleared before the switch is
// checked, so a result that is thrown away still lets the next read start.
void BrowserTabsReader::finish(const Result& result) {
    setReading(false);
    // The switch went off while the browsers were asked: what they said is not wanted now.
    if (!enabled_) return;
    // Refused only when nothing answered: one browser failing while another gives tabs leaves
    // `denied` false.
    setDenied(result.failed && result.tabs.empty());
    std::vector<BrowserTabs> shown;
    for (const BrowserTabs& tabs : result.tabs)
        if (tabs.count > 0) shown.push_back(tabs);
    setSnapshot(std::move(shown));
}

BrowserTabs BrowserTabsReader::summarise(const QStringList& addresses, const QString& browser,
                                         int top) {
    qint64 hidden = 0;
    std::map<QString, qint64> hosts;
    for (const QString& address : addresses) {
        // Addresses that do not parse in strict mode are skipped and are not counted anywhere.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid()) continue;
        QString host = url.host().toLower();
        // Drops "about:blank" (no host) and single-label hosts such as "localhost" (no dot).
        if (host.isEmpty() || !host.contains(u'.')) continue;
        if (host.startsWith(QStringLiteral("www."))) host.remove(0, 4);
        // A substring match: "bank" marks any host that contains it anywhere in the name, not only
        // as a whole label.
        const bool sensitive =
            std::any_of(privateHints().begin(), privateHints().end(),
                        [&](const QString& hint) { return host.contains(hint); });
        if (sensitive)
            ++hidden;
        else
            ++hosts[host];
    }

    std::vector<std::pair<QString, qint64>> sorted(hosts.begin(), hosts.end());
    // The map already runs in ascending host order, so a stable sort by count keeps ties so.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    BrowserTabs tabs;
    tabs.browser = browser;
    tabs.hidden = hidden;
    // Hidden tabs count towards the total but never appear among the listed domains.
    tabs.count = hidden;
    for (const auto& [host, n] : sorted)
        tabs.count += n;
    // At most `top` entries are listed; a `top` of 0 or less lists none while `count` stays
    // complete.
    for (size_t i = 0; i < sorted.size() && int(i) < top; ++i)
        tabs.domains.push_back(TabDomain{sorted[i].first, sorted[i].second});
    return tabs;
}

bool BrowserTabsReader::selfTest() {
    // Of these six, "about:blank" and the localhost page have no usable domain; the two github
    // addresses merge into one entry of 2, the bbc one gives 1, and the bank is hidden, so the
    // count is 4.
    const QStringList addresses{
        QStringLiteral("https://github.com/tolvenor/app/pulls?q=is%3Aopen"),
        QStringLiteral("https://www.github.com/tolvenor/app"),
        QStringLiteral("https://www.bbc.co.uk/news/technology"),
        QStringLiteral("https://www.commbank.com.au/netbank/logon"),
        QStringLiteral("about:blank"),
        QStringLiteral("http://localhost:5173/"),
    };
    const BrowserTabs tabs = summarise(addresses, QStringLiteral("Safari"), 8);
    const QString area = QStringLiteral("browser tabs");
    bool all = true;
    // `report` comes first in each "&&", so every check is run and printed even after an earlier
    // one fails.
    all = SelfTestOutput::report(area,
                                 QStringLiteral("counts every tab with a domain, hidden ones too"),
                                 tabs.count == 4) &&
          all;
    all = SelfTestOutput::report(area, QStringLiteral("keeps the domain only, merging www"),
                                 !tabs.domains.empty() &&
                                     tabs.domains.front().host == QStringLiteral("github.com") &&
                                     tabs.domains.front().n == 2) &&
          all;
    const bool bankListed =
        std::any_of(tabs.domains.begin(), tabs.domains.end(),
                    [](const auto& d) { return d.host.contains(QStringLiteral("commbank")); });
    all = SelfTestOutput::report(area, QStringLiteral("hides a bank but still counts it"),
                                 tabs.hidden == 1 && !bankListed) &&
          all;
    const bool blankListed =
        std::any_of(tabs.domains.begin(), tabs.domains.end(), [](const auto& d) {
            return d.host.isEmpty() || d.host == QStringLiteral("about:blank");
        });
    all =
        SelfTestOutput::report(area, QStringLiteral("drops pages with no domain"), !blankListed) &&
        all;
    return all;
}

void BrowserTabsReader::setDenied(bool denied) {
    if (denied_ == denied) return;
    denied_ = denied;
    emit deniedChanged();
}

void BrowserTabsReader::setSnapshot(std::vector<BrowserTabs> snapshot) {
    if (snapshot_ == snapshot) return;
    snapshot_ = std::move(snapshot);
    emit snapshotChanged();
}

void BrowserTabsReader::setLastRead(const QDateTime& at) {
    if (lastRead_ == at) return;
    lastRead_ = at;
    emit lastReadChanged();
}

void BrowserTabsReader::setReading(bool reading) {
    if (reading_ == reading) return;
    reading_ = reading;
    emit readingChanged();
}
