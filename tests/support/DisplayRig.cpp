/*
 * Starts a virtual X server, a private session bus, the openbox window manager and optionally a
 * trayer tray host, in that order, and then drives that screen with command-line X tools. The
 * constructor stops at the first failure, writes the reason to error_ and calls stopAll, so a rig
 * that is not ready has no helper left running. Helpers get DISPLAY and the bus address from
 * startHelper, so startX and the bus must come first. Every query and input goes through run,
 * which finds the tool on PATH, runs it on this display and hands back its output only when it
 * exits 0.
 */
#include "support/DisplayRig.h"

#include "support/PrivateProgram.h"

#include <functional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

// Polls `done` every 20 ms until it holds or more than `timeoutMs` have passed; a condition that
// already holds returns at once without sleeping.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

// Reads one decimal id per line, as xdotool search prints them; any line that is not a number,
// such as the empty one after the last newline, is skipped, so empty tool output gives an empty
// vector.
std::vector<unsigned long> windowIds(const QByteArray& output) {
    std::vector<unsigned long> ids;
    for (const QByteArray& line : output.split('\n')) {
        bool ok = false;
        const unsigned long id = line.trimmed().toULong(&ok);
        if (ok) ids.push_back(id);
    }
    return ids;
}

}  // namespace

DisplayRig::DisplayRig(Options options) {
    if (!startX(options)) {
        stopAll();
        return;
    }
    // The bus comes after X and before any helper, because startHelper puts its address into each
    // helper's environment.
    bus_ = std::make_unique<PrivateBus>();
    if (!bus_->running()) {
        error_ = QStringLiteral("no private session bus: ") + bus_->error();
        stopAll();
        return;
    }
    if (!startHelper(windowManager_, QStringLiteral("openbox"), {})) {
        stopAll();
        return;
    }
    // The window manager announces itself on the root window once it manages the screen.
    if (!waitFor([&] { return tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"})
                                  .contains("window id"); },
                 10000)) {
        // Ten seconds of polling passed without the root window property.
        error_ = QStringLiteral("openbox did not take the screen on ") + display_;
        stopAll();
        return;
    }
    if (options.trayHost) {
        // A 24-pixel strip at the top right that sizes itself to what docks in it.
        if (!startHelper(tray_, QStringLiteral("trayer"),
                         {"--edge", "top", "--align", "right", "--widthtype", "request",
                          "--height", "24", "--SetDockType", "true", "--transparent", "false",
                          "--expand", "true"})) {
            stopAll();
            return;
        }
        // A tray host owns the selection _NET_SYSTEM_TRAY_S0 once it is ready for icons.
        if (!waitFor([&] { return !tool("xdotool", {"search", "--class", "trayer"}).isEmpty(); },
                     10000)) {
            // This only proves a trayer window exists, not that any icon has docked.
            error_ = QStringLiteral("trayer showed no window on ") + display_;
            stopAll();
            return;
        }
    }
}

// stopAll skips processes that are not running, so calling it here after a failed constructor only
// resets an already empty bus.
DisplayRig::~DisplayRig() {
    stopAll();
}

bool DisplayRig::startX(const Options& options) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        error_ = QStringLiteral("Xvfb is not installed, so there is no display to test on");
        return false;
    }
    // -displayfd lets the server pick a display number that is free right now and print it.
    x_.setProgram(xvfb);
    // "-displayfd 1" makes the server write its chosen display number to its standard output,
    // which is read below; the defaults give a 1280x800 screen at depth 24, and -noreset keeps the
    // server from resetting when its last client leaves.
    x_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(options.width).arg(options.height),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    x_.setStandardErrorFile(QProcess::nullDevice());
    x_.start();
    if (!x_.waitForStarted(5000)) {
        error_ = QStringLiteral("Xvfb did not start: ") + x_.errorString();
        return false;
    }
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    // Reads in 100 ms slices until a full line arrives, ten seconds pass, or the server exits.
    while (!number.contains('\n') && timer.elapsed() < 10000) {
        x_.waitForReadyRead(100);
        number += x_.readAllStandardOutput();
        if (x_.state() != QProcess::Running) break;
    }
    bool ok = false;
    // Output "99\n" gives n = 99 and display ":99"; a server that exited before printing leaves
    // nothing to parse, and the error carries its exit code.
    const int n = number.trimmed().toInt(&ok);
    if (!ok) {
        error_ = QStringLiteral("Xvfb could not open a display (exit %1)").arg(x_.exitCode());
        return false;
    }
    display_ = QStringLiteral(":%1").arg(n);
    return true;
}

// Needs display_ set and the bus running. Output is sent to the null device so the helper never
// blocks on a full pipe.
bool DisplayRig::startHelper(QProcess& process, const QString& program, const QStringList& args) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        error_ = program + QStringLiteral(" is not installed");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
    process.setProcessEnvironment(env);
    process.setProgram(path);
    process.setArguments(args);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // This only proves the program launched; each caller polls separately for the helper to be
    // ready.
    if (!process.waitForStarted(5000)) {
        error_ = program + QStringLiteral(" did not start: ") + process.errorString();
        return false;
    }
    return true;
}

