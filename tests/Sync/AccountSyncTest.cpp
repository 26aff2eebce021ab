/*
 * Runs AccountSync against a scripted HTTP service on this machine and a real store in a temporary
 * folder, then compares the requests sent, the state of the store and the status text. A test
 * fills the store, scripts the replies, calls configure() and awaits a cycle with runOnce(); the
 * schedule tests use short timings and let the runs start by themselves. The store has to be
 * active for the account that configure() names, or sync stays off. Replies carry revisions, and
 * much of the checking follows how these pass from a pull to the next push and back into the
 * store.
 */
#include "Sync/AccountSync.h"

#include "Codec/JsonCodec.h"
#include "Store/AccountDataStore.h"
#include "Store/StoreTestSupport.h"
#include "fake/FakeNotifyCenter.h"
#include "support/LocalHttpService.h"
#include "support/RunTask.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using namespace talmora::test;

namespace {

const QString userID = u"user-1"_s;
const QString token = u"token-1"_s;
const QString createdAt = u"2026-03-01T09:00:00Z"_s;
const QString contentChanged = u"com.kelvanor.talmora.note.contentChanged"_s;
const QString syncPath = u"/v1/sync"_s;

// The tests start runs themselves unless they exercise the schedule.
constexpr AccountSync::Timing manualTiming{std::chrono::hours(1), std::chrono::hours(1)};
// The first duration is the wait between asking for a run and its start, the second the period of
// the timer. An hour for the period keeps the timer out of these tests.
constexpr AccountSync::Timing quickTiming{50ms, std::chrono::hours(1)};

// The payload travels as a string of encoded JSON inside the record, built from the same fields as
// saveNote() stores, so a test can compare the two as text.
QString notePayload(const QString &id, const QString &text)
{
    return QString::fromUtf8(json::encode(SyncedNote{id, u"title"_s, text}.toJson()));
}

// The mutation id is given when the record stands for a change this device pushed and now gets
// back from the service.
SyncRecord noteRecord(const QString &id, const QString &text, qint64 revision,
                      std::optional<QString> mutationId = std::nullopt)
{
    return {u"note"_s, id, notePayload(id, text), createdAt, revision, std::move(mutationId)};
}

// A cursor announces a further page and its absence ends the pull. With `incremental` false the
// page belongs to the whole set, not to the changes since a revision.
ScriptedReply page(qint64 revision, QList<SyncRecord> records = {},
                   std::optional<QString> cursor = std::nullopt, bool incremental = false)
{
    SyncSnapshot snapshot;
    snapshot.revision = revision;
    snapshot.records = std::move(records);
    snapshot.cursor = std::move(cursor);
    snapshot.incremental = incremental;
    return ScriptedReply::json(200, snapshot.toJson());
}

// What the service holds after a change of this device: nothing new to pull.
ScriptedReply unchangedSince(qint64 revision)
{
    return page(revision, {}, std::nullopt, true);
}

// Both fields are required: a receipt without the history generation fails to decode, which
// UnreadableReceiptFailsTheRunAndKeepsTheChange relies on.
ScriptedReply receipt(qint64 revision)
{
    return ScriptedReply::json(200, {{"revision"_L1, revision}, {"historyGeneration"_L1, 0}});
}

// A pull as "GET" and its raw query, a push as "POST" and the id of its change.
QStringList describe(const QList<RecordedRequest> &requests)
{
    // A pull after revision 7 reads "GET since=7", a first pull plain "GET", and a push of note a
    // "POST a".
    QStringList lines;
    for (const RecordedRequest &request : requests) {
        QString line = QString::fromLatin1(request.method);
        if (request.method == "POST")
            line += u' ' + request.json().value("id"_L1).toString();
        else if (!request.query.isEmpty())
            line += u' ' + request.query;
        lines.append(line);
    }
    return lines;
}

// pending(2, "x") gives "2 pending · x". The count is that of the changes still queued, and it is
// shown even when it is 0.
QString pending(int count, const QString &text)
{
    return QString::number(count) + u" pending · "_s + text;
}

class AccountSyncTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NotifyCenter::install(&m_notes);
        ASSERT_TRUE(m_service.isListening());
        // The key is made of the service address and the user, the same pair that configure()
        // passes, so the store and the configuration agree on the account.
        m_owner = m_store.activate(AccountDataStore::accountKey(m_service.url(), userID)).value();
        makeSync(manualTiming);
    }
    // The sync object is destroyed while the notification fake is still installed.
    void TearDown() override
    {
        m_sync.reset();
        NotifyCenter::install(nullptr);
    }

    // Replaces the sync object, so a test with its own timing calls this before it configures or
    // connects to signals; both would be lost with the old object.
    void makeSync(AccountSync::Timing timing)
    {
        m_sync = std::make_unique<AccountSync>(m_store, m_session, timing);
    }
    // Configuring also asks for a run. Under the manual timing that run is an hour away, which
    // leaves runOnce() in control.
    void configure() { m_sync->configure(m_service.url(), token, userID); }
    // One run for the configuration in force, awaited.
    void runOnce()
    {
        // A failed ASSERT returns from this helper alone; the test carries on with its own checks.
        ASSERT_TRUE(m_sync->config());
        ASSERT_TRUE(runTask(m_sync->runCycle(*m_sync->config())));
    }
    // Saving stores the note and also queues it as a change to push, which is why pendingCount()
    // rises with it.
    void saveNote(const QString &id, const QString &text)
    {
        m_store.saveRecord(SyncedNote{id, u"title"_s, text}.toJson(), u"note"_s, id,
                           QDateTime::currentDateTimeUtc(), std::nullopt);
    }
    // Applies a snapshot without records just to set the revision. Afterwards a pull asks with
    // "since=3", say, where a store at revision 0 sends no query. The tests call it before they
    // save notes.
    void setRevision(qint64 revision)
    {
        SyncSnapshot snapshot;
        snapshot.revision = revision;
        m_store.applySnapshot(snapshot, m_owner);
        ASSERT_EQ(m_store.syncRevision(), revision);
    }
    QStringList requests() const { return describe(m_service.requests()); }
    // Sorted, so that the tests do not depend on the order in which the store returns its records.
    QStringList liveNotes()
    {
        QStringList ids;
        for (const SyncRecord &record : m_store.liveRecords(u"note"_s))
            ids.append(record.id);
        ids.sort();
        return ids;
    }

    // Declaration order matters: the store's file lies in the folder, and the sync object uses the
    // store and the network manager. Destruction runs backwards, so users go before what they use.
    QTemporaryDir m_dir;
    FakeNotifyCenter m_notes;
    AccountDataStore m_store{m_dir.filePath(u"account-data.sqlite"_s)};
    LocalHttpService m_service;
    QNetworkAccessManager m_session;
    AccountContext m_owner;
    std::unique_ptr<AccountSync> m_sync;
};

