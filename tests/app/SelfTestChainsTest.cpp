#include "app/SelfTestChains.h"
#include "app/DebugCLI.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <set>

namespace {

struct Recorder {
    std::vector<QString> ran;
    SelfTestStep step(const QString& name, bool result) {
        return {name, [this, name, result] {
                    ran.push_back(name);
                    return result;
                }};
    }
};

} // namespace

TEST(SelfTestChains, ChainRules) {
    struct Case {
        const char* label;
        std::vector<std::pair<QString, bool>> steps; // registration order, not run order
        std::vector<QString> expectRan;
        bool expectOk;
    };
    const Case cases[] = {
        {"all pass, chains in step order",
         {{"B2", true}, {"A1", true}, {"D1", true}, {"B1", true}, {"C1", true}},
         {"A1", "B1", "B2", "C1", "D1"},
         true},
        {"a failure in A skips the rest of A, B and C1 still run, D1 does not",
         {{"A1", false}, {"A2", true}, {"B1", true}, {"C1", true}, {"D1", true}},
         {"A1", "B1", "C1"},
         false},
        {"a failure in B skips the rest of B",
         {{"B1", false}, {"B13", true}, {"C1", true}, {"D1", true}},
         {"B1", "C1"},
         false},
        {"a failed C1 holds D1 back",
         {{"B1", true}, {"C1", false}, {"D1", true}},
         {"B1", "C1"},
         false},
        {"an absent C1 does not hold D1 back", {{"B1", true}, {"D1", true}}, {"B1", "D1"}, true},
        {"steps sort by number, not text", {{"A10", true}, {"A2", true}}, {"A2", "A10"}, true},
    };
    for (const Case& c : cases) {
        Recorder r;
        std::vector<SelfTestStep> steps;
        for (const auto& [name, ok] : c.steps)
            steps.push_back(r.step(name, ok));
        EXPECT_EQ(selftests::runChains(steps), c.expectOk) << c.label;
        EXPECT_EQ(r.ran, c.expectRan) << c.label;
    }
}

TEST(SelfTestChains, RegisteredStepsAreKnownAndUnique) {
    std::set<QString> seen;
    static const QRegularExpression valid("^(A[1-8]|B([1-9]|1[0-3])|C1|D1)$");
    for (const SelfTestStep& s : selftests::all()) {
        EXPECT_TRUE(valid.match(s.step).hasMatch()) << s.step.toStdString();
        EXPECT_TRUE(seen.insert(s.step).second) << "twice: " << s.step.toStdString();
    }
}

TEST(DebugCLI, NoSwitchLetsTheLaunchGoOn) {
    EXPECT_FALSE(DebugCLI::handle({"tolvenor"}));
    EXPECT_FALSE(DebugCLI::handle({"tolvenor", "--selftest=1", "-selftest"}));
}
