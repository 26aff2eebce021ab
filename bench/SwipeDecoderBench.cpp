// Decoding one swipe ("keyboard", drawn through its key centres) over the shipped word list,
// beside one plain pass over every entry of the same list in the same run. The decoder scores
// only the words that begin and end near the swipe's end keys; the pass shows what touching the
// whole list would cost.

#include "Keyboard/SwipeDecoder.h"

#include "BaselineReporter.h"
#include "LexiconPass.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace talmora;

namespace {

const SwipeDecoder::KeyCenters &keys()
{
    static const SwipeDecoder::KeyCenters centers = SwipeDecoder::keyCenters(0, 0, 32, 42, 6, 10);
    return centers;
}

void decodeSwipe(benchmark::State &state)
{
    const SwipeDecoder::Path path = SwipeDecoder::templatePath(u"keyboard", keys(), 6);
    for (auto _ : state)
        benchmark::DoNotOptimize(SwipeDecoder::decode(path, keys(), SwipeLexicon::shared(), 60));
}

void passOverEntries(benchmark::State &state)
{
    bench::passOverLexicon(state, SwipeLexicon::shared());
}

BENCHMARK(decodeSwipe)->Name("Swipe/decode")->Unit(benchmark::kMicrosecond);
BENCHMARK(passOverEntries)->Name("Baseline/passOverLexicon")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("lexicon: %lld entries, %lld buckets\n",
                static_cast<long long>(SwipeLexicon::shared().entries().size()),
                static_cast<long long>(SwipeLexicon::shared().buckets().size()));
    talmora::bench::BaselineReporter reporter({"Baseline/passOverLexicon"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
