// Picking the memory culprit by summed memory per name.

#include "status/MemoryStrain.h"

#include <gtest/gtest.h>

// pick sums the entries per name and takes the name with the largest sum, provided it reaches a
// tenth of RAM: 1.6 of 16 passes and 1.5 does not. It returns that name's indices, heaviest first,
// with ties kept in list order. So python's 7.0 beats the single 5.0 entry.
TEST(MemoryStrain, PicksTheNameWithTheLargestSum) {
    using Entries = std::vector<std::pair<QString, double>>;
    struct Case {
        const char* what;
        Entries entries;
        double ram;
        std::optional<std::vector<int>> expected;
    };
    const Case cases[] = {
        {"the sum per name decides, not the single largest entry",
         {{"python", 4.0}, {"python", 3.0}, {"Google Chrome", 5.0}},
         16,
         std::vector<int>{0, 1}},
        {"heaviest first", {{"python", 3.0}, {"python", 4.0}}, 16, std::vector<int>{1, 0}},
        {"1.5 GB of 16 is too little", {{"node", 1.5}}, 16, std::nullopt},
        {"exactly a tenth is enough", {{"node", 1.6}}, 16, std::vector<int>{0}},
        {"equal memory keeps list order",
         {{"a", 2}, {"b", 1}, {"a", 2}},
         16,
         std::vector<int>{0, 2}},
        {"an empty list", {}, 16, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryStrain::pick(c.entries, c.ram), c.expected) << c.what;
}
