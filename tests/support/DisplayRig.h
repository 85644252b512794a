#pragma once
// A real X display for tests that look at the program as a person would: Xvfb on a display
// number that is free at run time, the openbox window manager, optionally a tray host
// (trayer, an XEmbed system tray at the top right), and a private session bus. Everything
// started here is stopped on destruction. When Xvfb is missing or cannot start, `error()`
// says why in one line and the test skips with it.
//
//     DisplayRig rig;                        // or DisplayRig rig({.trayHost = false});
//     if (!rig.ready()) GTEST_SKIP() << rig.error();
//     QProcess program;
//     program.setProcessEnvironment(rig.environment(home.path()));
//     ...
//     const auto wins = rig.visibleWindowsOf(program.processId());
//     rig.click(rig.trayIcon()->center());

#include "support/PrivateBus.h"

#include <memory>
#include <optional>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class DisplayRig {
public:
    struct Options {
        bool trayHost = true;
        int width = 1280;
        int height = 800;
    };

    DisplayRig() : DisplayRig(Options{}) {}
    explicit DisplayRig(Options options);
    ~DisplayRig();
    DisplayRig(const DisplayRig&) = delete;
    DisplayRig& operator=(const DisplayRig&) = delete;

    bool ready() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    // ":N"
    QString display() const { return display_; }
    QString busAddress() const { return bus_ ? bus_.get()->address() : QString(); }
    // The X server's process id (0 when none runs).
    qint64 serverPid() const { return x_.processId(); }

    // The private-program environment for `home` (its own XDG folders, no system bus), put on
    // this display (the xcb platform) and this rig's session bus.
    QProcessEnvironment environment(const QString& home) const;

    // Top-level windows that are mapped, with the process id Qt wrote on them.
    std::vector<unsigned long> visibleWindowsOf(qint64 pid) const;
    // Mapped windows whose title matches the regular expression.
    std::vector<unsigned long> visibleWindowsNamed(const QString& pattern) const;
    // The window's frame-less geometry in root coordinates.
    std::optional<QRect> geometry(unsigned long window) const;
    QString title(unsigned long window) const;
    // The first icon the tray host holds, in root coordinates (none without a tray host or
    // before an icon docked).
    std::optional<QRect> trayIcon() const;

    // Moves the pointer there and clicks the left button.
    bool click(QPoint at) const;
    // Sends a key chord (xdotool's names, e.g. "ctrl+o") to the focused window.
    bool key(const QString& chord) const;
    // A PNG of the whole screen (for a person to look at when a test fails).
    bool screenshot(const QString& path) const;

    // Runs one of the X tools on this display; its standard output, empty on failure.
    QByteArray tool(const QString& program, const QStringList& args, int timeoutMs = 5000) const;

    // Runs a tool on this display; true when it exited 0 (its output in `out`).
    bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
             int timeoutMs = 5000) const;

private:
    bool startX(const Options& options);
    bool startHelper(QProcess& process, const QString& program, const QStringList& args);
    void stopAll();

    QString error_;
    QString display_;
    std::unique_ptr<PrivateBus> bus_;
    QProcess x_;
    QProcess windowManager_;
    QProcess tray_;
};
