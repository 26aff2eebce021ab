// The local route of a dictation (DraftPipeline::prepare, then LocalDraft::format) on a
// realistic 1,000-word transcript with a 50-word dictionary and 20 snippets, beside two
// baselines over the same text measured in the same run: one ICU regular-expression pass, and
// a plain copy with lower-casing. After the run each figure is printed with its ratio to both.

#include "Vocabulary/Casing.h"
#include "Writing/DraftPipeline.h"
#include "Writing/LocalDraft.h"
#include "WritingChoices/PunctuationStyle.h"
#include "WritingChoices/TextPattern.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Dictated sentences as a recogniser returns them: lower case, fillers, stutters, spoken forms
// of dictionary words, addresses and identifiers.
const char *const kSentences[] = {
    "so um i think we should we should move the launch to next week",
    "uh can you send the deck to maria at maria.lopez@example.com before friday",
    "the new build is on https://builds.example.com/app/1234 and it looks good",
    "i talked to the team from new york city and they, they loved the demo",
    "we need to rename userName to accountName in the settings screen",
    "hmm let me check the cooper netties cluster, it was down again",
    "please remind me to call doctor patel tomorrow at 3:30",
    "the eye phone app crashes when you rotate the screen um twice",
    "ok so the plan is simple. first we ship, then we measure , then we decide",
    "er the budget is about twelve thousand dollars for the quarter",
    "can you can you look at the fetch_user_data function in the api layer",
    "i'm not sure, uh, but i think the meeting moved to thursday with vel kora",
    "also the marketing team wants a short video for the homepage,, maybe two",
    "let's put the notes in `docs/plan.md` and share them with everyone",
    "thanks again for your help and say hi to the zan tor folks, talk soon",
};

// Goes round kSentences until at least `words` words are gathered, then cuts the joined text to
// exactly that number. The loop's count guarantees that first() has enough words to take.
QString transcript(int words)
{
    QStringList sentences;
    int count = 0;
    for (int i = 0; count < words; ++i) {
        QString sentence = QString::fromUtf8(kSentences[i % std::size(kSentences)]);
        // Words are counted by their spaces: the first sentence has 13, so it adds 14. A comma
        // standing alone between spaces counts as a word as well.
        count += static_cast<int>(sentence.count(u' ')) + 1;
        // Some sentences come back with a full stop, some without.
        sentences.append(i % 2 ? sentence + u'.' : sentence);
    }
    return sentences.join(u' ').split(u' ').first(words).join(u' ');
}

// Five entries written out, then 45 made from pairs of syllables, 50 in all.
QList<DictionaryEntry> dictionary()
{
    const QList<DictionaryEntry> named = {
        {QUuid::createUuid(), u"Kubernetes"_s, u"cooper netties"_s},
        {QUuid::createUuid(), u"iPhone"_s, u"eye phone"_s},
        {QUuid::createUuid(), u"NYC"_s, u"new york city"_s},
        {QUuid::createUuid(), u"Patel"_s, {}},
        {QUuid::createUuid(), u"María"_s, u"maria"_s},
    };
    static const char *const syllables[] = {"vel", "kora", "zan", "tor", "mip",
                                            "lux", "dra",  "ven", "sol"};
    QList<DictionaryEntry> entries = named;
    // n counts through the pairs like a two-digit number in base 9: n = 1 gives "Velkora" for "vel
    // kora", and n = 21 gives "Zantor" for "zan tor", both of which the transcript says. 45 pairs
    // take n to 44; the nine syllables would run out at n = 81.
    for (int n = 0; entries.size() < 50; ++n) {
        const QString first = QString::fromLatin1(syllables[n / 9]);
        const QString second = QString::fromLatin1(syllables[n % 9]);
        QString word = first + second;
        word[0] = word[0].toUpper();
        entries.append({QUuid::createUuid(), word, first + u' ' + second});
    }
    return entries;
}

// Two snippets written out and 18 numbered ones, "reply 0" to "reply 17". None of these phrases
// occurs in kSentences, so the transcript carries the cost of having 20 snippets without saying
// one of them.
QList<TextSnippet> snippets()
{
    QList<TextSnippet> list = {
        {QUuid::createUuid(), u"my address"_s, u"1 Main Street\nSpringfield"_s},
        {QUuid::createUuid(), u"sign off"_s, u"Best regards,\nAlex"_s},
    };
    for (int n = 0; list.size() < 20; ++n)
        list.append({QUuid::createUuid(), u"reply "_s + QString::number(n),
                     u"Thanks for reaching out. I will get back to you shortly."_s});
    return list;
}

