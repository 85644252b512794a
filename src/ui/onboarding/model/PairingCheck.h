#pragma once
// One thing to check when the phone does not find this machine, shown as a checklist row
// whose tooltip is the detail.

#include <QString>
#include <vector>

struct PairingCheck {
    QString symbol;
    QString title; // also the row's identity
    QString detail;
    bool operator==(const PairingCheck&) const = default;

    // The three checks in their fixed order, with the app's display name put in.
    static std::vector<PairingCheck> all(const QString& appName);
};
