// The culprit's title and detail line.

#include "explain/CauseText.h"
#include "record/CauseInfo.h"

#include <gtest/gtest.h>

// Titles add ×count only in the memory rows; the battery row with a count of 4 stays plain. The
// detail leads with the size when memory has one, otherwise the load. A phrase from the reasons
// follows: busy gives keeping it busy, heat gives warming it, battery appends on battery, and an
// empty list adds nothing.
TEST(CauseTextTest, TitleAndDetail) {
    const struct {
        const char* name;
        std::vector<QString> reasons;
        // Below one core the load is a rounded percentage: 0.996 gives 100%, 0.005 gives 1% and
        // NaN shows as 0%. From one core up it is ~N cores, with 1.5 and 2.4 both giving ~2.
        double cores;
        std::optional<double> gb;
        std::optional<qint64> count;
        const char* title;
        const char* detail;
    } cases[] = {
        {"memory of several", {"memory"}, 0.2, 6.5, 3, "node \u00d73", "6 GB \u00b7 memory"},
        {"memory of one", {"memory"}, 0.2, 2.0, 1, "node", "2 GB \u00b7 memory"},
        {"memory without a size",
         {"memory", "busy"},
         0.5,
         std::nullopt,
         2,
         "node \u00d72",
         "50% of a core \u00b7 keeping it busy"},
        {"almost a core",
         {"busy"},
         0.996,
         std::nullopt,
         std::nullopt,
         "node",
         "100% of a core \u00b7 keeping it busy"},
        {"a core and a half", {}, 1.5, std::nullopt, std::nullopt, "node", "~2 cores"},
        {"one core",
         {"heat", "busy"},
         1.0,
         std::nullopt,
         std::nullopt,
         "node",
         "~1 core \u00b7 warming it"},
        {"on battery",
         {"battery", "busy"},
         2.4,
         std::nullopt,
         4,
         "node",
         "~2 cores \u00b7 keeping it busy, on battery"},
        {"half of a percent", {}, 0.005, std::nullopt, std::nullopt, "node", "1% of a core"},
        {"not a number", {}, std::nan(""), std::nullopt, std::nullopt, "node", "0% of a core"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CauseInfo cause;
        cause.name = "node";
        cause.reasons = c.reasons;
        cause.cores = c.cores;
        cause.gb = c.gb;
        cause.count = c.count;
        EXPECT_EQ(CauseText::title(cause), QString::fromUtf8(c.title));
        EXPECT_EQ(CauseText::detail(cause), QString::fromUtf8(c.detail));
    }
}
