#pragma once

#include "Keyboard/SwipeLexicon.h"

#include <benchmark/benchmark.h>

namespace talmora::bench {

// The keyboard benchmarks' baseline: one plain pass over every entry of a word list, what
// touching the whole list costs.
inline void passOverLexicon(benchmark::State &state, const SwipeLexicon &lexicon)
{
    for (auto _ : state) {
        double sum = 0;
        for (const SwipeLexicon::Entry &entry : lexicon.entries())
            sum += entry.frequency + entry.letters.size();
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace talmora::bench
