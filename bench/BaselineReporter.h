#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace talmora::bench {

// The console report, followed by a table of every benchmark's median over its repetitions of
// the mean real time per iteration, and its ratio to each baseline's median measured in the same
// run. A single run is its own median; the last repetition alone misleads when they scatter.
// Benchmarks that print their own comparison read the recorded medians instead. A benchmark's
// name leaves out its repetition count, so a baseline is named the same however often it runs.
// A run that could not measure is remembered, so that the program can fail.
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
            if (run.error_occurred)
                m_failed = true;
            if (run.iterations <= 0 || run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto iterations = static_cast<double>(run.iterations);
            const std::string name = nameOf(run);
            m_realRepetitions[name].push_back(run.real_accumulated_time * 1e9 / iterations);
            m_cpuRepetitions[name].push_back(run.cpu_accumulated_time * 1e9 / iterations);
            m_nanoseconds[name] = median(m_realRepetitions[name]);
            m_cpuNanoseconds[name] = median(m_cpuRepetitions[name]);
        }
    }

    // Median over the repetitions of the mean real time per iteration, in nanoseconds, by name.
    const std::map<std::string, double> &nanoseconds() const { return m_nanoseconds; }

    // The same of the CPU time of the benchmark's own thread.
    const std::map<std::string, double> &cpuNanoseconds() const { return m_cpuNanoseconds; }

    // Whether a run reported that it could not measure.
    bool failed() const { return m_failed; }

    // How many repetitions each median is taken over.
    std::size_t repetitions(const std::string &name) const
    {
        const auto found = m_realRepetitions.find(name);
        return found == m_realRepetitions.end() ? 0 : found->second.size();
    }

    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    void printRatios() const
    {
        std::vector<double> baselines;
        for (const std::string &name : m_baselines) {
            const auto found = m_nanoseconds.find(name);
            if (found == m_nanoseconds.end()) {
                std::printf("\nno comparison: the baseline %s was not measured\n", name.c_str());
                return;
            }
            baselines.push_back(found->second);
        }
        std::printf("\n%-40s %12s %14s %14s", "benchmark", "repetitions", "median us/it",
                    "median CPU us");
        for (const std::string &name : m_baselines)
            std::printf(" %24s", ("x " + name).c_str());
        std::printf("\n");
        for (const auto &[name, nanoseconds] : m_nanoseconds) {
            std::printf("%-40s %12zu %14.1f %14.1f", name.c_str(), repetitions(name),
                        nanoseconds / 1e3, m_cpuNanoseconds.at(name) / 1e3);
            for (const double baseline : baselines)
                std::printf(" %24.2f", nanoseconds / baseline);
            std::printf("\n");
        }
    }

private:
    static std::string nameOf(const Run &run)
    {
        benchmark::BenchmarkName name = run.run_name;
        name.repetitions.clear();
        return name.str();
    }

    std::vector<std::string> m_baselines;
    std::map<std::string, std::vector<double>> m_realRepetitions;
    std::map<std::string, std::vector<double>> m_cpuRepetitions;
    std::map<std::string, double> m_nanoseconds;
    std::map<std::string, double> m_cpuNanoseconds;
    bool m_failed = false;
};

} // namespace talmora::bench
