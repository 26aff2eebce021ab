// One suggestion-bar answer of the word predictor over the shipped word list, for a typical
// context with a long misspelt word being typed ("see you tomorow", "recieve", "becuase"),
// beside the same answer for a correctly spelled word of the same length ("because") and one
// plain pass over every entry of the same list, in the same run. Each figure is the median of
// its repetitions.

#include "Keyboard/WordPredictor.h"

#include "BaselineReporter.h"
#include "LexiconPass.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

constexpr int kRepetitions = 5;

const WordPredictor &predictor()
{
    static const WordPredictor instance(SwipeLexicon::shared(), {});
    return instance;
}

void suggestionsFor(benchmark::State &state, const QString &word)
{
    const WordContext context(u"I will see you "_s + word);
    const NextWords nextWords;
    const auto isValid = [](const QString &) { return false; };
    for (auto _ : state)
        benchmark::DoNotOptimize(
            predictor().suggestions(context, nextWords, true, {}, {}, isValid));
}

void passOverEntries(benchmark::State &state)
{
    bench::passOverLexicon(state, predictor().lexicon());
}

BENCHMARK_CAPTURE(suggestionsFor, tomorow, u"tomorow"_s)
    ->Name("Predictor/misspelt/tomorow")
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(suggestionsFor, recieve, u"recieve"_s)
    ->Name("Predictor/misspelt/recieve")
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(suggestionsFor, becuase, u"becuase"_s)
    ->Name("Predictor/misspelt/becuase")
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(suggestionsFor, because, u"because"_s)
    ->Name("Baseline/spelled/because")
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(passOverEntries)
    ->Name("Baseline/passOverLexicon")
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("lexicon: %lld entries, %lld predictor words\n",
                static_cast<long long>(predictor().lexicon().entries().size()),
                static_cast<long long>(predictor().words().size()));
    talmora::bench::BaselineReporter reporter(
        {"Baseline/spelled/because", "Baseline/passOverLexicon"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    std::printf("\naim: each misspelt word's answer under 2 ms of CPU\n");
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
