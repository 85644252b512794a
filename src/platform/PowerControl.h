#pragma once
// The means to keep the machine awake: a hold against idle system sleep, a hold against idle
// display sleep, and the lid-closed mode that keeps it awake with the lid shut.

#include <optional>
#include <QString>
#include <QtGlobal>

namespace platform {

class PowerControl {
public:
    // Names one hold taken by this process; 0 names none.
    using HoldID = quint32;

    virtual ~PowerControl() = default;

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
    // Whether the one-time setup that the lid-closed mode needs is in place on disk.
    virtual bool lidSetupInstalled() = 0;
    // Runs that setup, waiting until it has ended; false when there is nothing to run it with.
    virtual bool installLidSetup() = 0;
    // Removes that setup, waiting until the removal has ended.
    virtual void removeLidSetup() = 0;

    // Whether the lid is closed now; absent when the machine does not say.
    virtual std::optional<bool> lidClosed() = 0;

    static PowerControl& current();
    static void install(PowerControl* power); // nullptr restores the real one; not owned
};

} // namespace platform
