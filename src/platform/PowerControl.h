#pragma once
// The means to keep the machine awake: a hold against idle system sleep, a hold against idle
// display sleep, and the lid-closed mode that keeps it awake with the lid shut.

#include <functional>
#include <memory>
#include <optional>
#include <QString>
#include <QtGlobal>

namespace platform {

class PowerControl {
public:
    // Names one hold taken by this process; 0 names none.
    using HoldID = quint32;

    virtual ~PowerControl() = default;

    // Whether every call below answers at once (an in-memory double). The real backends ask
    // other programs and can wait seconds: their callers run them off the main thread.
    virtual bool answersAtOnce() const { return false; }

    // A hold, or why none could be taken (for the log).
    struct Grant {
        HoldID id = 0;
        QString whyNot;
    };
    virtual Grant takeSystemHold(const QString& name) {
        const HoldID id = createSystemHold(name);
        return {id, id ? QString() : QStringLiteral("the system refused the hold")};
    }
    virtual Grant takeDisplayHold(const QString& name) {
        const HoldID id = createDisplayHold(name);
        return {id, id ? QString() : QStringLiteral("the system refused the hold")};
    }

    // Takes a hold against idle system sleep, `name` telling the system who holds it and why.
    // 0 when it could not be taken (the caller tries again later).
    virtual HoldID createSystemHold(const QString& name) = 0;
    // Takes a hold against idle display sleep; 0 when it could not be taken.
    virtual HoldID createDisplayHold(const QString& name) = 0;
    // Gives a hold back; an unknown id is ignored.
    virtual void releaseHold(HoldID id) = 0;

    // Switches the lid-closed mode on or off; true when the switch worked. Switching off is the
    // harmless direction, so it doubles as the test of whether the mode can be had at all.
    virtual bool switchLidClosedMode(bool on) = 0;
    // Whether the lid-closed mode can be had now, without leaving it on.
    virtual bool lidClosedModeAvailable() { return switchLidClosedMode(false); }
    // The same, with why not in a few words a person can read when it cannot be had.
    struct LidAnswer {
        bool available = false;
        QString whyNot;
    };
    virtual LidAnswer probeLidClosedMode() {
        const bool ok = lidClosedModeAvailable();
        return {ok, ok ? QString() : QStringLiteral("the system refused")};
    }
    // Whether the one-time setup that the lid-closed mode needs is in place on disk.
    virtual bool lidSetupInstalled() = 0;
    // Runs that setup, waiting until it has ended; false when there is nothing to run it with.
    virtual bool installLidSetup() = 0;
    // Removes that setup, waiting until the removal has ended.
    virtual void removeLidSetup() = 0;

    // Whether the lid is closed now; absent when the machine does not say.
    virtual std::optional<bool> lidClosed() = 0;

    // Keeps resume notices coming while it lives.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };
    // Calls `onResume` on the main thread each time the machine wakes from sleep; none when
    // the system gives no such notice.
    virtual std::unique_ptr<Subscription> followResume(std::function<void()> onResume) {
        (void)onResume;
        return nullptr;
    }

    // The facility the program uses: the Linux backend chosen in platform/linux/Facilities.cpp,
    // unless a test installed another.
    static PowerControl& current();
    static void install(PowerControl* power); // nullptr restores the real one; not owned
};

} // namespace platform
