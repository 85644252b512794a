#pragma once
// The "Desktop Entry" group of a freedesktop.org desktop entry file: what an installed
// application is called, its icon and the program it starts. A parser of our own: the
// general-purpose settings readers treat ";", "," and escapes in these files their own way.

#include <optional>
#include <QString>
#include <QStringList>

namespace platform {

struct DesktopEntry {
    QString type;           // "Application", "Link" or "Directory"
    QString name;           // the display name, not localized
    QString icon;           // a theme icon name or an absolute file path
    QStringList exec;       // the arguments of Exec, unquoted; field codes left as written
    QString tryExec;        // a program whose absence hides the entry
    QString startupWMClass; // the window class the app's windows carry
    bool hidden = false;    // the entry was deleted (and masks same-named ones)
    bool noDisplay = false; // kept out of menus, though the app exists

    // Reads the text of an entry file. Absent when it has no [Desktop Entry] group.
    static std::optional<DesktopEntry> parse(const QString& text);

    // Splits an Exec value (its string escapes already undone) into arguments, following the
    // entry format's quoting: double quotes group, and inside them a backslash escapes
    // '"', '`', '$' and '\'.
    static QStringList splitExec(const QString& value);

    // The program the entry runs: the first argument of Exec, or for "env NAME=value ...
    // program ..." the program after the assignments. Empty when there is none.
    QString program() const;
};

} // namespace platform