// Follows the revision through a whole run. The pull gives 5, so a is pushed expecting 5 and its
// receipt says 6; b is pushed expecting 6 and gets 7; the closing pull asks since 7. Saving b and
// then deleting it leaves a single push for b, the deletion.
TEST_F(AccountSyncTest, QueuedChangesGoOutOneByOneThenThePullTakesTheServersRevision)
{
    saveNote(u"a"_s, u"one"_s);
    saveNote(u"b"_s, u"two"_s);
    m_store.deleteRecord(u"note"_s, u"b"_s, std::nullopt);
    m_service.script("GET", syncPath, {page(5), unchangedSince(7)});
    m_service.script("POST", syncPath, {receipt(6), receipt(7)});
    configure();
    // Lets work already waiting on the event loop finish before the version is read, so the count
    // at the end covers the run alone.
    QCoreApplication::processEvents();
    const int versionBefore = m_sync->changeVersion();

    runOnce();

    EXPECT_EQ(requests(), (QStringList{u"GET"_s, u"POST a"_s, u"POST b"_s, u"GET since=7"_s}))
        << "a first sync of revision 0 asks without a query";
    const QList<RecordedRequest> &sent = m_service.requests();
    for (const RecordedRequest &request : sent) {
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer token-1"));
        EXPECT_FALSE(request.header("X-Talmora-Source")) << "sync carries no client source";
        // The header is optional: a push must have it and a pull must not.
        EXPECT_EQ(request.header("Content-Type").has_value(), request.method == "POST");
    }
    EXPECT_EQ(sent[1].header("Content-Type"), QByteArray("application/json"));

    const QJsonObject first = sent[1].json();
    // QJsonObject returns its keys sorted, so this list has to stay in alphabetical order.
    EXPECT_EQ(first.keys(), (QStringList{u"baseRevision"_s, u"clearHistory"_s, u"createdAt"_s,
                                         u"expectedRevision"_s, u"historyGeneration"_s, u"id"_s,
                                         u"kind"_s, u"mutationId"_s, u"payload"_s}));
    EXPECT_EQ(first.value("expectedRevision"_L1).toInteger(), 5);
    EXPECT_EQ(first.value("payload"_L1).toString(), notePayload(u"a"_s, u"one"_s));
    const QJsonObject second = sent[2].json();
    EXPECT_EQ(second.value("expectedRevision"_L1).toInteger(), 6);
    // A missing key would read as undefined, not null; the two checks together tell an explicit
    // null from an omitted field.
    EXPECT_TRUE(second.contains("payload"_L1));
    EXPECT_TRUE(second.value("payload"_L1).isNull()) << "a deletion sends null";

    EXPECT_EQ(m_store.syncRevision(), 7);
    EXPECT_EQ(m_store.pendingCount(), 0);
    EXPECT_EQ(liveNotes(), QStringList{u"a"_s});
    // The note keeps the revision of its own receipt, 6, while the store as a whole has moved on
    // to 7.
    EXPECT_EQ(m_store.liveRecords(u"note"_s).value(0).revision, 6);
    EXPECT_EQ(m_sync->message(), AccountSync::syncedText);
    EXPECT_TRUE(m_sync->hasSynced());
    EXPECT_FALSE(m_sync->isSyncing());
    EXPECT_EQ(m_sync->changeVersion(), versionBefore + 2) << "the first pull's note and the end";
}

struct StatusCase
{
    // Used as the suffix of the generated test's name, so it must be unique within the table and
    // made of characters gtest accepts there.
    const char *name;
    int status;
    QLatin1StringView text;
};

// 401 and 403 share one text, and a status without a meaning of its own, such as 418, is treated
// like a server error. 409, 410, 413 and 422 lead to other behaviour and have their own tests.
constexpr StatusCase kPullStatusCases[] = {
    {"unauthorized", 401, AccountSync::signInAgainText},
    {"forbidden", 403, AccountSync::signInAgainText},
    {"notFound", 404, AccountSync::notAvailableText},
    {"serverError", 500, AccountSync::offlineText},
    {"unexpectedStatus", 418, AccountSync::offlineText},
};

