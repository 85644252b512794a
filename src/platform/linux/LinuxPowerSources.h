#pragma once
#include "platform/PowerSources.h"

#include <QString>

namespace platform {

// Power sources read from the kernel's power-supply class folder. A battery of type
// "Battery" whose scope is not "Device" (a mouse or headset reports "Device") is the
// machine's own; any online mains or USB supply of the machine means it runs on a charger.
// Change notices come from UPower's PropertiesChanged signals when UPower is on the bus.
class LinuxPowerSources : public PowerSources {
public:
    // `root` is the power-supply class folder; `busAddress` names a private D-Bus bus to
    // listen on instead of the system bus (tests).
    explicit LinuxPowerSources(QString root = QStringLiteral("/sys/class/power_supply"),
                               QString busAddress = {});

    std::optional<std::vector<QVariantMap>> descriptions() override;
    bool notifyChanges(QObject* context, std::function<void()> onChange) override;

private:
    QString root_;
    QString busAddress_;
};

} // namespace platform
