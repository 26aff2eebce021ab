// The account store's costs beside a bare SQLite write measured in the same run and folder:
// open, BEGIN IMMEDIATE, one INSERT of the same payload bytes, COMMIT, close. The bare INSERT
// replaces one row, so that its file does not grow: a growing file makes every commit flush
// its size as well, which the store's steady state does not pay.
#include "NotifyCenter.h"
#include "Store/AccountDataStore.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The store posts after its writes; nobody listens here.
class SilentNotifyCenter : public NotifyCenter
{
public:
    void post(const QString &) override {}
    void addObserver(void *, Delivery, const QString &) override {}
    void removeObserver(void *, const QString &) override {}
};

const QDateTime start = QDateTime::fromString(u"2026-03-01T09:00:00Z"_s, Qt::ISODate);

// A history payload of the size of a typical dictation result (about 1.5 KB).
QJsonObject historyItem(const QString &id, int index)
{
    const QString words = u"so the plan for tomorrow is to meet the design team at ten, go through "
                          u"the open questions on the onboarding flow, and then write up what we "
                          u"decided so everyone can check it before friday. "_s.repeated(2);
    return {{"casing"_L1, u"normal"_s},
            {"createdAt"_L1, start.addSecs(index).toString(Qt::ISODate)},
            {"id"_L1, id},
            {"modeID"_L1, u"polished"_s},
            {"operationKind"_L1, u"dictation"_s},
            {"originPlatform"_L1, u"mac"_s},
            {"polish"_L1, u"medium"_s},
            {"punctuation"_L1, u"standard"_s},
            {"rawTranscript"_L1, words},
            {"shape"_L1, u"paragraph"_s},
            {"source"_L1, u"dictation"_s},
            {"sttEngine"_L1, u"on-device"_s},
            {"text"_L1, words}};
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Puts the account back into a synced state between iterations, outside the measured time:
// nothing queued, no tombstones.
void settle(AccountDataStore &store)
{
    store.withDatabase(true, false, [&](SqliteConnection &connection) {
        return store.withAccount(
            std::nullopt, false,
            [](AccountData &data) {
                data.pending.clear();
                data.attempted.clear();
                data.inFlight.reset();
                data.records.removeIf([](auto entry) { return !entry.value().payload; });
                return true;
            },
            connection);
    });
}

std::unique_ptr<AccountDataStore> storeWithHistory(const QString &name, int items)
{
    auto store = std::make_unique<AccountDataStore>(folder().filePath(name));
    store->activate(u"guest"_s);
    for (int index = 0; index < items; ++index) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        store->saveRecord(historyItem(id, index), u"history"_s, id, start.addSecs(index),
                          std::nullopt);
    }
    settle(*store);
    return store;
}

void bareSqliteWrite(benchmark::State &state)
{
    const QByteArray path = folder().filePath(u"baseline.sqlite"_s).toUtf8();
    const QByteArray payload =
        makeSyncPayloadEncoder().encode(historyItem(u"baseline"_s, 0)).toUtf8();
    sqlite3 *setup = nullptr;
    sqlite3_open_v2(path.constData(), &setup, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(setup,
                 "CREATE TABLE IF NOT EXISTS item(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(setup);

    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO item(key, value) VALUES ('baseline', ?)", -1,
                           &insert, nullptr);
        sqlite3_bind_text(insert, 1, payload.constData(), int(payload.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError("insert failed");
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

// One new history item into an account that holds 200 synced ones: the item is written, the
// oldest becomes a tombstone, and both changes are queued.
void saveHistoryItem(benchmark::State &state)
{
    const std::unique_ptr<AccountDataStore> store = storeWithHistory(u"save.sqlite"_s, 200);
    int index = 1000;
    for (auto _ : state) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        store->saveRecord(historyItem(id, index), u"history"_s, id, start.addSecs(index),
                          std::nullopt);
        ++index;
        state.PauseTiming();
        settle(*store);
        state.ResumeTiming();
    }
    if (store->errorText())
        state.SkipWithError("the store reported a failure");
}

void listHistory(benchmark::State &state)
{
    const std::unique_ptr<AccountDataStore> store = storeWithHistory(u"list.sqlite"_s, 200);
    for (auto _ : state) {
        const QList<QJsonValue> items = store->records<QJsonValue>(u"history"_s);
        if (items.size() != 200)
            state.SkipWithError("the list does not hold 200 items");
        benchmark::DoNotOptimize(items);
    }
}

// A full pull of 500 notes, every one of them changed since the previous pull.
void applySnapshot(benchmark::State &state)
{
    AccountDataStore store(folder().filePath(u"snapshot.sqlite"_s));
    const AccountContext owner = store.activate(u"guest"_s).value();
    QList<SyncSnapshot> snapshots;
    for (int round = 0; round < 2; ++round) {
        SyncSnapshot snapshot;
        snapshot.historyGeneration = 0;
        for (int index = 0; index < 500; ++index) {
            const QString id = u"note-%1"_s.arg(index);
            const QJsonObject note{{"id"_L1, id},
                                   {"text"_L1, historyItem(id, index).value("text"_L1)},
                                   {"title"_L1, u"round %1"_s.arg(round)}};
            snapshot.records.append({u"note"_s, id, makeSyncPayloadEncoder().encode(note),
                                     start.toString(Qt::ISODate), round + 1, std::nullopt});
        }
        snapshots.append(snapshot);
    }
    qint64 revision = 1;
    for (auto _ : state) {
        SyncSnapshot &snapshot = snapshots[revision % 2];
        snapshot.revision = ++revision;
        store.applySnapshot(snapshot, owner);
    }
    if (store.errorText() || store.liveRecords(u"note"_s).size() != 500)
        state.SkipWithError("the snapshot was not applied");
}

BENCHMARK(bareSqliteWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveHistoryItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listHistory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(applySnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's median time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            m_failed = m_failed || run.error_occurred;
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate &&
                run.aggregate_name == "median")
                m_milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    // Whether a run reported that it could not measure.
    bool failed() const { return m_failed; }

    void printRatios() const
    {
        const auto baseline = m_milliseconds.find("bareSqliteWrite");
        if (baseline == m_milliseconds.end() || baseline->second <= 0)
            return;
        std::printf("\nbaseline (open, BEGIN IMMEDIATE, one INSERT, COMMIT, close): %.3f ms\n",
                    baseline->second);
        const std::pair<const char *, const char *> figures[] = {
            {"saveHistoryItem", "save one history item (aim: within 1.5 x baseline)"},
            {"listHistory", "list 200 history items (aim: under 5 ms)"},
            {"applySnapshot", "apply a 500-record snapshot"},
        };
        for (const auto &[name, label] : figures) {
            const auto figure = m_milliseconds.find(name);
            if (figure != m_milliseconds.end())
                std::printf("%-55s %9.3f ms  %6.2f x baseline\n", label, figure->second,
                            figure->second / baseline->second);
        }
    }

private:
    std::map<std::string, double> m_milliseconds;
    bool m_failed = false;
};

} // namespace

int main(int argc, char **argv)
{
    SilentNotifyCenter notifications;
    NotifyCenter::install(&notifications);
    // The machine is shared and its disk flushes vary: repetitions of all benchmarks are
    // interleaved and compared by their medians. Flags given on the command line come later
    // and win.
    std::vector<char *> arguments{argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=9",
                              "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true"};
    for (std::string &flag : defaults)
        arguments.push_back(flag.data());
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    NotifyCenter::install(nullptr);
    return reporter.failed() ? 1 : 0;
}
