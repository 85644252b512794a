#pragma once
// One row of the CPU history sheet: a busy workload's name, its CPU use and its power draw.

#include <cstddef>
#include <functional>
#include <optional>
#include <QHashFunctions>
#include <QString>
#include <vector>

struct CPUUse {
    QString name;
    double cpu = 0; // percent
    std::optional<double> watts;

    bool operator==(const CPUUse&) const = default;

    // The rows of one sample of the busiest workloads (its parallel lists `n`, `c` and `w`):
    // one per name, in order; a missing CPU value counts as 0, a missing power value stays
    // absent.
    template <class Sample> static std::vector<CPUUse> rows(const Sample& sample);
};

inline size_t qHash(const CPUUse& use, size_t seed = 0) {
    seed = qHashMulti(seed, use.name, use.cpu, use.watts.has_value());
    return use.watts ? qHash(*use.watts, seed) : seed;
}

template <> struct std::hash<CPUUse> {
    size_t operator()(const CPUUse& use) const { return qHash(use); }
};

template <class Sample> std::vector<CPUUse> CPUUse::rows(const Sample& sample) {
    std::vector<CPUUse> out;
    const size_t count = size_t(sample.n.size());
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        CPUUse use;
        use.name = sample.n[i];
        use.cpu = i < size_t(sample.c.size()) ? double(sample.c[i]) : 0.0;
        if (sample.w && i < size_t(sample.w->size())) use.watts = double((*sample.w)[i]);
        out.push_back(std::move(use));
    }
    return out;
}