const QString &benchText()
{
    // Built on the first call and shared by every benchmark, so all figures are for the same text.
    // Each benchmark takes the reference before its loop, which keeps the building out of the
    // timing.
    static const QString text = transcript(1'000);
    return text;
}

// The whole route: the text that prepare returns is what format works on. The dictionary and
// snippets are built once before the loop, so their construction is not counted.
void localRoute(benchmark::State &state)
{
    const QString &text = benchText();
    const QList<DictionaryEntry> entries = dictionary();
    const QList<TextSnippet> list = snippets();
    for (auto _ : state) {
        const std::expected<PreparedText, DraftFailure> prepared =
            DraftPipeline::prepare(text, DraftPolicy::full, entries, list);
        QString finished =
            LocalDraft::format(prepared->text, Casing::normal, PunctuationStyle::standard);
        benchmark::DoNotOptimize(finished);
    }
}

// The first half of the route alone, with the same inputs as localRoute, to show how much of the
// total it takes.
void prepareOnly(benchmark::State &state)
{
    const QString &text = benchText();
    const QList<DictionaryEntry> entries = dictionary();
    const QList<TextSnippet> list = snippets();
    for (auto _ : state) {
        std::expected<PreparedText, DraftFailure> prepared =
            DraftPipeline::prepare(text, DraftPolicy::full, entries, list);
        benchmark::DoNotOptimize(prepared);
    }
}

void formatOnly(benchmark::State &state)
{
    // Prepared once outside the timing, so that format gets the same kind of input here as it does
    // in localRoute, and not the raw transcript.
    const QString prepared =
        DraftPipeline::prepare(benchText(), DraftPolicy::full, dictionary(), snippets())->text;
    for (auto _ : state) {
        QString finished = LocalDraft::format(prepared, Casing::normal, PunctuationStyle::standard);
        benchmark::DoNotOptimize(finished);
    }
}

void regexPass(benchmark::State &state)
{
    // Being static, the pattern is constructed once and stays out of the timed loop. The
    // transcript has single spaces between its 1,000 words, so a pass makes 999 matches and
    // replaces each with an equal space: the cost is in matching and rebuilding, not in changing
    // the text.
    static const TextPattern blanks(uR"([ \t]+)", TextPattern::Case::sensitive);
    const QString &text = benchText();
    for (auto _ : state) {
        QString result = blanks.replaceAll(text, u" ");
        benchmark::DoNotOptimize(result);
    }
}

void copyAndLowercase(benchmark::State &state)
{
    const QString &text = benchText();
    for (auto _ : state) {
        // Constructing from pointer and size copies the characters; copying the QString itself
        // would only share its data. Moving the copy into toLower lets Qt lower-case that buffer
        // in place instead of allocating a second one.
        QString copy(text.constData(), text.size());
        QString lowered = std::move(copy).toLower();
        benchmark::DoNotOptimize(lowered);
    }
}

// These registrations run during static initialisation, before main, so Initialize and the run
// already find them.
BENCHMARK(localRoute)->Name("LocalRoute/prepareThenFormat");
BENCHMARK(prepareOnly)->Name("LocalRoute/prepare");
BENCHMARK(formatOnly)->Name("LocalRoute/format");
BENCHMARK(regexPass)->Name("Baseline/icuRegexPass");
BENCHMARK(copyAndLowercase)->Name("Baseline/copyAndLowercase");

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // This first call to benchText also builds the transcript, before any benchmark starts.
    std::printf("transcript: %lld UTF-16 units, %lld words; dictionary 50 words; 20 snippets\n",
                static_cast<long long>(benchText().size()),
                static_cast<long long>(benchText().count(u' ') + 1));
    // The names must equal those given to BENCHMARK above. They carry no "/real_time" ending,
    // because these benchmarks do not call UseRealTime.
    talmora::bench::BaselineReporter reporter(
        {"Baseline/icuRegexPass", "Baseline/copyAndLowercase"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios need the finished figures of both baselines, so they are printed only after the
    // run.
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
