#include "app/DebugCLI.h"

#include "analytics/AnalyticsProbe.h"
#include "app/SelfTestChains.h"
#include "jobs/JobsProbe.h"

#include <cstdio>
#include <cstdlib>

namespace DebugCLI {

std::optional<int> handle(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--selftest")))
        return selftests::runChains(selftests::all()) ? 0 : 1;
    if (arguments.contains(QStringLiteral("--probe-jobs")))
        return JobsProbe::run(JobsProbe::seconds(arguments));
    if (arguments.contains(QStringLiteral("--analytics-probe"))) return AnalyticsProbe::run();
    return std::nullopt;
}

void runIfRequested(const QStringList& arguments) {
    if (auto code = handle(arguments)) {
        std::fflush(stdout);
        std::exit(*code);
    }
}

} // namespace DebugCLI
