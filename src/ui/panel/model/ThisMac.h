#pragma once
// This computer's name as the panel shows it, and which kind of computer it is, so that the
// header can draw a matching picture.

#include <optional>
#include <QString>

enum class DeviceKind { laptop, mini, studio, tower, display };

namespace ThisMac {

// A fixed name, shown as it stands (the state gallery sets it so that its pictures do not
// depend on the machine). Process-wide; main thread only.
const std::optional<QString>& nameOverride();
void setNameOverride(std::optional<QString> name);

// The override when set; otherwise the host name made readable by cleanName().
QString name();
// "This Mac" for an empty host name; otherwise the host name with every "’s" and then every
// "'s" taken out ("Lab’s MacBook Pro" shows as "Lab MacBook Pro").
QString cleanName(const QString& hostName);

// The machine's host name; empty when the system gives none.
QString hostName();
// The hardware model text (for example "iMac21,1"); empty when it cannot be read.
QString hardwareModel();

// A machine with a battery is a laptop; otherwise the name and the model text decide between
// studio, display, tower and (when nothing matches) mini. Reads the name and the model text only
// when there is no battery.
DeviceKind kind(bool hasBattery);
// The same rule over a given name and model text.
DeviceKind kind(bool hasBattery, const QString& name, const QString& model);

} // namespace ThisMac
