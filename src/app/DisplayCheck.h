#pragma once
// Whether the display the environment names can be opened, asked before the GUI application
// exists: Qt aborts the whole process when its platform plugin cannot connect, so a broken
// DISPLAY must be caught first.

#include <QProcessEnvironment>
#include <QString>

namespace DisplayCheck {

enum class Verdict {
    none,   // neither DISPLAY nor WAYLAND_DISPLAY is set
    usable, // one of them answers (or a platform was chosen explicitly)
    broken, // set, but nothing answers there
};

struct Result {
    Verdict verdict = Verdict::none;
    QString display; // the display that was tried, for the message (DISPLAY's value first)
};

// Reads DISPLAY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR and QT_QPA_PLATFORM from `env`. An explicit
// QT_QPA_PLATFORM counts as usable: the person chose, and Qt reports its own failures.
// `x11Sockets` is the folder of the X server sockets (tests give their own).
Result check(const QProcessEnvironment& env,
             const QString& x11Sockets = QStringLiteral("/tmp/.X11-unix"));

// The one line the program prints before it exits for a broken display.
QString brokenMessage(const Result& result);

} // namespace DisplayCheck
