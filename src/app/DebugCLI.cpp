#include "app/DebugCLI.h"

#include "analytics/AnalyticsProbe.h"
#include "app/AppModel.h"
#include "app/CloudProbes.h"
#include "app/EventLoopWait.h"
#include "app/SelfTestChains.h"
#include "app/StatusPrint.h"
#include "app/WorkloadReport.h"
#include "awake/AwakeEngine.h"
#include "cloud/WidgetPushProbe.h"
#include "jobs/JobsProbe.h"
#include "platform/Bundle.h"
#include "platform/CommandRunner.h"
#include "platform/Defaults.h"
#include "platform/OffMainThread.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

namespace DebugCLI {
namespace {

// What the app would see of the machine's work right now, as plain text.
void printWorkloads() {
    WorkloadReport::print();
}

// One line on standard output, at once: a caller may be watching while the process waits.
void printLine(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The value of a switch: the argument right after its first occurrence.
std::optional<QString> switchValue(const QStringList& arguments, const QString& name) {
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(at + 1);
}

// --run-command <action>: the action goes to the model's command router after the wait.
std::optional<int> runCommand(const QStringList& arguments, AppModel& model) {
    const std::optional<QString> action = switchValue(arguments, QStringLiteral("--run-command"));
    if (!action) return std::nullopt;
    EventLoopWait::runFor(EventLoopWait::modelSwitchWait());
    const bool accepted = model.handleCommand(*action);
    printLine(QStringLiteral("command ") + *action + QStringLiteral(": ") +
              (accepted ? QStringLiteral("accepted") : QStringLiteral("refused")));
    if (!accepted) return 1;
    // The work the command started (its tasks, the early status pushes) gets its time.
    EventLoopWait::runFor(10);
    return 0;
}

// A switch Qt takes for itself when the application object is made (Qt 6.4, measured on
// this platform's libraries); Qt also takes each with two dashes.
struct QtSwitch {
    const char* name;
    bool takesValue;
};

constexpr QtSwitch kQtSwitches[] = {
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-session", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-qmljsdebugger", true},
    {"-reverse", false},
    {"-widgetcount", false},
    {"-testability", false},
    // The X11 platform's.
    {"-display", true},
    {"-geometry", true},
    {"-title", true},
    {"-name", true},
    {"-icon", true},
    {"-visual", true},
    {"-nograb", false},
    {"-dograb", false},
    // Older X11 switches that Qt 6 no longer acts on; launchers and scripts still pass them,
    // so they are let through as Qt's, not refused as mistakes.
    {"-sync", false},
    {"-cmap", false},
    {"-noxim", false},
    {"-font", true},
    {"-fn", true},
    {"-bg", true},
    {"-background", true},
    {"-fg", true},
    {"-foreground", true},
    {"-btn", true},
    {"-button", true},
    {"-ncols", true},
    {"-im", true},
    {"-inputstyle", true},
};

// Those written with their value after "=".
constexpr const char* kQtValuePrefixes[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

const Switch* ownSwitch(const QString& argument) {
    for (const Switch& s : switches())
        if (argument == QLatin1String(s.name)) return &s;
    return nullptr;
}

const QtSwitch* qtSwitch(QString argument) {
    if (argument.startsWith(QLatin1String("--"))) argument.remove(0, 1);
    for (const QtSwitch& s : kQtSwitches)
        if (argument == QLatin1String(s.name)) return &s;
    return nullptr;
}

bool qtSwitchWithValue(QString argument) {
    if (argument.startsWith(QLatin1String("--"))) argument.remove(0, 1);
    for (const char* prefix : kQtValuePrefixes)
        if (argument.startsWith(QLatin1String(prefix))) return true;
    return false;
}

// An optional value is no value when it looks like a switch; a number is a value, even with
// its minus sign ("--probe-jobs -1").
bool looksLikeSwitch(const QString& argument) {
    if (!argument.startsWith(u'-')) return false;
    bool number = false;
    argument.toDouble(&number);
    return !number;
}

} // namespace

const std::vector<Switch>& switches() {
    using K = Switch::Kind;
    static const std::vector<Switch> table = {
        {"--selftest", "", 0, false, K::job,
         "runs every built-in self-test; exits 0 only when all passed"},
        {"--dump-status", "", 0, false, K::job,
         "prints every registered machine's status record as a JSON array"},
        {"--probe-jobs", "[seconds]", 1, false, K::job,
         "runs the sleep-assertion job detector on its own (default 60 s)"},
        {"--analytics-probe", "", 0, false, K::job,
         "sends the first anonymous analytics counts and says which went"},
        {"--print-workloads", "", 0, false, K::job,
         "prints every workload with its CPU, memory and processes"},
        {"--print-status", "", 0, false, K::job,
         "prints the machine's status snapshot as JSON (after RENDER_WAIT s)"},
        {"--run-command", "<action>", 1, true, K::job,
         "routes one phone command (/hold/on/60, /live, ...) to the program"},
        {"--send-command", "<machineID> <action>", 2, true, K::job,
         "writes the phone's command record for that machine"},
        {"--fire-event", "", 0, false, K::job, "saves a test event record for the phone"},
        {"--arm-push", "", 0, false, K::job, "saves the phone's alert subscription on events"},
        {"--push-widget", "", 0, false, K::job, "sends one widget refresh and prints the result"},
        {"--debug-cloud", "", 0, false, K::job, "walks the cloud path one line per step"},
        {"--render-menu", "[path] [--dark]", 1, false, K::job,
         "draws the panel for the live snapshot to a PNG (menu.png)"},
        {"--render-menubar", "[folder]", 1, false, K::job,
         "writes the tray glyph's four states as PNG strips"},
        {"--render-panel", "[path] | --all [folder]", 1, false, K::job,
         "renders the state gallery, one state or all (build folder only)"},
        {"--help", "", 0, false, K::info, "prints these switches"},
        {"--version", "", 0, false, K::info, "prints the version"},
        {"--dark", "", 0, false, K::modifier, ""},
        {"--all", "[folder]", 1, false, K::modifier, ""},
    };
    return table;
}

CommandLine check(const QStringList& arguments) {
    bool help = false;
    bool version = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(u'-')) continue;
        if (const Switch* own = ownSwitch(argument)) {
            help = help || argument == QLatin1String("--help");
            version = version || argument == QLatin1String("--version");
            for (int taken = 0; taken < own->values && i + 1 < arguments.size(); ++taken) {
                if (!own->valuesRequired && looksLikeSwitch(arguments[i + 1])) break;
                ++i;
            }
            continue;
        }
        if (const QtSwitch* qt = qtSwitch(argument)) {
            if (qt->takesValue && i + 1 < arguments.size()) ++i;
            continue;
        }
        if (qtSwitchWithValue(argument)) continue;
        return {CommandLine::Verdict::unknownSwitch, argument};
    }
    if (help) return {CommandLine::Verdict::help, {}};
    if (version) return {CommandLine::Verdict::version, {}};
    return {};
}

