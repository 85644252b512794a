#pragma once
// With the person's consent, which sites their open browser tabs are on: per supported browser
// that runs, how many tabs have a web domain, how many of those are on sensitive sites (counted,
// never named) and the eight domains with the most tabs. Off until the person turns it on.
//
// Main thread; the browsers are asked off it, one after another, at most once a minute.

#include "record/BrowserTabs.h"

#include <functional>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class BrowserTabsReader : public QObject {
    Q_OBJECT
public:
    struct Browser {
        QString name;     // shown as the browser's name
        QString app;      // the application name the script talks to
        QString bundleID; // how a running copy is recognised
        QString script;   // asks for the addresses of its tabs
    };

    // Safari, Chrome, Brave and Edge, in that order.
    static const std::vector<Browser>& browsers();
    // Lower-case fragments of hosts that count as sensitive sites.
    static const QStringList& privateHints();

    explicit BrowserTabsReader(QObject* parent = nullptr);

    // The person's switch, kept in the user defaults under "browserTabs.enabled". Turning it
    // on reads at once; turning it off forgets the results (and a read still under way then
    // hands back nothing).
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Starts a read unless the switch is off, a read runs, or (unforced) the last one started
    // a minute ago or less. No browser running empties the results without counting as a read.
    void refresh(bool force);

    // The last read failed for every running browser (the person refused, most likely).
    bool denied() const { return denied_; }
    // One entry per browser that showed at least one tab with a domain.
    const std::vector<BrowserTabs>& snapshot() const { return snapshot_; }
    bool reading() const { return reading_; }
    const QDateTime& lastRead() const { return lastRead_; }

    // The count of one browser's tab addresses, listing the `top` domains with most tabs.
    static BrowserTabs summarise(const QStringList& addresses, const QString& browser, int top);

    // Prints one "browser tabs: " line per check of `summarise`; true when all pass.
    static bool selfTest();

    // Tests: where "now" comes from.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

signals:
    void deniedChanged();
    void snapshotChanged();
    void lastReadChanged();
    void readingChanged();

private:
    struct Result {
        std::vector<BrowserTabs> tabs; // every browser that answered, in table order
        bool failed = false;           // some browser did not answer
    };
    void finish(const Result& result);
    void setDenied(bool denied);
    void setSnapshot(std::vector<BrowserTabs> snapshot);
    void setLastRead(const QDateTime& at);
    void setReading(bool reading);

    bool enabled_ = false;
    bool denied_ = false;
    std::vector<BrowserTabs> snapshot_;
    QDateTime lastRead_;
    bool reading_ = false;
    std::function<QDateTime()> clock_;
};
