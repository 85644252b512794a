#include "app/DebugCLI.h"

#include "analytics/AnalyticsProbe.h"
#include "app/CloudProbes.h"
#include "app/SelfTestChains.h"
#include "app/WorkloadReport.h"
#include "jobs/JobsProbe.h"

#include <cstdio>
#include <cstdlib>

namespace DebugCLI {
namespace {

// What the app would see of the machine's work right now, as plain text.
void printWorkloads() {
    WorkloadReport::print();
}

} // namespace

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
    // No switch of this program acts on the live model yet; each one is tested here, in its
    // order, once it exists.
    Q_UNUSED(arguments);
    Q_UNUSED(model);
    return std::nullopt;
}

void runIfRequested(const QStringList& arguments, AppModel& model) {
    if (auto code = handle(arguments, model)) {
        std::fflush(stdout);
        std::exit(*code);
    }
}

} // namespace DebugCLI
