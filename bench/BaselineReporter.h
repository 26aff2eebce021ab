#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace talmora::bench {

// The console report, followed by a table of every benchmark's mean real time per iteration
// and its ratio to each baseline measured in the same run. Benchmarks that print their own
// comparison read the recorded times instead.
class BaselineReporter : public benchmark::ConsoleReporter
{
public:
    explicit BaselineReporter(std::vector<std::string> baselines = {})
        : m_baselines(std::move(baselines))
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.iterations <= 0 || run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto iterations = static_cast<double>(run.iterations);
            m_nanoseconds[run.benchmark_name()] = run.real_accumulated_time * 1e9 / iterations;
            m_cpuNanoseconds[run.benchmark_name()] = run.cpu_accumulated_time * 1e9 / iterations;
        }
    }

    // Mean real time per iteration, in nanoseconds, by benchmark name.
    const std::map<std::string, double> &nanoseconds() const { return m_nanoseconds; }

    // Mean CPU time per iteration of the benchmark's own thread, in nanoseconds.
    const std::map<std::string, double> &cpuNanoseconds() const { return m_cpuNanoseconds; }

    void printRatios() const
    {
        std::vector<double> baselines;
        for (const std::string &name : m_baselines) {
            const auto found = m_nanoseconds.find(name);
            if (found == m_nanoseconds.end())
                return;
            baselines.push_back(found->second);
        }
        std::printf("\n%-40s %14s", "benchmark", "us/iteration");
        for (const std::string &name : m_baselines)
            std::printf(" %24s", ("x " + name).c_str());
        std::printf("\n");
        for (const auto &[name, nanoseconds] : m_nanoseconds) {
            std::printf("%-40s %14.1f", name.c_str(), nanoseconds / 1e3);
            for (const double baseline : baselines)
                std::printf(" %24.2f", nanoseconds / baseline);
            std::printf("\n");
        }
    }

private:
    std::vector<std::string> m_baselines;
    std::map<std::string, double> m_nanoseconds;
    std::map<std::string, double> m_cpuNanoseconds;
};

} // namespace talmora::bench
