#pragma once
// What the analytics events say about this machine: the operating system, the architecture
// and, for the detailed tier, the hardware.

#include <optional>
#include <QString>

struct DeviceFacts {
    QString osName;    // the system's name without its version, e.g. "Debian"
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

    // This machine's facts.
    static DeviceFacts current();

    // The system's name from its pretty name ("Debian GNU/Linux 12 (bookworm)"), its version
    // ("12") and its short identifier ("debian"): the pretty name up to the version, without a
    // trailing "GNU/Linux" or "Linux"; the identifier, capitalised, when that leaves nothing.
    static QString osNameFrom(const QString& prettyName, const QString& version,
                              const QString& type);
};