class PullStatus : public AccountSyncTest, public testing::WithParamInterface<StatusCase>
{
};

// A failed pull ends the run before any push, so the queued note is neither sent nor dropped and
// the text counts it.
TEST_P(PullStatus, FailedPullShowsThePendingTextAndKeepsTheQueue)
{
    const StatusCase &row = GetParam();
    saveNote(u"a"_s, u"one"_s);
    m_service.script("GET", syncPath, ScriptedReply::text(row.status, "{}"));
    configure();

    runOnce();

    EXPECT_EQ(requests(), QStringList{u"GET"_s});
    EXPECT_EQ(m_sync->message(), pending(1, row.text));
    EXPECT_EQ(m_store.pendingCount(), 1);
    EXPECT_FALSE(m_sync->hasSynced());
    EXPECT_FALSE(m_sync->isSyncing());
}

INSTANTIATE_TEST_SUITE_P(AccountSync, PullStatus, testing::ValuesIn(kPullStatusCases),
                         [](const auto &info) { return info.param.name; });

// The first run stops at the 503. The second pulls since 5, the revision kept from the first, and
// sends the same change again. Two scripted pull replies serve three pulls, the last one answering
// both the second and the third.
TEST_F(AccountSyncTest, FailedPushKeepsTheChangeAndTheNextRunSendsItAgain)
{
    saveNote(u"a"_s, u"one"_s);
    m_service.script("GET", syncPath, {page(5), unchangedSince(6)});
    m_service.script("POST", syncPath, {ScriptedReply::text(503, {}), receipt(6)});
    configure();

    runOnce();
    EXPECT_EQ(m_sync->message(), pending(1, AccountSync::offlineText));
    EXPECT_EQ(m_store.pendingCount(), 1);

    runOnce();
    EXPECT_EQ(requests(), (QStringList{u"GET"_s, u"POST a"_s, u"GET since=5"_s, u"POST a"_s,
                                       u"GET since=6"_s}));
    // The change keeps its mutation id across runs, which lets the service recognise a repeat if
    // the first attempt was stored but its reply got lost.
    const QList<RecordedRequest> &sent = m_service.requests();
    EXPECT_EQ(sent[1].json().value("mutationId"_L1), sent[3].json().value("mutationId"_L1))
        << "the service may see one change twice";
    EXPECT_EQ(m_sync->message(), AccountSync::syncedText);
}

// The reply has status 200 and a revision but lacks the history generation. It must not count as
// accepted: the change stays queued, the revision stays at the pulled 5 and no closing pull is
// sent.
TEST_F(AccountSyncTest, UnreadableReceiptFailsTheRunAndKeepsTheChange)
{
    saveNote(u"a"_s, u"one"_s);
    m_service.script("GET", syncPath, page(5));
    m_service.script("POST", syncPath, ScriptedReply::json(200, {{"revision"_L1, 6}}));
    configure();

    runOnce();

    EXPECT_EQ(requests(), (QStringList{u"GET"_s, u"POST a"_s}));
    EXPECT_EQ(m_sync->message(), pending(1, message(AccountSync::DecodingError{})));
    EXPECT_EQ(m_store.pendingCount(), 1);
    EXPECT_EQ(m_store.syncRevision(), 5);
}

TEST_F(AccountSyncTest, UnreachableServiceShowsTheTransportText)
{
    // Listening lets the system pick a free port; closing again leaves an address where nothing
    // answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl url(u"http://127.0.0.1:%1/"_s.arg(closed.serverPort()));
    closed.close();
    // The account key contains the service address, so the store must be activated again for the
    // new one before sync is configured with it.
    m_owner = m_store.activate(AccountDataStore::accountKey(url, userID)).value();
    saveNote(u"a"_s, u"one"_s);
    m_sync->configure(url, token, userID);

    runOnce();

    // The wording after the prefix comes from the network stack and can vary, so only its presence
    // is checked.
    const QString prefix = pending(1, {});
    EXPECT_TRUE(m_sync->message().startsWith(prefix)) << m_sync->message().toStdString();
    EXPECT_GT(m_sync->message().size(), prefix.size()) << "the network stack's own words";
    EXPECT_EQ(m_store.pendingCount(), 1);
}

struct ConflictCase
{
    // The number of 409 replies before the page that succeeds, and whether the run gets as far as
    // that page.
    const char *name;
    int conflicts;
    bool synced;
};

constexpr ConflictCase kConflictCases[] = {
    {"fourConflictsThenSuccess", 4, true},
    {"fiveConflicts", 5, false},
};

class PullConflicts : public AccountSyncTest, public testing::WithParamInterface<ConflictCase>
{
};

