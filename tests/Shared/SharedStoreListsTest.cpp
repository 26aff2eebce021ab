/*
 * Checks the lists and single settings the store keeps: history, dictionary, snippets, relayed
 * signals, scratchpad, notes and a few preferences. Each test writes through the store, then
 * compares what the store reads back and, where it matters, the records beneath it, the raw
 * defaults or the notes posted. Records saved directly into the account data stand for what a sync
 * brings in, because they pass by the store's own checks. Posted notes are emptied by reading
 * them, so setup steps end with such a read.
 */
#include "Shared/StoreFixture.h"

#include "Vocabulary/DarwinBus.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());

// Result i was made i minutes after the start.
DictationResult result(const QString &id, int minute)
{
    return DictationResult(id, u"clean"_s, u"raw "_s + id, u"text "_s + id,
                           start.addSecs(minute * 60), DictationResult::Source::app);
}

// Reduces results to their ids, so that order and membership can be compared in one step.
QStringList ids(const QList<DictationResult> &results)
{
    QStringList list;
    for (const DictationResult &entry : results)
        list.append(entry.id);
    return list;
}

class SharedStoreLists : public StoreFixture
{
};

// A keeping handed to the store's thread: the caller goes on at once, the words are durable
// when the task ends, and the notes come from the caller's thread after the commit, so that no
// observer runs on the store's.
TEST_F(SharedStoreLists, KeptOnTheStoreThreadAndAnnouncedFromTheCallersThread)
{
    // Records the thread each observer call runs on, which the posted notes alone would not
    // reveal.
    QList<QThread *> announcedFrom;
    const auto observation = DarwinBus::observe(
        DarwinNote::contentChanged, [&] { announcedFrom.append(QThread::currentThread()); });

    // Hands over the draft, one history result and one local value together; all three are looked
    // up again once the task has ended.
    QCoro::Task<bool> keeping = store().keepTogetherOnStoreThread(
        u"the draft"_s, {result(u"a"_s, 1)}, {{u"recovery"_s, QByteArray("words")}});
    // Nothing can be announced yet, however fast the store's thread is: the notes come from this
    // thread, whose event loop has not run since the call.
    EXPECT_EQ(takePosted(), QStringList());
    EXPECT_EQ(runTask(std::move(keeping)), true);

    EXPECT_EQ(announcedFrom, QList<QThread *>{QThread::currentThread()});
    EXPECT_EQ(takePosted(), (QStringList{u"contentChanged"_s, u"state"_s}));
    EXPECT_EQ(store().scratchpad(), u"the draft"_s);
    EXPECT_EQ(ids(store().history()), QStringList{u"a"_s});
    EXPECT_EQ(store().accountData().localValue(u"recovery"_s, std::nullopt), QByteArray("words"));
}

TEST_F(SharedStoreLists, AppendedHistoryIsNewestFirstAndNamesItsPlatform)
{
    // Shares minute 2 with the next result, so only the id can order the two.
    DictationResult fromPhone = result(u"b"_s, 2);
    fromPhone.originPlatform = u"ios"_s;
    DictationResult unnamed = result(u"c"_s, 2);
    // An empty platform is kept as it is, while the result that was left as constructed reads back
    // as "mac".
    unnamed.originPlatform = QString();
    store().appendHistory(result(u"a"_s, 1));
    store().appendHistory(fromPhone);
    store().appendHistory(unnamed);

    const QList<DictationResult> history = store().history();
    // Equal dates fall back to the id, descending.
    ASSERT_EQ(ids(history), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    EXPECT_EQ(history[0].originPlatform, QString());
    EXPECT_EQ(history[1].originPlatform, u"ios"_s);
    EXPECT_EQ(history[2].originPlatform, u"mac"_s);
    EXPECT_EQ(takePosted(), QStringList(3, u"contentChanged"_s));
}

TEST_F(SharedStoreLists, EmptyHistoryIsOneClearingNotOneDeletionPerResult)
{
    for (int index = 0; index < 3; ++index)
        store().appendHistory(result(u"h%1"_s.arg(index), index));
    takePosted();

    store().setHistory({});

    EXPECT_TRUE(store().history().isEmpty());
    AccountDataStore &data = store().accountData();
    // Counts everything still waiting to be synced, so the three appended results must leave no
    // entries of their own beside the clearing.
    ASSERT_EQ(data.pendingCount(), 1);
    const std::optional<SyncMutation> change = data.nextMutation(data.currentContext());
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->clearHistory);
    EXPECT_EQ(change->kind, u"history"_s);
    EXPECT_EQ(change->id, u"all"_s);
    EXPECT_EQ(takePosted(), QStringList{u"contentChanged"_s});
}

