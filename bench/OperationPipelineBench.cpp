// A 200-word dictation on the local route, from the speech source's final words to the
// destination's insert call (the controller's gate, preparation, local formatting, the review
// result and the hand-off to insertion, with its turns of the event loop), beside the local
// clean-up alone (DraftPipeline::prepare, then LocalDraft::format) on the same words in the same
// run. Prints both, and what the pipeline adds to the clean-up.

#include "FakeDestination.h"
#include "FakeSpeechSource.h"
#include "Model/OperationController.h"
#include "Writing/DraftPipeline.h"
#include "Writing/LocalDraft.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// One round of these sentences is 89 words when split at spaces. They mix fillers, repeated words,
// an address, a time and the spoken forms of dictionary entries, so the clean-up has varied text
// to work through.
const char *const kSentences[] = {
    "so um i think we should we should move the launch to next week",
    "uh can you send the deck to maria at maria.lopez@example.com before friday",
    "i talked to the team from new york city and they, they loved the demo",
    "please remind me to call doctor patel tomorrow at 3:30",
    "the eye phone app crashes when you rotate the screen um twice",
    "er the budget is about twelve thousand dollars for the quarter",
    "thanks again for your help and say hi to the zan tor folks, talk soon",
};

// Repeats the sentences in order until there are enough words, then cuts to the exact count. For
// 200 words, two rounds give 178 and the next two sentences bring it to 204, so the last four
// words are dropped and the text ends at "to maria".
QString transcript(int words)
{
    QStringList all;
    for (int i = 0; all.size() < words; ++i)
        all.append(QString::fromUtf8(kSentences[i % std::size(kSentences)]).split(u' '));
    // The loop above ends only with at least this many words in the list, which first() requires.
    return all.first(words).join(u' ');
}

// Both benchmarks read this one text, so their times compare like with like. It is built on the
// first call, which main makes for its printed line, so building it falls outside the timings.
const QString &words()
{
    static const QString text = transcript(200);
    return text;
}

// Three of the spoken forms occur in the sentences; "cooper netties" does not, so that entry is a
// lookup without a match.
QList<DictionaryEntry> dictionary()
{
    return {{QUuid::createUuid(), u"Kubernetes"_s, u"cooper netties"_s},
            {QUuid::createUuid(), u"iPhone"_s, u"eye phone"_s},
            {QUuid::createUuid(), u"NYC"_s, u"new york city"_s},
            {QUuid::createUuid(), u"Zantor"_s, u"zan tor"_s}};
}

QList<TextSnippet> snippets()
{
    return {{QUuid::createUuid(), u"my address"_s, u"1 Main Street\nSpringfield"_s}};
}

// Casing and punctuation must stay the same as the arguments cleanupAlone gives to
// LocalDraft::format, or the difference main prints would also include different formatting work.
DictationWriting localWriting()
{
    return DictationWriting{DictationProcessingMode::local,
                            WritingMode::clean(),
                            OutputShape::defaultShape(),
                            PolishLevel::light,
                            Casing::normal,
                            PunctuationStyle::standard,
                            SpokenLanguage::english(),
                            TargetLanguage::asTranscribed,
                            {}};
}

void pipeline(benchmark::State &state)
{
    OperationController controller;
    // One destination serves all iterations and its list of insertions keeps growing, so each
    // iteration waits for a change in the count, not for a fixed number.
    const auto destination = std::make_shared<test::FakeDestination>();
    destination->outcome = test::FakeDestination::Outcome::pasted;
    OperationRequest request;
    request.kind = OperationKind::dictation;
    request.target = destination;
    request.external = true;
    request.automaticallyInsert = true;
    request.entries = dictionary();
    request.snippets = snippets();
    request.dictationWriting = localWriting();

    for (auto _ : state) {
        const auto speech = std::make_shared<test::FakeSpeechSource>();
        if (!controller.startListening(request, speech)) {
            state.SkipWithError("the controller refused the dictation");
            return;
        }
        // Reaching the listening state takes turns of the event loop. It happens before the clock
        // starts, so starting up is left out of the figure.
        while (controller.state() != OperationState(OperationState::listening))
            QCoreApplication::processEvents();
        controller.stopListening();
        // Taken before the words are delivered, so an insertion made during deliver() itself still
        // counts and the wait below ends at once.
        const qsizetype before = destination->inserted.size();

        const auto began = std::chrono::steady_clock::now();
        speech->deliver(words());
        while (destination->inserted.size() == before)
            QCoreApplication::processEvents();
        const auto ended = std::chrono::steady_clock::now();

        state.SetIterationTime(std::chrono::duration<double>(ended - began).count());
        // The controller is used again in the next iteration, so this operation is brought to rest
        // first, outside the measured interval.
        while (!controller.state().isAtRest())
            QCoreApplication::processEvents();
    }
}

void cleanupAlone(benchmark::State &state)
{
    // Made once before the loop, as in the pipeline's request, so building the lists is not timed.
    const QList<DictionaryEntry> entries = dictionary();
    const QList<TextSnippet> list = snippets();
    for (auto _ : state) {
        const std::expected<PreparedText, DraftFailure> prepared =
            DraftPipeline::prepare(words(), DraftPolicy::full, entries, list);
        QString finished =
            LocalDraft::format(prepared->text, Casing::normal, PunctuationStyle::standard);
        benchmark::DoNotOptimize(finished);
    }
}

BENCHMARK(pipeline)->Name("Pipeline/finalWordsToDestination")->UseManualTime();
BENCHMARK(cleanupAlone)->Name("Baseline/localCleanup");

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication application(argc, argv);
    // Stage timings would go to the console on every iteration.
    QLoggingCategory::setFilterRules(u"com.kelvanor.talmora.operations.info=false"_s);
    std::printf("dictation: %lld words, %lld UTF-16 units; local route\n",
                static_cast<long long>(words().count(u' ') + 1),
                static_cast<long long>(words().size()));
    talmora::bench::BaselineReporter reporter({"Baseline/localCleanup"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    const auto &times = reporter.nanoseconds();
    // Google Benchmark appends "/manual_time" to the name of a benchmark registered with
    // UseManualTime, so this key must follow both the registered name and that setting.
    const auto pipelineTime = times.find("Pipeline/finalWordsToDestination/manual_time");
    const auto cleanupTime = times.find("Baseline/localCleanup");
    // A benchmark filter on the command line can leave either one out, and then there is no
    // difference to print.
    if (pipelineTime != times.end() && cleanupTime != times.end()) {
        // The times are in nanoseconds: 1,500,000 prints as 1.500 ms.
        std::printf("\nlocal clean-up alone:            %9.3f ms\n", cleanupTime->second / 1e6);
        std::printf("final words to destination:      %9.3f ms\n", pipelineTime->second / 1e6);
        std::printf("added by the pipeline:           %9.3f ms (aim: under 2 ms)\n",
                    (pipelineTime->second - cleanupTime->second) / 1e6);
    }
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