// A run makes one attempt and four retries, so both cases send five pulls. After four conflicts
// the fifth pull gets the page and succeeds; after five the run gives up with the busy text and
// the page is never asked for. Starting at revision 3 shows the change from a "since" query to
// bare pulls.
TEST_P(PullConflicts, ConflictsAreRetriedWithFullPullsFourTimes)
{
    const ConflictCase &row = GetParam();
    setRevision(3);
    QList<ScriptedReply> replies(row.conflicts, ScriptedReply::text(409, {}));
    replies.append(page(3));
    m_service.script("GET", syncPath, replies);
    configure();

    runOnce();

    EXPECT_EQ(requests(), (QStringList{u"GET since=3"_s, u"GET"_s, u"GET"_s, u"GET"_s, u"GET"_s}))
        << "retries pull the whole set";
    EXPECT_EQ(m_sync->message(),
              row.synced ? QString(AccountSync::syncedText) : pending(0, AccountSync::busyText));
    EXPECT_EQ(m_sync->hasSynced(), row.synced);
}

INSTANTIATE_TEST_SUITE_P(AccountSync, PullConflicts, testing::ValuesIn(kConflictCases),
                         [](const auto &info) { return info.param.name; });

// The incremental pull succeeds, the push meets a conflict, and the run then fetches the whole set
// before it pushes again. Its closing pull is a whole one too, where a run without a conflict
// would ask since 4.
TEST_F(AccountSyncTest, ConflictOnAPushPullsTheWholeSetAndPushesAgain)
{
    setRevision(3);
    saveNote(u"a"_s, u"one"_s);
    // Taking the next mutation reveals its id but also marks it as in flight. Clearing that mark
    // puts it back for the run, and the last page can then return the note under the same id.
    const QString mutationId = m_store.nextMutation(m_owner)->mutationId;
    m_store.clearInFlight(m_owner);
    m_service.script(
        "GET", syncPath,
        {unchangedSince(3), page(3), page(4, {noteRecord(u"a"_s, u"one"_s, 4, mutationId)})});
    m_service.script("POST", syncPath, {ScriptedReply::text(409, {}), receipt(4)});
    configure();

    runOnce();

    EXPECT_EQ(requests(),
              (QStringList{u"GET since=3"_s, u"POST a"_s, u"GET"_s, u"POST a"_s, u"GET"_s}));
    EXPECT_EQ(m_sync->message(), AccountSync::syncedText);
    EXPECT_EQ(m_store.pendingCount(), 0);
    EXPECT_EQ(m_store.syncRevision(), 4);
}

struct RefusalCase
{
    const char *name;
    int firstStatus;
    int secondStatus;
    const char *message;
    QList<SyncRejection>::size_type rejections;
};

// 413 and 422 count alike as refusals. The texts are spelled out in full because the wording
// changes between one item and several.
const RefusalCase kRefusalCases[] = {
    {"refused422ThenAccepted", 422, 200,
     "synced, except 1 item the server rejected. that text stays on this device; shorten or "
     "remove it, then save again.",
     1},
    {"refused413ThenAccepted", 413, 200,
     "synced, except 1 item the server rejected. that text stays on this device; shorten or "
     "remove it, then save again.",
     1},
    {"bothRefused", 422, 413,
     "synced, except 2 items the server rejected. that text stays on this device; shorten or "
     "remove it, then save again.",
     2},
};

class PushRefusals : public AccountSyncTest, public testing::WithParamInterface<RefusalCase>
{
};

// A refusal does not stop the run as a failure would: the change leaves the queue, is recorded as
// a rejection, and the next one is pushed. The closing pull depends on an accepted change, so it
// is missing when both are refused.
TEST_P(PushRefusals, RefusedChangeIsKeptAsARejectionAndTheNextOneGoesOn)
{
    const RefusalCase &row = GetParam();
    saveNote(u"a"_s, u"one"_s);
    saveNote(u"b"_s, u"two"_s);
    // An accepted push gets revision 6, one above the pulled 5, since the refused change before it
    // used none up.
    const auto reply = [](int status) {
        return status == 200 ? receipt(6) : ScriptedReply::text(status, {});
    };
    m_service.script("GET", syncPath, {page(5), unchangedSince(6)});
    m_service.script("POST", syncPath, {reply(row.firstStatus), reply(row.secondStatus)});
    configure();

    runOnce();

    QStringList expected{u"GET"_s, u"POST a"_s, u"POST b"_s};
    if (row.secondStatus == 200)
        expected.append(u"GET since=6"_s);
    EXPECT_EQ(requests(), expected) << "a pull follows only an accepted change";
    EXPECT_EQ(m_sync->message(), QString::fromUtf8(row.message));
    EXPECT_TRUE(m_sync->hasSynced());
    EXPECT_EQ(m_store.pendingCount(), 0);
    const QList<SyncRejection> rejections = m_store.rejections();
    ASSERT_EQ(rejections.size(), row.rejections);
    EXPECT_EQ(rejections[0].id, u"a"_s);
    EXPECT_EQ(rejections[0].message, AccountSync::storageLimitText);
    EXPECT_EQ(liveNotes(), (QStringList{u"a"_s, u"b"_s})) << "refused text stays on the device";
}

INSTANTIATE_TEST_SUITE_P(AccountSync, PushRefusals, testing::ValuesIn(kRefusalCases),
                         [](const auto &info) { return info.param.name; });

// The value of the one query item "cursor", read as a strict server reads it: only unreserved
// characters and percent escapes, "+" being no space; none when the query is anything else.
std::optional<QString> receivedCursor(const QString &query)
{
    static const QRegularExpression form(u"^cursor=((?:[A-Za-z0-9._~-]|%[0-9A-F]{2})*)$"_s);
    const QRegularExpressionMatch match = form.match(query);
    if (!match.hasMatch())
        return std::nullopt;
    // The escapes are decoded to bytes first and the bytes then read as UTF-8, so "%C3%A9" becomes
    // one é and not two characters.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(1).toLatin1()));
}

