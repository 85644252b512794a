#pragma once
// The colour-scheme preference from the desktop portal's settings
// ("org.freedesktop.appearance" "color-scheme": 1 prefers dark, 2 prefers light, 0 states
// nothing), on the session bus.

#include "platform/Appearance.h"
#include "platform/linux/DBusLink.h"

namespace platform {

class LinuxAppearance : public Appearance {
public:
    // An empty address means the user's session bus.
    explicit LinuxAppearance(QString sessionBusAddress = {});

    std::optional<bool> prefersDark() override;

    // The preference of a portal value as it arrived (variants may be nested).
    static std::optional<bool> fromPortalValue(const QVariant& value);

private:
    DBusLink bus_;
};

} // namespace platform
