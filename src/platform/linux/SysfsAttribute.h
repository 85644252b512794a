#pragma once
// Reading one attribute file of /sys (or a fixture tree laid out like it).

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::sysfs {

// The attribute's text without surrounding white space; absent when it cannot be read (a
// sensor that is asleep or gone says nothing). Attributes are one short line.
std::optional<QByteArray> attribute(const QString& path);
// The attribute as a whole number; absent when unreadable or not a number.
std::optional<qint64> number(const QString& path);

} // namespace platform::sysfs
