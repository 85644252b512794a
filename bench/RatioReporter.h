#pragma once
// Prints as usual and keeps each benchmark's time per iteration, so a program can print the
// ratio of two benchmarks of the same run as its last line.

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;   // real time per iteration, in the benchmark's unit
    std::map<std::string, double> seconds; // real time per iteration, in seconds

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