// The three pages share revision 4, and the first two name the cursor for the next request. The
// first request has no query, and the notes of all three pages end up in the store together.
TEST_F(AccountSyncTest, PagesAreFollowedByTheirCursorsAndJoined)
{
    // Each of these characters can go wrong in a query: a bare "+" may be read as a space, "&" and
    // "#" end the value, and "%41" turns into "A" unless its percent sign is escaped.
    const QString awkwardCursor = u"c+2&=/ %41#é"_s;
    m_service.script("GET", syncPath,
                     {page(4, {noteRecord(u"x"_s, u"1"_s, 2)}, u"c1"_s),
                      page(4, {noteRecord(u"y"_s, u"2"_s, 3)}, awkwardCursor),
                      page(4, {noteRecord(u"z"_s, u"3"_s, 4)})});
    configure();

    runOnce();

    const QList<RecordedRequest> &sent = m_service.requests();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[0].query.isEmpty());
    EXPECT_EQ(receivedCursor(sent[1].query), u"c1"_s);
    EXPECT_EQ(receivedCursor(sent[2].query), awkwardCursor) << sent[2].query.toStdString();
    EXPECT_EQ(liveNotes(), (QStringList{u"x"_s, u"y"_s, u"z"_s}));
    EXPECT_EQ(m_store.syncRevision(), 4);
    EXPECT_EQ(m_sync->message(), AccountSync::syncedText);
}

// A revision that changes from 4 to 5 between pages means that the set changed during the pull.
// Both pages are dropped and the run starts over without a cursor; the 500 then ends it, so the
// store must still be empty and at revision 0.
TEST_F(AccountSyncTest, PagesOfDifferentRevisionsAreAConflictAndApplyNothing)
{
    m_service.script("GET", syncPath,
                     {page(4, {noteRecord(u"x"_s, u"1"_s, 2)}, u"c1"_s),
                      page(5, {noteRecord(u"y"_s, u"2"_s, 5)}), ScriptedReply::text(500, {})});
    configure();

    runOnce();

    EXPECT_EQ(requests(), (QStringList{u"GET"_s, u"GET cursor=c1"_s, u"GET"_s}));
    EXPECT_EQ(m_sync->message(), pending(0, AccountSync::offlineText));
    EXPECT_TRUE(liveNotes().isEmpty());
    EXPECT_EQ(m_store.syncRevision(), 0);
}

TEST_F(AccountSyncTest, OlderStoreErrorTextDoesNotFailACleanRun)
{
    // The text alone is as long as the limit, so the JSON around it takes the payload over and the
    // store refuses the note.
    m_store.saveRecord(QJsonObject{{"text"_L1, QString(AccountDataStore::maxPayloadBytes, u'x')}},
                       u"note"_s, u"big"_s, QDateTime::currentDateTimeUtc(), std::nullopt);
    ASSERT_EQ(m_store.errorText(), QString(AccountDataStore::tooLargeText));
    m_service.script("GET", syncPath, page(0));
    configure();

    // The error text dates from before the run. The run has to judge by failures that occur while
    // it works, not by a text that already stands.
    runOnce();

    EXPECT_EQ(m_sync->message(), AccountSync::syncedText);
    EXPECT_EQ(m_store.errorText(), QString(AccountDataStore::tooLargeText))
        << "the text stays for the views that show it";
}

// The counterpart to the test above: the store fails again during the run with the very text
// already showing, so comparing the text before and after would miss it.
TEST_F(AccountSyncTest, StoreFailureDuringTheRunFailsItEvenWithTheSameTextStanding)
{
    saveNote(u"a"_s, u"one"_s);
    // Another process leaves an unreadable record; the raised version makes every load read it.
    RawDatabase(m_store.path())
        .execute("UPDATE account_record SET value = 'not json';"
                 "UPDATE storage SET version = version + 1 WHERE key LIKE 'account:%'");
    // This save meets the unreadable record and fails, which puts the failure text in place before
    // the run begins.
    saveNote(u"b"_s, u"two"_s);
    ASSERT_EQ(m_store.errorText(), QString(AccountDataStore::saveFailedText));
    m_service.script("GET", syncPath, page(5));
    configure();
    ASSERT_TRUE(m_sync->config()) << "the owner is still readable";

    runOnce();

    EXPECT_EQ(requests(), QStringList{u"GET"_s}) << "nothing is pushed from a failing store";
    // The count reads 0 although note a was queued, since the store cannot read its records any
    // more.
    EXPECT_EQ(m_sync->message(), pending(0, AccountDataStore::saveFailedText));
}

struct DeletionCase
{
    const char *name;
    bool ownerSignsOut;
    const char *message;
};

// The final text depends on what the callback did. With the configuration still in force the
// deletion is reported; once the owner has signed out, the signed-out text stands and the run must
// not overwrite it.
constexpr DeletionCase kDeletionCases[] = {
    {"ownerKeepsConfiguration", false, "0 pending · this account was deleted."},
    {"ownerSignsOut", true, "saved on this device"},
};

class AccountDeleted : public AccountSyncTest, public testing::WithParamInterface<DeletionCase>
{
};

