#include "app/DebugCLI.h"

#include "analytics/AnalyticsProbe.h"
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
    if (arguments.contains(QStringLiteral("--probe-jobs")))
        return JobsProbe::run(JobsProbe::seconds(arguments));
    if (arguments.contains(QStringLiteral("--analytics-probe"))) return AnalyticsProbe::run();
    if (arguments.contains(QStringLiteral("--print-workloads"))) {
        printWorkloads();
        return 0;
    }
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
