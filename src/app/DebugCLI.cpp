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

} // namespace

bool switchRequested(const QStringList& arguments) {
    static const QStringList switches = {
        QStringLiteral("--selftest"),       QStringLiteral("--dump-status"),
        QStringLiteral("--probe-jobs"),     QStringLiteral("--analytics-probe"),
        QStringLiteral("--print-workloads"), QStringLiteral("--send-command"),
        QStringLiteral("--fire-event"),     QStringLiteral("--arm-push"),
        QStringLiteral("--push-widget"),    QStringLiteral("--debug-cloud"),
        QStringLiteral("--print-status"),   QStringLiteral("--run-command"),
        QStringLiteral("--render-menu"),    QStringLiteral("--render-menubar"),
        QStringLiteral("--render-panel"),
    };
    for (const QString& argument : arguments)
        if (switches.contains(argument)) return true;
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