TEST_F(SharedStoreLists, SetHistoryDeletesWhatIsGoneAndSavesOnlyTheFirst200)
{
    store().appendHistory(result(u"kept"_s, 0));
    // Missing from the list set below, so it must be deleted.
    store().appendHistory(result(u"dropped"_s, 1));

    // Newest first, as the history is shown; the last five lie past the limit.
    QList<DictationResult> list;
    // Makes n000 to n203, each a minute older than the one before. With "kept" inserted at
    // position 100 there are 205 entries, and the first 200 are n000 to n099, "kept" and n100 to
    // n198.
    for (int index = 0; index < 204; ++index)
        list.append(result(u"n%1"_s.arg(index, 3, 10, QChar(u'0')), 1000 - index));
    // Its date is older than that of all the others, so it survives only if the limit goes by
    // position in the list and not by date.
    list.insert(100, result(u"kept"_s, 0));
    store().setHistory(list);

    const QStringList stored = ids(store().history());
    EXPECT_EQ(stored.size(), 200);
    EXPECT_TRUE(stored.contains(u"kept"_s));
    EXPECT_FALSE(stored.contains(u"dropped"_s));
    EXPECT_TRUE(stored.contains(u"n198"_s));
    EXPECT_FALSE(stored.contains(u"n199"_s));
    EXPECT_EQ(stored.first(), u"n000"_s);
}

// Writes n in decimal into the last group, padded to twelve digits, so uuid(9) ends in
// 000000000009 and the stored ids can be spelled out in a test.
QUuid uuid(int n)
{
    return QUuid(u"00000000-0000-0000-0000-%1"_s.arg(n, 12, 10, QChar(u'0')));
}

TEST_F(SharedStoreLists, DictionaryIsReplacedWholeWithoutUnusableEntries)
{
    const DictionaryEntry second{uuid(2), u"Kelvanor"_s, QString()};
    const DictionaryEntry first{uuid(9), u"Talmora"_s, u"tall mora"_s};
    store().setDictionaryEntries({second, first});
    takePosted();

    // Of these four, the first is trimmed, the second is dropped because its id is already taken,
    // and the third because its word is blank. The earlier entry with id 2 is absent from the new
    // list and so is removed.
    store().setDictionaryEntries({
        {uuid(9), u"  Talmora "_s, u"tall mora"_s},
        {uuid(9), u"Duplicate id"_s, QString()},
        {uuid(3), u"   "_s, QString()},
        {uuid(4), u"Kubernetes"_s, u"cube"_s},
    });

    const QList<DictionaryEntry> expected{first, {uuid(4), u"Kubernetes"_s, u"cube"_s}};
    EXPECT_EQ(store().dictionaryEntries(), expected);
    const QStringList notes = takePosted();
    // One "state" note for the whole replacement, and as the last one, so whoever reads on it
    // finds the complete list.
    EXPECT_EQ(notes.count(u"state"_s), 1);
    EXPECT_EQ(notes.last(), u"state"_s);
    // Stored under the id's upper-case text; the dropped entry became a tombstone.
    AccountDataStore &data = store().accountData();
    // Id 2 is still listed as a tombstone, whereas id 3 is missing because the blank entry was
    // never saved.
    EXPECT_EQ(data.recordIDs(u"dictionary"_s),
              (QSet<QString>{u"00000000-0000-0000-0000-000000000002"_s,
                             u"00000000-0000-0000-0000-000000000009"_s,
                             u"00000000-0000-0000-0000-000000000004"_s}));

    // An unusable entry that arrived by sync stays hidden.
    data.saveRecord(DictionaryEntry{uuid(5), u" "_s, QString()}.toJson(), u"dictionary"_s,
                    u"00000000-0000-0000-0000-000000000005"_s, QDateTime::currentDateTimeUtc(),
                    std::nullopt, 7);
    // The blank entry did not pass through the setter, so it is the reading that has to filter it
    // out.
    EXPECT_EQ(store().dictionaryEntries(), expected);
}