// Fixes the order after a 410: the local data goes first, then the callback runs while the text
// still says syncing, and the result is shown last.
TEST_P(AccountDeleted, DeletesLocalDataAndTellsTheOwnerBeforeTheText)
{
    const DeletionCase &row = GetParam();
    saveNote(u"a"_s, u"one"_s);
    m_service.script("GET", syncPath, ScriptedReply::text(410, {}));
    configure();
    // Stays empty until the callback runs, which tells "never called" from "called and saw no
    // notes".
    std::optional<QStringList> notesSeen;
    QString messageSeen;
    m_sync->setOnAccountDeleted([&] {
        notesSeen = liveNotes();
        messageSeen = m_sync->message();
        if (row.ownerSignsOut)
            m_sync->configure(std::nullopt, std::nullopt, std::nullopt);
    });

    runOnce();

    ASSERT_TRUE(notesSeen) << "the callback ran";
    EXPECT_TRUE(notesSeen->isEmpty()) << "the data was gone before the callback";
    EXPECT_EQ(messageSeen, AccountSync::syncingText());
    EXPECT_EQ(m_store.pendingCount(), 0);
    EXPECT_EQ(m_sync->message(), QString::fromUtf8(row.message));
    EXPECT_FALSE(m_sync->isSyncing());
}

INSTANTIATE_TEST_SUITE_P(AccountSync, AccountDeleted, testing::ValuesIn(kDeletionCases),
                         [](const auto &info) { return info.param.name; });

// A probe leaves out "since" even at revision 3, pushes nothing and shows no text. After a 500 the
// queued note is still there; after a 410 the local data is deleted and the owner told, as in a
// full run.
TEST_F(AccountSyncTest, ProbeSendsABarePullAndOnlyADeletionHasEffects)
{
    setRevision(3);
    saveNote(u"a"_s, u"one"_s);
    configure();
    m_service.script("GET", syncPath, ScriptedReply::text(500, {}));
    ASSERT_TRUE(runTask(m_sync->probe()));
    EXPECT_EQ(m_sync->message(), AccountSync::savedOnDeviceText);
    EXPECT_EQ(m_store.pendingCount(), 1);

    bool deleted = false;
    m_sync->setOnAccountDeleted([&] { deleted = true; });
    m_service.script("GET", syncPath, ScriptedReply::text(410, {}));
    ASSERT_TRUE(runTask(m_sync->probe()));

    EXPECT_EQ(requests(), (QStringList{u"GET"_s, u"GET"_s})) << "never a query";
    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_store.pendingCount(), 0);
    EXPECT_EQ(m_sync->message(), AccountSync::savedOnDeviceText);
}

// Signs out at the moment the service receives the pull, so the reply arrives when no account is
// configured. Its note x and its revision 5 must both be dropped, and the queued note a must stay
// unsent.
TEST_F(AccountSyncTest, ReplyAfterSignOutChangesNeitherStoreNorText)
{
    saveNote(u"a"_s, u"one"_s);
    m_service.script("GET", syncPath, page(5, {noteRecord(u"x"_s, u"1"_s, 5)}));
    configure();
    QObject::connect(&m_service, &LocalHttpService::requestReceived, m_sync.get(),
                     [this] { m_sync->configure(std::nullopt, std::nullopt, std::nullopt); });

    runOnce();

    EXPECT_EQ(requests(), QStringList{u"GET"_s});
    EXPECT_EQ(liveNotes(), QStringList{u"a"_s});
    EXPECT_EQ(m_store.syncRevision(), 0);
    EXPECT_EQ(m_store.pendingCount(), 1);
    EXPECT_EQ(m_sync->message(), AccountSync::savedOnDeviceText);
    EXPECT_FALSE(m_sync->isSyncing());
}

// The 410 belongs to the account that was configured when the pull was sent. By the time it
// arrives another account is in force, so it must neither delete data nor call the owner.
TEST_F(AccountSyncTest, LateDeletionAfterAnAccountSwitchTouchesNeitherAccount)
{
    saveNote(u"a"_s, u"one"_s);
    m_service.script("GET", syncPath, ScriptedReply::text(410, {}));
    configure();
    bool ownerTold = false;
    m_sync->setOnAccountDeleted([&] { ownerTold = true; });
    // While the pull is on its way the user signs out and into another account.
    const QString nextAccount = AccountDataStore::accountKey(m_service.url(), u"user-2"_s);
    QObject::connect(&m_service, &LocalHttpService::requestReceived, m_sync.get(), [&] {
        // The order counts: the store has to be on the next account before configure() names it,
        // because a configuration for an account the store is not on is refused.
        m_sync->configure(std::nullopt, std::nullopt, std::nullopt);
        ASSERT_TRUE(m_store.activate(nextAccount));
        m_sync->configure(m_service.url(), token, u"user-2"_s);
    });

    ASSERT_TRUE(runTask(m_sync->runCycle(*m_sync->config())));

    EXPECT_FALSE(ownerTold);
    ASSERT_TRUE(m_sync->config());
    EXPECT_EQ(m_sync->config()->expectedAccount, nextAccount);
    EXPECT_NE(m_sync->message(), pending(0, AccountSync::accountDeletedText));
    // The store shows the active account's records, so the previous account is activated again to
    // check that its note and its queue survived.
    ASSERT_TRUE(m_store.activate(AccountDataStore::accountKey(m_service.url(), userID)));
    EXPECT_EQ(liveNotes(), QStringList{u"a"_s}) << "the previous account keeps its data";
    EXPECT_EQ(m_store.pendingCount(), 1);
}

