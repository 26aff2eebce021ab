// The history section at the store's most: 200 results of typical length, and 200 of 10,000
// characters each. Showing the section, and one keystroke of search (filter and relayout), each
// beside the same with 10 results, measured in the same run.
#include "BaselineReporter.h"
#include "HistoryFixture.h"

#include "MainWindow/HistorySection.h"

#include <QApplication>
#include <QImage>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <array>
#include <random>

using namespace talmora;

namespace {

// "maria" has to stay in this list, as the keystroke benchmark searches for it.
constexpr std::array kWords{"the",     "meeting", "moved",  "to",      "thursday", "and",
                            "we",      "will",    "review", "numbers", "with",     "maria",
                            "before",  "launch",  "please", "send",    "notes",    "café",
                            "quickly", "draft",   "then",   "ship",    "it"};

// Adds random words until the text has at least `length` UTF-16 units, then cuts it to exactly
// that many, so the last word may be incomplete.
QString sentence(std::mt19937 &random, qsizetype length)
{
    QString text;
    std::uniform_int_distribution<std::size_t> pick(0, kWords.size() - 1);
    while (text.size() < length) {
        if (!text.isEmpty())
            text += u' ';
        text += QString::fromUtf8(kWords[pick(random)]);
    }
    text.truncate(length);
    return text;
}

// `count` results of `length` characters.
QStringList results(int count, qsizetype length)
{
    // The fixed seed gives the same texts on every run, and one generator runs through all of them
    // so that they differ. With equal lengths, the baseline's 10 texts are the first 10 of the
    // 200.
    std::mt19937 random(20261217);
    QStringList texts;
    for (int index = 0; index < count; ++index)
        texts.append(sentence(random, length));
    return texts;
}

// The history is filled once, outside the timing. Each iteration builds, lays out, draws and
// destroys a new section, so its destruction counts too.
void showSection(benchmark::State &state, int count, qsizetype length)
{
    bench::HistoryFixture fixture(results(count, length));
    QImage image(836, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        HistorySection section(fixture.model(), fixture.nav(), QString());
        section.resize(image.size());
        bench::present(section, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The section is built and shown before the loop, so only the search change and the redraw after
// it are timed.
void keystroke(benchmark::State &state, int count, qsizetype length)
{
    bench::HistoryFixture fixture(results(count, length));
    QImage image(836, 720, QImage::Format_ARGB32_Premultiplied);
    HistorySection section(fixture.model(), fixture.nav(), QString());
    section.resize(image.size());
    bench::present(section, image);
    // Typing one more letter and taking it back: the shown rows change every time.
    const std::array<QString, 2> searches{QStringLiteral("maria"), QStringLiteral("maria ")};
    std::size_t turn = 0;
    for (auto _ : state) {
        // Turn 0 sets "maria", turn 1 "maria " and turn 2 "maria" again, so no call repeats the
        // search already set.
        section.setSearch(searches[turn++ % 2]);
        bench::present(section, image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("Baseline/show10", showSection, 10, 160)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("History/show200", showSection, 200, 160)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("History/show200long", showSection, 200, 10'000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Baseline/keystroke10", keystroke, 10, 160)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("History/keystroke200", keystroke, 200, 160)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("History/keystroke200long", keystroke, 200, 10'000)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // These names must match the registered ones exactly, since the reporter finds its baselines
    // by name.
    bench::BaselineReporter reporter({"Baseline/show10", "Baseline/keystroke10"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
