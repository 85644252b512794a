/*
 * Decides which name is to blame for memory and checks that rule, along with memoryCritical, by
 * self-test. pick sums gigabytes per name, keeps the heaviest name only when its sum reaches a
 * tenth of installed memory, and returns that name's entry indices heaviest first. Callers map
 * those indices back onto their own rows, so the names given in entries decide what groups
 * together. selfTest runs fixed cases of pick and of LoadWord::memoryCritical and reports each one
 * under the "memory" area.
 */
#include "status/MemoryStrain.h"

#include "platform/SelfTestOutput.h"
#include "status/LoadWord.h"

#include <algorithm>
#include <map>

namespace MemoryStrain {

std::optional<std::vector<int>> pick(const std::vector<std::pair<QString, double>>& entries,
                                     double ramGB) {
    // An empty list has no culprit, and this check also keeps heaviest below from pointing at an
    // empty map.
    if (entries.empty()) return std::nullopt;
    std::map<QString, double> sums;
    for (const auto& [name, gb] : entries)
        sums[name] += gb;
    // The comparison is strict and the map is ordered by name, so when two names have equal sums
    // the one that sorts first wins.
    auto heaviest = sums.begin();
    for (auto it = sums.begin(); it != sums.end(); ++it)
        if (it->second > heaviest->second) heaviest = it;
    // For example, Chrome 5, python 4 + 3 and Mail 1 on a 16 GB machine: python totals 7, which
    // reaches 1.6, so python is the culprit.
    if (heaviest->second < 0.1 * ramGB) return std::nullopt;

    std::vector<int> chosen;
    // Collects the positions of the winning name's entries, so the result indexes the caller's
    // list, for example {1, 2} above.
    for (int i = 0; i < int(entries.size()); ++i)
        if (entries[size_t(i)].first == heaviest->first) chosen.push_back(i);
    // stable_sort keeps list order between entries of equal size, so two 3.0 GB entries keep their
    // input order.
    std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) {
        return entries[size_t(a)].second > entries[size_t(b)].second;
    });
    return chosen;
}

bool selfTest() {
    const QString area = QStringLiteral("memory");
    bool all = true;

    struct PickCase {
        const char* label;
        std::vector<std::pair<QString, double>> entries;
        double ramGB;
        std::optional<std::vector<int>> expected;
    };
    const std::vector<PickCase> picks{
        {"two python servers are one culprit, heaviest first",
         {{"Google Chrome", 5.0}, {"python", 4.0}, {"python", 3.0}, {"Mail", 1.0}},
         16,
         std::vector<int>{1, 2}},
        {"unknown binary \u00d73",
         {{"mysrv", 3.0}, {"mysrv", 2.5}, {"Safari", 4.0}, {"mysrv", 2.0}},
         32,
         std::vector<int>{0, 1, 3}},
        {"a single app can be the culprit",
         {{"Photoshop", 9.0}, {"rails", 2.0}},
         32,
         std::vector<int>{0}},
        {"nothing big enough is no culprit", {{"ruby", 0.8}, {"Slack", 0.9}}, 16, std::nullopt},
    };
    // report is called before && all, so a failure does not skip the remaining cases and every
    // case is printed.
    for (const PickCase& c : picks)
        all = SelfTestOutput::report(area, QString::fromUtf8(c.label),
                                     pick(c.entries, c.ramGB) == c.expected) &&
              all;

    auto readings = [](int32_t pressure, double ram, double swapUsed, double swapTotal) {
        LoadWord::Readings r;
        r.pressure = pressure;
        r.ramGB = ram;
        r.swapUsedGB = swapUsed;
        r.swapTotalGB = swapTotal;
        return r;
    };
    struct CriticalCase {
        const char* label;
        LoadWord::Readings readings;
        bool expected;
    };
    // Each case builds only pressure, RAM and swap; every other reading stays at its default.
    const std::vector<CriticalCase> critical{
        {"critical pressure is almost out", readings(4, 16, 0, 0), true},
        {"8 GB Mac, swap 2.9 of 3 GB", readings(1, 8, 2.9, 3), true},
        {"64 GB Mac, swap 2.9 of 3 GB is housekeeping", readings(1, 64, 2.9, 3), false},
        // 10 GB of 16 GB free on a 16 GB machine.
        {"swap large but with room", readings(1, 16, 6, 16), false},
        // Half a gigabyte left of 16, and the 15.5 used pass a quarter of the memory.
        {"swap large and nearly full", readings(1, 16, 15.5, 16), true},
        {"no swap is not almost out", readings(1, 16, 0, 0), false},
    };
    for (const CriticalCase& c : critical)
        all = SelfTestOutput::report(area, QString::fromUtf8(c.label),
                                     LoadWord::memoryCritical(c.readings) == c.expected) &&
              all;
    // True only when every pick case and every critical case passed.
    return all;
}

} // namespace MemoryStrain