TEST_F(SharedStoreLists, SnippetsAreReplacedWholeWithoutUnusableOnes)
{
    const TextSnippet address{uuid(1), u"my address"_s, u"1 Main Street"_s};
    // Runs of spaces in a cue shrink to one and its ends are trimmed. The second cue then equals
    // the first apart from case and is dropped, and the third goes because its text is blank.
    store().setSnippets({
        {uuid(1), u" my   address "_s, u"1 Main Street"_s},
        {uuid(2), u"My Address"_s, u"same cue"_s},
        {uuid(3), u"sign off"_s, u"  "_s},
    });

    EXPECT_EQ(store().snippets(), QList<TextSnippet>{address});
    EXPECT_EQ(takePosted().count(u"state"_s), 1);
}

TEST_F(SharedStoreLists, RelayedSignalsKeepTheNewest100UntilTaken)
{
    // Signals 0 to 100 are one more than fit, so number 0 falls out and the list runs from 1 to
    // 100.
    for (int index = 0; index < 101; ++index)
        store().appendRelayedSignal({u"Draft.outcome"_s, {{u"n"_s, QString::number(index)}}});

    const QList<RelayedSignal> waiting = store().relayedSignals();
    ASSERT_EQ(waiting.size(), 100);
    EXPECT_EQ(waiting.first().parameters.value(u"n"_s), u"1"_s);
    EXPECT_EQ(waiting.last().parameters.value(u"n"_s), u"100"_s);

    EXPECT_EQ(store().takeRelayedSignals(), waiting);
    EXPECT_TRUE(store().takeRelayedSignals().isEmpty());
    // Taking the signals removes the key altogether instead of leaving an empty list behind.
    EXPECT_EQ(defaults().value(u"telemetry.relayedSignals"_s), std::nullopt);

    // One entry that is no signal makes the whole list unreadable.
    store().appendRelayedSignal(waiting.first());
    // Unpacked without a check, which relies on the signal appended just above having written a
    // readable list.
    QJsonArray stored = SharedStore::jsonDecoder()
                            .decode(*defaults().data(u"telemetry.relayedSignals"_s))
                            ->toArray();
    ASSERT_EQ(stored.size(), 1);
    stored.append(7);
    defaults().setValue(u"telemetry.relayedSignals"_s,
                        SharedStore::jsonEncoder().encode(QJsonValue(stored)));
    EXPECT_TRUE(store().relayedSignals().isEmpty());
}

struct ScratchpadCase
{
    const char *name;
    qsizetype length;
    bool stored;
};

