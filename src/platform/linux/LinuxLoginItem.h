#pragma once
// The login item as a freedesktop autostart entry: a desktop file named after the program's
// identifier in $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset), which session
// managers run at login.

#include "platform/LoginItem.h"

#include <QString>

namespace platform {

class LinuxLoginItem : public LoginItem {
public:
    // The entry starts `program` (the running executable when empty).
    explicit LinuxLoginItem(QString program = {}) : program_(std::move(program)) {}

    // Whether a regular file of at most `maxEntryBytes` is at the entry's path and does not
    // switch itself off. Anything else there counts as off, said once on standard error until
    // the entry reads again.
    bool enabled() override;
    std::optional<QString> registerApp() override;
    std::optional<QString> unregisterApp() override;

    // The entry's path, worked out afresh from the environment on every call.
    static QString entryPath();
    // The entry's text for `program`; absent when the path cannot be written in an entry
    // (a control character in it).
    static std::optional<QByteArray> entryText(const QString& program, const QString& name);
    // `program` as the value of an Exec key: one quoted argument, with the quoting of the
    // desktop entry format and then its string escapes.
    static QString execValue(const QString& program);

    // Ours is a few hundred bytes; an entry a person wrote by hand is still far smaller.
    static constexpr qint64 maxEntryBytes = 64 * 1024;

private:
    QString program() const;

    QString program_;
    bool refusalSaid_ = false;
};

} // namespace platform
