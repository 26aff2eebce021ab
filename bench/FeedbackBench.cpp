// Synthesising the sound cues (Feedback::wavData: the sweep and its WAV bytes) beside a
// baseline measured in the same run: a plain sine of the same number of samples into a
// vector. After the run each cue's figure is printed with its ratio to the baseline and to the
// cue's own playing time.
#include "BaselineReporter.h"
#include "Desktop/Feedback.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace talmora;

namespace {

const std::map<std::string, FeedbackCue> kCues{
    {"start", FeedbackCue::start},
    {"stop", FeedbackCue::stop},
    {"success", FeedbackCue::success},
    {"failure", FeedbackCue::failure},
};

void wavData(benchmark::State &state, FeedbackCue cue)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Feedback::wavData(cue));
}

// The cheapest sound of the longest cue's length: one sine per sample, no envelope or header.
void plainSine(benchmark::State &state)
{
    const auto samples = static_cast<int>(Feedback::sampleRate * 0.18);
    for (auto _ : state) {
        std::vector<qint16> out;
        out.reserve(samples);
        for (int i = 0; i < samples; ++i)
            out.push_back(static_cast<qint16>(std::lround(std::sin(i * 0.055) * 3000)));
        benchmark::DoNotOptimize(out.data());
    }
}

// Each cue's time beside the plain sine and beside the time the cue takes to play.
void printRatios(const std::map<std::string, double> &nanosecondsByName)
{
    const auto baseline = nanosecondsByName.find("Baseline/plainSine");
    if (baseline == nanosecondsByName.end())
        return;
    std::printf("\n%-24s %14s %14s %16s\n", "benchmark", "us/iteration", "× plain sine",
                "× playing time");
    for (const auto &[name, nanoseconds] : nanosecondsByName) {
        const auto cue = kCues.find(name.substr(name.find('/') + 1));
        const double playing =
            cue == kCues.end() ? 0 : Feedback::parameters(cue->second).duration * 1e9;
        std::printf("%-24s %14.1f %14.2f %16.5f\n", name.c_str(), nanoseconds / 1e3,
                    nanoseconds / baseline->second, playing > 0 ? nanoseconds / playing : 0.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (const auto &[name, cue] : kCues)
        benchmark::RegisterBenchmark(("WavData/" + name).c_str(), wavData, cue);
    benchmark::RegisterBenchmark("Baseline/plainSine", plainSine);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::BaselineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.nanoseconds());
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