QString helpText() {
    QString text = QStringLiteral(
        "Usage: tolvenor [switch]\n"
        "\n"
        "Without a switch Tolvenor starts and keeps running in the system tray (or in its main\n"
        "window where there is no tray) until it is quit. A switch does one job and ends:\n"
        "\n");
    for (const Switch& s : switches()) {
        if (s.kind == Switch::Kind::modifier) continue;
        QString left = QLatin1String(s.name);
        if (*s.usage) left += u' ' + QLatin1String(s.usage);
        text += QStringLiteral("  ") + left.leftJustified(38) + u' ' +
                QString::fromUtf8(s.summary) + u'\n';
    }
    text += QStringLiteral("\nQt's own switches (-platform, -style, -display, ...) go to Qt.\n");
    return text;
}

QString versionText() {
    return Bundle::name() + u' ' + Bundle::version() + u'\n';
}

QString unknownSwitchText(const QString& argument) {
    return QStringLiteral("unknown switch: ") + argument +
           QStringLiteral("\nRun tolvenor --help to see the switches.\n");
}

bool switchRequested(const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (const Switch* own = ownSwitch(argument); own && own->kind == Switch::Kind::job)
            return true;
    return false;
}

std::optional<int> handle(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--selftest")))
        return selftests::runChains(selftests::all()) ? 0 : 1;
    if (arguments.contains(QStringLiteral("--dump-status"))) return CloudProbes::dumpStatus();
    if (arguments.contains(QStringLiteral("--probe-jobs")))
        return JobsProbe::run(JobsProbe::seconds(arguments));
    if (arguments.contains(QStringLiteral("--analytics-probe"))) return AnalyticsProbe::run();
    if (arguments.contains(QStringLiteral("--print-workloads"))) {
        printWorkloads();
        return 0;
    }
    // The machine identifier and the action follow the first "--send-command"; without both
    // the switch is passed over.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--send-command"));
        at >= 0 && at + 2 < arguments.size())
        return CloudProbes::sendCommand(arguments[at + 1], arguments[at + 2]);
    if (arguments.contains(QStringLiteral("--fire-event"))) return CloudProbes::fireEvent();
    if (arguments.contains(QStringLiteral("--arm-push"))) return CloudProbes::armPush();
    if (arguments.contains(QStringLiteral("--push-widget"))) return WidgetPushProbe::run();
    if (arguments.contains(QStringLiteral("--debug-cloud"))) return CloudProbes::debugCloud();
    return std::nullopt;
}

void runIfRequested(const QStringList& arguments) {
    if (auto code = handle(arguments)) {
        std::fflush(stdout);
        std::exit(*code);
    }
}

std::optional<int> handle(const QStringList& arguments, AppModel& model) {
    // Tested top to bottom; the first switch present acts.
    if (arguments.contains(QStringLiteral("--print-status"))) return StatusPrint::run(model);
    if (auto code = runCommand(arguments, model)) return code;
    return std::nullopt;
}

void endAfterModelSwitch(AppModel& model, int code) {
    // The services are running: give the holds back, let the workers finish, then end at
    // once. Running the static destructors now would pull objects from under threads of
    // services that are still alive.
    model.engine().shutdown();
    // The tools the services still run end with the switch, and the settings it changed (the
    // machine's identifier on a first run) are written before the end skips the destructors.
    platform::CommandRunner::current().endAll();
    OffMainThread::finish(QDeadlineTimer(OffMainThread::endWaitMs));
    platform::Defaults::standard().flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void runIfRequested(const QStringList& arguments, AppModel& model) {
    if (auto code = handle(arguments, model)) endAfterModelSwitch(model, *code);
}

} // namespace DebugCLI