// The configuration still names the first account while the shared file has moved to another. Such
// a run must end without a request and go back to its idle text, not stay on "syncing".
TEST_F(AccountSyncTest, RunAfterAnotherProcessSwitchedTheStoreStopsClaimingToSync)
{
    m_service.script("GET", syncPath, page(5));
    configure();
    runOnce();
    ASSERT_EQ(m_sync->message(), AccountSync::syncedText);

    // Another process of the installation moves the shared store to another account.
    AccountDataStore otherProcess(m_dir.filePath(u"account-data.sqlite"_s));
    ASSERT_TRUE(otherProcess.activate(AccountDataStore::accountKey(m_service.url(), u"user-2"_s)));
    // Created after the first run, so it counts just the two that follow: two changes of text for
    // each makes four.
    QSignalSpy messages(m_sync.get(), &AccountSync::messageChanged);

    runOnce();
    runOnce();

    EXPECT_EQ(m_service.requests().size(), 1);
    EXPECT_EQ(m_sync->message(), AccountSync::syncedText);
    EXPECT_FALSE(m_sync->isSyncing());
    EXPECT_EQ(messages.count(), 4) << "each run shows syncing, then its idle text again";
}

struct RefusedConfigurationCase
{
    const char *name;
    bool url;
    // A null pointer means that no value is passed, an empty literal that an empty string is. Both
    // are refused as a token.
    const char16_t *token;
    const char16_t *account;
    bool storeError;
    QLatin1StringView message;
};

// The last row would be refused for its account as well; it shows that a standing store error
// takes precedence over the text for that.
constexpr RefusedConfigurationCase kRefusedConfigurations[] = {
    {"signedOut", false, nullptr, nullptr, false, AccountSync::savedOnDeviceText},
    {"storeOnAnotherAccount", true, u"token-1", u"user-2", false, AccountSync::unavailableText},
    {"emptyToken", true, u"", u"user-1", false, AccountSync::unavailableText},
    {"missingToken", true, nullptr, u"user-1", false, AccountSync::unavailableText},
    {"storeErrorTextFirst", true, u"token-1", u"user-2", true, AccountDataStore::tooLargeText},
};

class RefusedConfiguration : public AccountSyncTest,
                             public testing::WithParamInterface<RefusedConfigurationCase>
{
};

