#pragma once
// What the analytics events say about this machine: the operating system, the architecture
// and, for the detailed tier, the hardware. Taken from the same hardware report that the
// machine's hardware description is made of.

#include "platform/Hardware.h"

#include <optional>
#include <QString>

struct DeviceFacts {
    QString osName;    // the system's name without "GNU/Linux", e.g. "Debian"
    QString osVersion; // its version as the system gives it, e.g. "12" or "22.04"; may be empty
    QString arch;      // the processor architecture, e.g. "x86_64" or "arm64"
    std::optional<QString> model;
    std::optional<QString> chip;
    std::optional<int> cores;
    std::optional<qint64> memoryBytes;

    // "<name> <major>": the coarse form the anonymous count sends ("Debian 12").
    QString osMajor() const;
    // "<name> <major>.<minor>" (or just the major when the system gives no minor).
    QString osMajorMinor() const;

    // This machine's facts, read once per process (the hardware does not change meanwhile).
    static DeviceFacts current();

    // The facts of a hardware report, with the given architecture.
    static DeviceFacts from(const platform::Hardware::Report& report, const QString& arch);

    // The system's short name: its name without a trailing "GNU/Linux" or "Linux" ("Debian
    // GNU/Linux" gives "Debian", "Linux Mint" stays); "Linux" when it has none.
    static QString osNameFrom(const QString& name);
};
