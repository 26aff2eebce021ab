// The online recognition's per-event work on the transcript: each service event of a session
// with N distinct items (committed, a delta, then completed) followed by reading the running
// text and whether every item completed, as the realtime client does after every event. Beside
// it, measured in the same run: the same events on a rebuild of the whole text with ids looked
// up in a list (the cost that grew with the square of the items), and the floor that any
// whole-text partial pays, one copy of the running text per event.

#include "Writing/TranscriptAssembler.h"

#include "BaselineReporter.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

QString itemId(qsizetype index)
{
    return u"item_%1"_s.arg(index);
}

void incremental(benchmark::State &state)
{
    const qsizetype items = state.range(0);
    for (auto _ : state) {
        TranscriptAssembler assembler;
        qsizetype seen = 0;
        for (qsizetype index = 0; index < items; ++index) {
            const QString id = itemId(index);
            assembler.commit(id);
            seen += assembler.text().size() + assembler.isComplete();
            assembler.appendDelta(id, u"some"_s);
            seen += assembler.text().size() + assembler.isComplete();
            assembler.complete(id, u"some words"_s);
            seen += assembler.text().size() + assembler.isComplete();
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * items * 3);
}

// The whole text built from every item, and every item's completion checked, after each event.
struct Rebuild
{
    QList<QString> order;
    QHash<QString, QString> completed;
    QHash<QString, QString> partial;

    void add(const QString &id)
    {
        if (!order.contains(id))
            order.append(id);
    }
    QString text() const
    {
        QStringList pieces;
        for (const QString &id : order) {
            const QString piece = completed.value(id, partial.value(id)).trimmed();
            if (!piece.isEmpty())
                pieces.append(piece);
        }
        return pieces.join(u' ');
    }
    bool isComplete() const
    {
        return std::ranges::all_of(order,
                                   [this](const QString &id) { return completed.contains(id); });
    }
};

void rebuildEveryEvent(benchmark::State &state)
{
    const qsizetype items = state.range(0);
    for (auto _ : state) {
        Rebuild rebuild;
        qsizetype seen = 0;
        for (qsizetype index = 0; index < items; ++index) {
            const QString id = itemId(index);
            rebuild.add(id);
            seen += rebuild.text().size() + rebuild.isComplete();
            rebuild.add(id);
            rebuild.partial[id] += u"some"_s;
            seen += rebuild.text().size() + rebuild.isComplete();
            rebuild.add(id);
            rebuild.completed.insert(id, u"some words"_s);
            seen += rebuild.text().size() + rebuild.isComplete();
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * items * 3);
}

void copyTextPerEvent(benchmark::State &state)
{
    const qsizetype items = state.range(0);
    for (auto _ : state) {
        QString text;
        qsizetype seen = 0;
        for (qsizetype index = 0; index < items; ++index) {
            const QString id = itemId(index);
            for (int event = 0; event < 3; ++event) {
                const QString copy(text.constData(), text.size());
                seen += copy.size() + id.size();
            }
            if (!text.isEmpty())
                text += u' ';
            text += u"some words"_s;
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * items * 3);
}

BENCHMARK(incremental)
    ->Name("Transcript/incremental")
    ->Arg(1000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildEveryEvent)
    ->Name("Baseline/rebuildEveryEvent")
    ->Arg(1000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(copyTextPerEvent)
    ->Name("Baseline/copyTextPerEvent")
    ->Arg(1000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    talmora::bench::BaselineReporter reporter(
        {"Baseline/rebuildEveryEvent/8000", "Baseline/copyTextPerEvent/8000"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