// A refused configuration still raises the version once, so views refresh, but it leaves config()
// empty. Asking for a run then has no effect.
TEST_P(RefusedConfiguration, LeavesSyncOffWithItsText)
{
    const RefusedConfigurationCase &row = GetParam();
    if (row.storeError)
        m_store.saveRecord(
            QJsonObject{{"text"_L1, QString(AccountDataStore::maxPayloadBytes, u'x')}}, u"note"_s,
            u"big"_s, QDateTime::currentDateTimeUtc(), std::nullopt);
    const auto text = [](const char16_t *value) {
        return value ? std::optional(QString::fromUtf16(value)) : std::nullopt;
    };
    const int versionBefore = m_sync->changeVersion();

    m_sync->configure(row.url ? std::optional(m_service.url()) : std::nullopt, text(row.token),
                      text(row.account));
    m_sync->syncNow();

    EXPECT_FALSE(m_sync->config());
    EXPECT_EQ(m_sync->message(), QString(row.message));
    EXPECT_EQ(m_sync->changeVersion(), versionBefore + 1);
    QTest::qWait(50);
    EXPECT_TRUE(m_service.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(AccountSync, RefusedConfiguration,
                         testing::ValuesIn(kRefusedConfigurations),
                         [](const auto &info) { return info.param.name; });

// The schedule: runs started by syncNow, configure, the content-change note and the timer.
class SyncScheduleTest : public AccountSyncTest
{
protected:
    bool waitForMessage(QLatin1StringView text)
    {
        // The wait keeps the event loop running, which the service and the scheduled runs need to
        // make progress.
        return QTest::qWaitFor([&] { return m_sync->message() == text; }, 5000);
    }
    bool waitForRequests(qsizetype count)
    {
        // More requests than asked for also satisfy this, so tests that need an exact number
        // compare requests() afterwards.
        return QTest::qWaitFor([&] { return m_service.requests().size() >= count; }, 5000);
    }
};

// configure() and the ten calls ask eleven times within the 50 ms wait, and all of them share one
// run. The 300 ms at the end are six times that wait, enough for a second run to show up.
TEST_F(SyncScheduleTest, TenRequestsAtOnceGiveOneRun)
{
    makeSync(quickTiming);
    m_service.script("GET", syncPath, page(0));
    configure();
    for (int i = 0; i < 10; ++i)
        m_sync->syncNow();

    ASSERT_TRUE(waitForMessage(AccountSync::syncedText));
    QTest::qWait(300);
    EXPECT_EQ(requests(), QStringList{u"GET"_s});
}

// The queue is looked at again after every push, so a note saved meanwhile goes out before the
// closing pull: a gets revision 6, b gets 7, and the pull asks since 7.
TEST_F(SyncScheduleTest, ChangeSavedDuringThePushIsPushedByTheSameRun)
{
    makeSync(quickTiming);
    saveNote(u"a"_s, u"one"_s);
    m_service.script("GET", syncPath, {page(5), unchangedSince(7)});
    m_service.script("POST", syncPath, {receipt(6), receipt(7)});
    QObject::connect(&m_service, &LocalHttpService::requestReceived, m_sync.get(),
                     [this](const RecordedRequest &request) {
                         // The second request overall is the push of a, after the opening pull.
                         // The check on the number keeps the push of b from saving b once more.
                         if (request.method == "POST" && m_service.requests().size() == 2)
                             saveNote(u"b"_s, u"two"_s);
                     });
    configure();

    ASSERT_TRUE(waitForMessage(AccountSync::syncedText));
    QTest::qWait(300);
    EXPECT_EQ(requests(), (QStringList{u"GET"_s, u"POST a"_s, u"POST b"_s, u"GET since=7"_s}))
        << "requests during the run started no second one";
    EXPECT_EQ(m_store.pendingCount(), 0);
}

// The sign-out comes well within the 200 ms before the run would start, and the 400 ms wait covers
// the time at which it would have sent its pull.
TEST_F(SyncScheduleTest, SignOutCancelsAWaitingJob)
{
    makeSync({200ms, std::chrono::hours(1)});
    m_service.script("GET", syncPath, page(0));
    configure();
    m_sync->configure(std::nullopt, std::nullopt, std::nullopt);

    QTest::qWait(400);
    EXPECT_TRUE(m_service.requests().isEmpty());
    EXPECT_EQ(m_sync->message(), AccountSync::savedOnDeviceText);
}

// A cancelled job may still be winding down when its successor is already scheduled. It must not
// clear the successor as if it were itself, though both have equal configurations; otherwise the
// later syncNow() would start a third pull.
TEST_F(SyncScheduleTest, JobCancelledMidRunLeavesItsSuccessorKept)
{
    makeSync(quickTiming);
    ScriptedReply slow = page(0);
    // The slow reply keeps the first run in the middle of its pull while the account is switched.
    slow.delay = 300ms;
    m_service.script("GET", syncPath, slow);
    QStringList messages;
    QObject::connect(m_sync.get(), &AccountSync::messageChanged, m_sync.get(),
                     [&] { messages.append(m_sync->message()); });
    bool switched = false;
    QObject::connect(&m_service, &LocalHttpService::requestReceived, m_sync.get(), [&] {
        // Switches once. The successor's own pull also arrives here and would otherwise cancel it
        // in turn, again and again.
        if (std::exchange(switched, true))
            return;
        // Signing out and in again to the same owner gives an equal configuration.
        m_sync->configure(std::nullopt, std::nullopt, std::nullopt);
        configure();
    });
    configure();
    ASSERT_TRUE(waitForRequests(1));
    // Longer than the 50 ms start wait and shorter than the 300 ms reply, so syncNow() comes while
    // the successor is at work.
    QTest::qWait(100);

    m_sync->syncNow();

    ASSERT_TRUE(waitForMessage(AccountSync::syncedText));
    QTest::qWait(200);
    EXPECT_EQ(requests(), (QStringList{u"GET"_s, u"GET"_s}))
        << "the request went to the kept job, not to a third one";
    EXPECT_EQ(messages, (QStringList{AccountSync::syncingText(), AccountSync::savedOnDeviceText,
                                     AccountSync::syncingText(), AccountSync::syncedText}))
        << "the cancelled run left no text";
}

// An equal configuration is not applied afresh: the version does not rise and the synced state is
// kept. It still asks for a run, which the second request shows.
TEST_F(SyncScheduleTest, SameConfigurationAgainOnlyAsksForARun)
{
    makeSync(quickTiming);
    m_service.script("GET", syncPath, page(0));
    configure();
    ASSERT_TRUE(waitForMessage(AccountSync::syncedText));
    const int version = m_sync->changeVersion();

    configure();

    EXPECT_EQ(m_sync->changeVersion(), version);
    EXPECT_TRUE(m_sync->hasSynced());
    EXPECT_TRUE(waitForRequests(2));
}

TEST_F(SyncScheduleTest, ContentChangeElsewhereRaisesTheVersionAndStartsARun)
{
    makeSync(quickTiming);
    m_service.script("GET", syncPath, page(0));
    configure();
    ASSERT_TRUE(waitForMessage(AccountSync::syncedText));
    // Twice the start wait, so a follow-up run of the first one would show before the version is
    // read.
    QTest::qWait(100);
    ASSERT_EQ(m_service.requests().size(), 1);
    const int version = m_sync->changeVersion();

    // Posting just queues the handling, so the version is unchanged right after the call and rises
    // by one when the event loop runs. The run follows after its usual wait.
    m_notes.post(contentChanged);
    EXPECT_EQ(m_sync->changeVersion(), version) << "handled on the main thread's next pass";
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sync->changeVersion() > version; }, 5000));
    EXPECT_EQ(m_sync->changeVersion(), version + 1);
    EXPECT_TRUE(waitForRequests(2));
}

TEST_F(SyncScheduleTest, TimerAsksForARunEveryPeriod)
{
    // The first run starts after about 10 ms and the timer asks every 100 ms, so three requests
    // need roughly 210 ms of the 5 seconds allowed.
    makeSync({10ms, 100ms});
    m_service.script("GET", syncPath, page(0));
    configure();

    EXPECT_TRUE(waitForRequests(3)) << "one run from configure, then one per period";
}

} // namespace
