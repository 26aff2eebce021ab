// One suggestion-bar answer of the word predictor over the shipped word list, for a typical
// context with a misspelt word being typed ("see you tomorow"), beside one plain pass over every
// entry of the same list in the same run.

#include "Keyboard/WordPredictor.h"

#include "BaselineReporter.h"
#include "LexiconPass.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

const WordPredictor &predictor()
{
    static const WordPredictor instance(SwipeLexicon::shared(), {});
    return instance;
}

void suggestionsForKeystroke(benchmark::State &state)
{
    const WordContext context(u"I will see you tomorow"_s);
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

BENCHMARK(suggestionsForKeystroke)->Name("Predictor/suggestions")->Unit(benchmark::kMicrosecond);
BENCHMARK(passOverEntries)->Name("Baseline/passOverLexicon")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("lexicon: %lld entries, %lld predictor words\n",
                static_cast<long long>(predictor().lexicon().entries().size()),
                static_cast<long long>(predictor().words().size()));
    talmora::bench::BaselineReporter reporter({"Baseline/passOverLexicon"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
