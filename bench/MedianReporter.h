// Google Benchmark's console report on standard error, keeping each benchmark's median, so
// that a benchmark program can print its own table line on standard output.
#pragma once

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() {
        SetOutputStream(&std::cerr);
        SetErrorStream(&std::cerr);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                m_failed = true;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    struct Slowest {
        double seconds = 0;
        std::string name;
        bool complete = false; // no benchmark failed and every one named ran
    };
    // The slowest median of the named benchmarks.
    Slowest Worst(const std::vector<std::string>& names) const {
        Slowest slowest;
        slowest.complete = !m_failed;
        for (const std::string& name : names) {
            const double seconds = Median(name);
            slowest.complete = slowest.complete && seconds >= 0;
            if (seconds > slowest.seconds) {
                slowest.seconds = seconds;
                slowest.name = name;
            }
        }
        return slowest;
    }

    bool Failed() const { return m_failed; }
    // The median wall time of a benchmark in seconds, or -1 when it did not run.
    double Median(const std::string& name) const {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
    bool m_failed = false;
};