// Exactly 100,000 characters are stored and one more is refused as a whole, not cut short. Empty
// text is a valid value, so the scratchpad can be cleared.
constexpr ScratchpadCase kScratchpads[] = {
    {"atTheLimit", 100'000, true},
    {"overTheLimitIsIgnored", 100'001, false},
    {"empty", 0, true},
};

class ScratchpadLimit : public StoreFixture, public ::testing::WithParamInterface<ScratchpadCase>
{
};

TEST_P(ScratchpadLimit, StoresAndAnnouncesOnlyWithinTheLimit)
{
    // Gives a refused write something to leave in place; without it, ignoring the text and
    // clearing it would look alike.
    store().setScratchpad(u"before"_s);
    takePosted();

    const QString text(GetParam().length, u'x');
    store().setScratchpad(text);

    EXPECT_EQ(store().scratchpad(), GetParam().stored ? text : u"before"_s);
    // A refused text posts nothing, so observers do not read again for a change that never
    // happened.
    const QStringList expected =
        GetParam().stored ? QStringList{u"contentChanged"_s, u"state"_s} : QStringList();
    EXPECT_EQ(takePosted(), expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ScratchpadLimit, ::testing::ValuesIn(kScratchpads),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedStoreLists, ScratchpadReadsTheNewestRecordAndIsNeverAbsent)
{
    EXPECT_EQ(store().scratchpad(), QString());

    store().setScratchpad(u"mine"_s);
    // A sync brought a second scratchpad under another id, dated later.
    store().accountData().saveRecord(QJsonValue(u"synced"_s), u"scratchpad"_s, u"other"_s,
                                     QDateTime::currentDateTimeUtc().addDays(1), std::nullopt);
    // The later date decides, although the other record has a different id and was not written
    // through the store.
    EXPECT_EQ(store().scratchpad(), u"synced"_s);
}

TEST_F(SharedStoreLists, NotesAreSavedNewestFirstAndDeletedById)
{
    store().saveNote({u"n1"_s, u"first"_s, u"one"_s});
    // Saving through the store takes no date, and two saves in a row could get the same one.
    // Dating this record a day ahead fixes the order.
    store().accountData().saveRecord(SyncedNote{u"n2"_s, u"second"_s, u"two"_s}.toJson(), u"note"_s,
                                     u"n2"_s, QDateTime::currentDateTimeUtc().addDays(1),
                                     std::nullopt);
    const QList<SyncedNote> notes = store().notes();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].id, u"n2"_s);
    EXPECT_EQ(notes[1], (SyncedNote{u"n1"_s, u"first"_s, u"one"_s}));

    // The deletion has to take effect although the record is dated a day later than now.
    store().deleteNote(u"n2"_s);
    EXPECT_EQ(store().notes(), (QList<SyncedNote>{{u"n1"_s, u"first"_s, u"one"_s}}));
}

TEST_F(SharedStoreLists, KeyHapticsAreOnUntilSwitchedOff)
{
    EXPECT_TRUE(store().keyHaptics());
    store().setKeyHaptics(false);
    EXPECT_FALSE(store().keyHaptics());
    EXPECT_EQ(defaults().boolean(u"settings.keyHaptics"_s), false);
    // The number 0 in place of a boolean also counts as switched off.
    defaults().setValue(u"settings.keyHaptics"_s, qint64{0});
    EXPECT_FALSE(store().keyHaptics());
}

// One stored value and the minutes read back; an absent value means the setting is never written.
struct IdleCase
{
    const char *name;
    std::optional<qint64> stored;
    qint64 minutes;
};

// Zero and negative values give the default of 15, not the nearest allowed value of 1.
const IdleCase kIdleCases[] = {
    {"absent", std::nullopt, 15},
    {"zero", 0, 15},
    {"negative", -4, 15},
    {"one", 1, 1},
    {"hour", 60, 60},
};

class IdleTimeout : public StoreFixture, public ::testing::WithParamInterface<IdleCase>
{
};

TEST_P(IdleTimeout, ReadsAtLeastOneMinute)
{
    if (GetParam().stored)
        store().setIdleTimeoutMinutes(*GetParam().stored);
    // Only the value read back is compared, so the test does not fix whether writing or reading
    // corrects it.
    EXPECT_EQ(store().idleTimeoutMinutes(), GetParam().minutes);
}

INSTANTIATE_TEST_SUITE_P(Stored, IdleTimeout, ::testing::ValuesIn(kIdleCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