void DisplayRig::stopAll() {
    // Clients go first and the X server last. Each gets SIGTERM, then SIGKILL if it is still
    // running after 3 s, so one process can take up to 6 s.
    for (QProcess* p : {&tray_, &windowManager_, &x_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    bus_.reset();
}

// Starts from the private-program environment for `home` and overrides the display, the Qt
// platform and the session bus.
QProcessEnvironment DisplayRig::environment(const QString& home) const {
    QProcessEnvironment env = privateProgramEnvironment(home);
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
    return env;
}

// The success flag is dropped, so empty output means either failure or a tool that printed
// nothing.
QByteArray DisplayRig::tool(const QString& program, const QStringList& args, int timeoutMs) const {
    QByteArray out;
    run(program, args, &out, timeoutMs);
    return out;
}

bool DisplayRig::run(const QString& program, const QStringList& args, QByteArray* out,
                     int timeoutMs) const {
    const QString path = QStandardPaths::findExecutable(program);
    // Without a display every query fails at once instead of reaching some other X server.
    if (path.isEmpty() || display_.isEmpty()) return false;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(path, args);
    // A tool that hangs is killed and counts as a failure.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    // On failure `out` is left as it was; tool passes an empty array, so it returns empty.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (out) *out = p.readAllStandardOutput();
    return true;
}

std::vector<unsigned long> DisplayRig::visibleWindowsOf(qint64 pid) const {
    return windowIds(tool(QStringLiteral("xdotool"),
                          {"search", "--onlyvisible", "--pid", QString::number(pid)}));
}

std::vector<unsigned long> DisplayRig::visibleWindowsNamed(const QString& pattern) const {
    return windowIds(tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern}));
}

// The pattern spans lines in xwininfo's order: "Absolute upper-left X: 10", then Y: 20, then
// Width: 300 and Height: 200, gives QRect(10, 20, 300, 200). X and Y may be negative. Output for
// an unknown window does not match and gives nothing.
std::optional<QRect> DisplayRig::geometry(unsigned long window) const {
    const QByteArray out = tool(QStringLiteral("xwininfo"), {"-id", QString::number(window)});
    static const QRegularExpression field(
        QStringLiteral(R"(Absolute upper-left X:\s+(-?\d+).*Absolute upper-left Y:\s+(-?\d+).*)"
                       R"(Width:\s+(\d+).*Height:\s+(\d+))"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = field.match(QString::fromUtf8(out));
    if (!m.hasMatch()) return std::nullopt;
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                 m.captured(4).toInt());
}

// Trimming drops the tool's trailing newline; a failed lookup gives an empty title.
QString DisplayRig::title(unsigned long window) const {
    return QString::fromUtf8(
               tool(QStringLiteral("xdotool"), {"getwindowname", QString::number(window)}))
        .trimmed();
}

std::optional<QRect> DisplayRig::trayIcon() const {
    const auto hosts = windowIds(tool(QStringLiteral("xdotool"), {"search", "--class", "trayer"}));
    for (unsigned long host : hosts) {
        // Docked icons are reparented into the host: its mapped children of icon size.
        const QByteArray tree =
            tool(QStringLiteral("xwininfo"), {"-tree", "-id", QString::number(host)});
        // Each tree line gives a hex window id and, further on, its "WxH+" size.
        static const QRegularExpression child(QStringLiteral(R"(^\s+(0x[0-9a-f]+) .*:.*\s(\d+)x(\d+)\+)"),
                                              QRegularExpression::MultilineOption);
        auto it = child.globalMatch(QString::fromUtf8(tree));
        while (it.hasNext()) {
            const auto m = it.next();
            const int w = m.captured(2).toInt();
            const int h = m.captured(3).toInt();
            // Only icon-sized children pass: 22x22 is kept, while a 1280x24 strip is skipped.
            if (w < 8 || h < 8 || w > 64 || h > 64) continue;
            bool ok = false;
            const unsigned long id = m.captured(1).toULong(&ok, 16);
            if (!ok) continue;
            // The first child whose geometry can be read is the answer; children that xwininfo
            // cannot read are passed over.
            if (const auto g = geometry(id)) return g;
        }
    }
    return std::nullopt;
}

bool DisplayRig::click(QPoint at) const {
    // --sync waits until the pointer has reached the point before button 1 is clicked.
    return run(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(at.x()),
                                           QString::number(at.y()), "click", "1"});
}

bool DisplayRig::key(const QString& chord) const {
    return run(QStringLiteral("xdotool"), {"key", chord});
}

bool DisplayRig::screenshot(const QString& path) const {
    // import gets 15 s, and the file must also exist, because exit status 0 alone is not taken as
    // proof.
    return run(QStringLiteral("import"), {"-window", "root", path}, nullptr, 15000) &&
           QFile::exists(path);
}
