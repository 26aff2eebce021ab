/*
 * A RealtimeTranscriber talks to a local scripted socket service, and the tests check what it
 * sends, what text it builds and which failure it records. The service's steps are scripted before
 * the client connects; open() does this, connects and waits until the client is ready. A test then
 * sends audio or calls finish(), and looks at the returned result, the partial texts, failure()
 * and the messages the service received. Client and service work through the event loop, so state
 * that changes later is awaited with runTask or qWaitFor. Tables of cases cover the answers to a
 * commit, bad events and the limit on outgoing bytes.
 */
#include "Audio/RealtimeTranscriber.h"

#include "Shared/SharedStore.h"

#include "support/LocalHttpService.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/RealtimeService.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>

namespace talmora {

// GoogleTest finds PrintTo by the argument's namespace, so these overloads have to stand in
// talmora and not in the unnamed namespace below.
void PrintTo(const TranscriptFinish &finish, std::ostream *stream)
{
    *stream << '"' << finish.text.toStdString() << "\" complete=" << finish.complete;
}

void PrintTo(const TranscriberError &error, std::ostream *stream)
{
    *stream << int(error.kind) << " \"" << error.serverMessage.toStdString() << '"';
}

} // namespace talmora

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using talmora::test::SocketStep;

namespace {

using namespace talmora::test::realtime;

using ReadyResult = std::expected<void, TranscriberFailure>;
using TranscriberFinish = std::expected<TranscriptFinish, TranscriberFailure>;

// The size counts raw audio. Base64 makes four characters of every three bytes, so 4,800 bytes
// travel as 6,400 characters and 900,000 as 1,200,000.
QJsonObject append(qsizetype audioBytes)
{
    return QJsonObject{
        {"type"_L1, appendType},
        {"audio"_L1, QString::fromLatin1(QByteArray(audioBytes, '\x11').toBase64())}};
}

QString describe(const TranscriberFailure &failure)
{
    return VoiceRecovery::describe(failure);
}

// Each test gets a fresh client that is built but not connected, so that it can script the service
// or change the consent first.
class Transcriber : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        store = consentingStore();
        // The handler records each partial text in order, which lets tests check how often it was
        // called as well as the last text.
        transcriber = std::make_unique<RealtimeTranscriber>(
            store, [this](const QString &text) { partials.append(text); }, true,
            RealtimeTranscriber::endpoint(service.socketUrl()));
    }

    // The service greets the client, then plays the steps.
    void open(QList<SocketStep> steps, const QString &token = u"token-1"_s)
    {
        // The script has to be in place before connect(), since the greeting that makes the client
        // ready is part of it.
        test::realtime::scriptSocket(service, std::move(steps));
        ASSERT_TRUE(transcriber->connect(token));
        const std::optional<ReadyResult> ready = test::runTask(transcriber->waitUntilReady(5s));
        ASSERT_TRUE(ready && *ready);
    }

    ReadyResult ready(std::chrono::duration<double> seconds, std::stop_token cancel = {})
    {
        // When runTask gives up, the empty optional becomes a CancellationError, so tests deal
        // with a single expected. finish() below does the same.
        return test::runTask(transcriber->waitUntilReady(seconds, std::move(cancel)))
            .value_or(std::unexpected(CancellationError{}));
    }

    TranscriberFinish finish(std::chrono::duration<double> seconds)
    {
        return test::runTask(transcriber->finish(seconds))
            .value_or(std::unexpected(CancellationError{}));
    }

    // The types of the messages the service got, in order of arrival. A message without a type
    // shows up as an empty string and so fails the comparisons.
    QStringList receivedTypes() const
    {
        QStringList types;
        for (const QJsonObject &message : service.socketMessages())
            types.append(message.value("type"_L1).toString());
        return types;
    }

    // Shared with the client, so a test can withdraw consent while a connection is open.
    std::shared_ptr<SharedStore> store;
    std::unique_ptr<RealtimeTranscriber> transcriber;
    QStringList partials;
};

TEST_F(Transcriber, OpensTheRealtimeAddressWithTheTokenAsBearer)
{
    // The default address is only compared, not contacted; the fixture's client uses the local
    // service.
    EXPECT_EQ(RealtimeTranscriber::endpoint(),
              QUrl(u"wss://api.openai.com/v1/realtime?intent=transcription"_s));

    open({}, u"short-lived-7"_s);
    ASSERT_EQ(service.requests().size(), 1);
    const test::RecordedRequest &handshake = service.requests().first();
    EXPECT_EQ(handshake.method, "GET");
    EXPECT_EQ(handshake.path, socketPath);
    EXPECT_EQ(handshake.query, u"intent=transcription"_s);
    EXPECT_EQ(handshake.header("Authorization"), QByteArray("Bearer short-lived-7"));
    EXPECT_TRUE(transcriber->isOpen());
}

TEST_F(Transcriber, WithoutConsentNothingConnects)
{
    store->setAISharingConsent(false);
    // The service is ready to take a socket, so an empty request list shows that the client did
    // not try.
    service.scriptSocket(socketPath, {});
    const std::expected<void, AIConsentError> connected = transcriber->connect(u"token-1"_s);
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().kind, AIConsentError::Kind::sharingRequired);
    EXPECT_FALSE(transcriber->hasTask());
    EXPECT_TRUE(service.requests().isEmpty());
}

// One answer of the service to the commit that finish() sends, and what finish() must make of it.
struct FinishCase
{
    const char *name;
    QList<QJsonObject> answerToCommit;
    // Closes the socket along with the answer.
    bool serviceCloses;
    // Sent a little later than the answer, as the answer to the finish's own commit.
    QList<QJsonObject> later;
    // Empty when the finish must fail; failure is then the text to expect, and otherwise it stays
    // unused.
    std::optional<TranscriptFinish> finished;
    // The failure's user-facing text when nothing finished.
    QString failure;
};

// In the first row a is committed before b but b completes first, and "world" replaces the partial
// "wor"; the result is still "hello world". An error for an empty commit settles the finish when
// it names finishCommitId, while the rows at the end show that the same error with another event
// id, or none, does not. Completed words alone do not settle it either: without an acknowledged
// commit the finish times out.
const FinishCase kFinishCases[] = {
    {"committedThenCompletedGivesTheWordsInCommitOrder",
     {committed(u"a"_s), committed(u"b"_s), delta(u"b"_s, u"wor"_s), completed(u"b"_s, u"world"_s),
      completed(u"a"_s, u"hello"_s)},
     false,
     {},
     TranscriptFinish{u"hello world"_s, true},
     {}},
    {"emptyCommitSettlesWithNoWords",
     {serviceError(u"input_audio_buffer_commit_empty"_s, u"nothing to commit"_s,
                   RealtimeTranscriber::finishCommitId)},
     false,
     {},
     TranscriptFinish{QString(), true},
     {}},
    {"bufferTooSmallInAnyLetterCaseSettles",
     {serviceError(u"invalid_value"_s, u"Buffer Too SMALL. expected 100ms"_s,
                   RealtimeTranscriber::finishCommitId)},
     false,
     {},
     TranscriptFinish{QString(), true},
     {}},
    {"stallAfterTheCommitTimesOut",
     {committed(u"a"_s), delta(u"a"_s, u"half"_s)},
     false,
     {},
     std::nullopt,
     u"speech recognition timed out. try again."_s},
    {"completedItemsWithoutAcknowledgedCommitTimeOut",
     {delta(u"a"_s, u"hi"_s), completed(u"a"_s, u"hi"_s)},
     false,
     {},
     std::nullopt,
     u"speech recognition timed out. try again."_s},
    {"serviceErrorFailsTheRecognition",
     {serviceError(u"server_error"_s, u"the model is overloaded"_s)},
     false,
     {},
     std::nullopt,
     u"listening failed."_s},
    {"dropBeforeTheCommitSettledFails", {}, true, {}, std::nullopt, u"listening failed."_s},
    // Answers to other commits that arrive once the finish began: the service's own commit at
    // the end of speech it heard, an empty commit naming another event or none.
    {"theServicesOwnLateCommitDoesNotSettle",
     {speechStopped(u"a"_s), committed(u"a"_s), completed(u"a"_s, u"hello"_s)},
     false,
     {committed(u"b"_s), completed(u"b"_s, u"world"_s)},
     TranscriptFinish{u"hello world"_s, true},
     {}},
    {"aLateEmptyCommitOfAnotherEventDoesNotSettle",
     {serviceError(u"input_audio_buffer_commit_empty"_s, u"buffer too small"_s, u"evt_7"_s)},
     false,
     {committed(u"b"_s), completed(u"b"_s, u"world"_s)},
     TranscriptFinish{u"world"_s, true},
     {}},
    {"aLateEmptyCommitNamingNoEventDoesNotSettle",
     {serviceError(u"input_audio_buffer_commit_empty"_s, u"buffer too small"_s)},
     false,
     {},
     std::nullopt,
     u"speech recognition timed out. try again."_s},
};

void PrintTo(const FinishCase &row, std::ostream *stream)
{
    *stream << row.name;
}

class FinishOutcomes : public Transcriber, public testing::WithParamInterface<FinishCase>
{
};

TEST_P(FinishOutcomes, FollowTheServiceAnswerToTheCommit)
{
    const FinishCase &row = GetParam();
    // This step waits for the client's commit, so its events arrive when finish() is already
    // running.
    SocketStep answer = SocketStep::on(commitType, row.answerToCommit);
    answer.close = row.serviceCloses;
    SocketStep later = SocketStep::atOnce(row.later);
    // Late enough that a finish settled wrongly by the first answer returns without these words,
    // and early enough to fall within the 1 s given to finish(). In the row of the service's own
    // commit, that mistake would give "hello" and not "hello world".
    later.delay = 200ms;
    open({answer, later});

    // The rows that time out use up this whole second.
    const TranscriberFinish result = finish(1s);
    if (row.finished) {
        ASSERT_TRUE(result) << describe(result.error()).toStdString();
        EXPECT_EQ(*result, *row.finished);
        EXPECT_FALSE(transcriber->failure());
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(describe(result.error()), row.failure);
    }
    // One commit and nothing else goes out, whatever the service answers, and it carries the id by
    // which an error can be matched to it.
    EXPECT_EQ(receivedTypes(), QStringList{commitType});
    EXPECT_EQ(service.socketMessages().constLast().value("event_id"_L1).toString(),
              RealtimeTranscriber::finishCommitId);
}

INSTANTIATE_TEST_SUITE_P(RealtimeTranscriber, FinishOutcomes, testing::ValuesIn(kFinishCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(Transcriber, PartialTextFollowsFirstAppearanceAndBilledSecondsAddUp)
{
    // The delta makes b appear before a, although a is committed first, so the text reads "second
    // first". Completing b with the words it already has changes nothing, which is why two
    // partials are expected and not three. The billed seconds are 1.5 + 0.25 = 1.75.
    open({SocketStep::on(commitType, {delta(u"b"_s, u"second"_s), committed(u"a"_s),
                                      committed(u"b"_s), completed(u"a"_s, u"first"_s, 1.5),
                                      completed(u"b"_s, u"second"_s, 0.25)})});

    const TranscriberFinish result = finish(2s);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, u"second first"_s);
    EXPECT_EQ(partials, (QStringList{u"second"_s, u"second first"_s}));
    EXPECT_DOUBLE_EQ(transcriber->providerAudio(), 1.75);
}

// Each delta costs what it adds: the client keeps no copy of the running text, so the text is
// appended to in its own buffer, not copied whole at every frame. A handler that keeps nothing
// sees the same buffer again except where the text grows past what it holds.
TEST_F(Transcriber, TheRunningTextIsAppendedToWhereItIs)
{
    QList<const QChar *> buffers;
    // The fixture's handler would not do here: it stores each QString, and the shared data would
    // force the next append to copy. This one notes just the address of the characters.
    transcriber = std::make_unique<RealtimeTranscriber>(
        store, [&buffers](const QString &text) { buffers.append(text.constData()); }, true,
        RealtimeTranscriber::endpoint(service.socketUrl()));
    QList<QJsonObject> deltas;
    for (int index = 0; index < 400; ++index)
        deltas.append(delta(u"a"_s, u" word"_s));
    open({SocketStep::atOnce(deltas)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return buffers.size() == 400; }));

    qsizetype moved = 0;
    // Counts the frames whose buffer differs from that of the frame before. Growth moves the text
    // now and then, while a copy at each of the 400 frames could move it nearly every time; the
    // bound of 40 lies between the two.
    for (qsizetype index = 1; index < buffers.size(); ++index)
        moved += buffers.at(index) != buffers.at(index - 1);
    EXPECT_LT(moved, 40) << "of " << buffers.size() << " frames";
}

// Events sent without being asked for, and the state they must leave behind.
struct BadEventsCase
{
    const char *name;
    QList<QJsonObject> events;
    // The complete list of partial texts, so an extra call of the handler fails the test too.
    QStringList partials;
    double billedSeconds;
    bool fails;
};

// After the service error, neither " late" nor the 2 billed seconds may count, so the total stays
// 0. In the second row 1e308 + 1e308 would exceed the largest double, about 1.8e308; that addition
// is refused but its words are kept, and the next item is billed again. The 0.5 is too small to
// change 1e308 in a double, so the expected sum equals 1e308.
const BadEventsCase kBadEventsCases[] = {
    {"nothingIsHandledAfterAServiceError",
     {delta(u"a"_s, u"early"_s), serviceError(u"server_error"_s, u"overloaded"_s),
      delta(u"a"_s, u" late"_s), completed(u"b"_s, u"later"_s, 2)},
     {u"early"_s},
     0,
     true},
    {"billedSecondsThatWouldMakeTheTotalInfiniteAreRefused",
     {completed(u"a"_s, u"one"_s, 1e308), completed(u"b"_s, u"two"_s, 1e308),
      completed(u"c"_s, u"three"_s, 0.5)},
     {u"one"_s, u"one two"_s, u"one two three"_s},
     1e308 + 0.5,
     false},
};

void PrintTo(const BadEventsCase &row, std::ostream *stream)
{
    *stream << row.name;
}

class BadEvents : public Transcriber, public testing::WithParamInterface<BadEventsCase>
{
};

TEST_P(BadEvents, LeaveTheStateSound)
{
    const BadEventsCase &row = GetParam();
    open({SocketStep::atOnce(row.events)});

    // The billed seconds are left out of the condition, so a wrong total is reported by the
    // comparisons below and not as a time-out here.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return partials == row.partials && transcriber->failure().has_value() == row.fails;
    }));
    // Whatever else would be handled arrives with the same frames.
    QTest::qWait(100);
    EXPECT_EQ(partials, row.partials);
    // An exact comparison works because the row computes its total with the same double additions.
    EXPECT_EQ(transcriber->providerAudio(), row.billedSeconds);
    EXPECT_TRUE(std::isfinite(transcriber->providerAudio()));
    EXPECT_EQ(transcriber->failure().has_value(), row.fails);
}

INSTANTIATE_TEST_SUITE_P(RealtimeTranscriber, BadEvents, testing::ValuesIn(kBadEventsCases),
                         [](const auto &info) { return info.param.name; });

// An empty-commit error that answers an earlier commit, before the finish, must not settle the
// commit the finish sends: its words come after.
TEST_F(Transcriber, AnEarlierEmptyCommitDoesNotSettleTheFinish)
{
    SocketStep lastWords =
        SocketStep::on(commitType, {committed(u"b"_s), completed(u"b"_s, u"world"_s)});
    // Without the delay, a finish that had settled too early might still pick up "world" by luck.
    lastWords.delay = 200ms;
    open({SocketStep::on(appendType,
                         {serviceError(u"input_audio_buffer_commit_empty"_s, u"buffer too small"_s),
                          committed(u"a"_s), completed(u"a"_s, u"hello"_s)}),
          lastWords});

    // The append triggers the first step, so its error and its words arrive before any commit has
    // been sent by finish().
    transcriber->send(append(4800));
    // "hello" was sent after the error, so once it is here the error has been handled as well.
    ASSERT_TRUE(QTest::qWaitFor([this] { return partials.contains(u"hello"_s); }));
    EXPECT_FALSE(transcriber->commitSettled());

    const TranscriberFinish result = finish(2s);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (TranscriptFinish{u"hello world"_s, true}));
    EXPECT_EQ(receivedTypes(), (QStringList{appendType, commitType}));
}

// The finish returns inside the socket's own signal; an owner that drops the client right
// there must not take the socket down under it.
TEST_F(Transcriber, TheOwnerMayDropTheClientAsTheFinishReturns)
{
    open({SocketStep::on(commitType, {committed(u"a"_s), completed(u"a"_s, u"done"_s)})});
    // The owner is passed by reference to the fixture's own pointer, which outlives the coroutine,
    // so reset() destroys the very client whose finish() has just resumed it.
    const auto finishAndDrop =
        [](std::unique_ptr<RealtimeTranscriber> &owner) -> QCoro::Task<TranscriberFinish> {
        TranscriberFinish result = co_await owner->finish(2s);
        // The result was moved into a local before this, so nothing of the client is needed
        // afterwards.
        owner.reset();
        co_return result;
    };

    const std::optional<TranscriberFinish> result = test::runTask(finishAndDrop(transcriber));
    ASSERT_TRUE(result && *result);
    EXPECT_EQ(**result, (TranscriptFinish{u"done"_s, true}));
    EXPECT_FALSE(transcriber);
    // Lets events still queued for the socket run now that the client is gone.
    QTest::qWait(50);
}

TEST_F(Transcriber, NoAnswerBeforeTheReadyTimeOutFailsToStart)
{
    // Scripted directly and not through open(), so no greeting is sent and the client cannot
    // become ready.
    service.scriptSocket(socketPath, {});
    ASSERT_TRUE(transcriber->connect(u"token-1"_s));

    const ReadyResult result = ready(200ms);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), TranscriberFailure(TranscriberError::notConnected()));
    EXPECT_EQ(describe(result.error()), u"couldn't start listening."_s);
    EXPECT_EQ(transcriber->failure(), TranscriberError::notConnected());

    // The recorded failure comes back from a later finish(), in place of a time-out of its own.
    const TranscriberFinish finished = finish(1s);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error(), TranscriberFailure(TranscriberError::notConnected()));
}

TEST_F(Transcriber, ACancelledReadyWaitRecordsNoFailure)
{
    service.scriptSocket(socketPath, {});
    ASSERT_TRUE(transcriber->connect(u"token-1"_s));
    std::stop_source stop;
    // The stop comes after 50 ms, long before the 30 s of the wait are over.
    QTimer::singleShot(50ms, [&stop] { stop.request_stop(); });

    const ReadyResult result = ready(30s, stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), TranscriberFailure(CancellationError{}));
    // Giving up was the caller's choice, so the client does not count it as a failure.
    EXPECT_FALSE(transcriber->failure());
}

TEST_F(Transcriber, ADropAfterTheFinishSettledRecordsClosed)
{
    SocketStep answer = SocketStep::on(commitType, {committed(u"a"_s), completed(u"a"_s, u"ok"_s)});
    SocketStep hangUp = SocketStep::atOnce({});
    // The pause lets the finish settle first; a drop before that is a failed recognition, as a row
    // of the finish table shows.
    hangUp.delay = 50ms;
    hangUp.close = true;
    open({answer, hangUp});

    ASSERT_TRUE(finish(2s));
    ASSERT_TRUE(QTest::qWaitFor([this] { return transcriber->failure().has_value(); }));
    EXPECT_EQ(transcriber->failure(), TranscriberError::closed());
}

TEST_F(Transcriber, ConsentWithdrawnWhileFinishingClosesTheSocket)
{
    // A delta without a completion would keep the finish waiting, and it arrives after consent has
    // gone.
    SocketStep late = SocketStep::on(commitType, {delta(u"a"_s, u"late"_s)});
    late.delay = 100ms;
    open({late});
    // A zero timer fires when the event loop next runs, which is inside finish(), after the check
    // made on connecting.
    QTimer::singleShot(0, [this] { store->setAISharingConsent(false); });

    const TranscriberFinish result = finish(30s);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), TranscriberFailure(TranscriptionTimeoutError{}));
    EXPECT_FALSE(transcriber->hasTask());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !service.socketCloseCodes().isEmpty(); }));
    // 1000 is the WebSocket code for a normal closure, so the client said goodbye and did not just
    // drop the connection.
    EXPECT_EQ(service.socketCloseCodes(), QList<int>{1000});
}

// Audio events sent in a row, and how many of them the service must receive.
struct LimitCase
{
    const char *name;
    // Raw sizes before Base64; the events on the wire are about a third larger.
    QList<qsizetype> audioBytes;
    // Each event waits until the one before it has been written out.
    bool oneAtATime;
    qsizetype delivered;
};

// A single event of 1,600,000 bytes becomes over 2,100,000 characters and is refused, so just the
// small one arrives. Events of 900,000 bytes take 1,200,000 characters each: one passes, a second
// on top of it makes 2,400,000 and is refused, and the small one still fits. With a wait between
// them, all three pass.
const LimitCase kLimitCases[] = {
    {"oneEventOverTheLimitIsNotSent", {1'600'000, 10}, false, 1},
    {"twoLargeEventsInFlightOverflow", {900'000, 900'000, 10}, false, 2},
    {"writtenEventsNoLongerCount", {900'000, 900'000, 900'000}, true, 3},
};

void PrintTo(const LimitCase &row, std::ostream *stream)
{
    *stream << row.name;
}

class ByteLimit : public Transcriber, public testing::WithParamInterface<LimitCase>
{
};

TEST_P(ByteLimit, BoundsTheBytesInFlight)
{
    const LimitCase &row = GetParam();
    open({});

    for (const qsizetype bytes : row.audioBytes) {
        transcriber->send(append(bytes));
        if (row.oneAtATime) {
            // Zero means that the event has been written out and no longer counts against the next
            // one.
            ASSERT_TRUE(QTest::qWaitFor([this] { return transcriber->outgoingBytes() == 0; }));
        }
    }
    // Waiting for at least this many lets the exact comparison below catch a surplus message that
    // has already come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.socketMessages().size() >= row.delivered; }));
    // The small last event shows what went out after the refused one.
    const bool refused = row.delivered < row.audioBytes.size();
    EXPECT_EQ(service.socketMessages().size(), row.delivered);
    if (refused) {
        // A refusal is recorded as a failure, yet the socket stays open and the small event after
        // it is delivered.
        EXPECT_EQ(transcriber->failure(),
                  TranscriberError::server(RealtimeTranscriber::deliveryFellBehind));
        EXPECT_EQ(message(*transcriber->failure()), u"listening failed."_s);
    } else {
        EXPECT_FALSE(transcriber->failure());
    }
    // The count must return to zero after a refusal too; bytes of an unsent event left in it would
    // block later ones.
    ASSERT_TRUE(QTest::qWaitFor([this] { return transcriber->outgoingBytes() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(RealtimeTranscriber, ByteLimit, testing::ValuesIn(kLimitCases),
                         [](const auto &info) { return info.param.name; });

// Every log line of a whole recognition, Qt's own included, is searched for the token.
TEST_F(Transcriber, TheTokenNeverAppearsInALogLine)
{
    // Installed before connecting, so that the handshake, which carries the token, is logged under
    // capture with debug output on for all categories.
    const test::LogCapture log(u"*.debug=true"_s);

    const QString token = u"ek_live_5f1d2c3b4a"_s;
    // The service error takes the client through its failure path, where more is likely to be
    // logged.
    open({SocketStep::on(commitType, {serviceError(u"server_error"_s, u"overloaded"_s)})}, token);
    transcriber->send(append(4800));
    EXPECT_FALSE(finish(2s));
    transcriber->close();

    const QStringList lines = log.lines();
    // Without lines from the client's own category, the search below would pass with nothing to
    // search.
    EXPECT_GE(
        lines.filter(QString::fromLatin1(RealtimeTranscriber::logger().categoryName())).size(), 2)
        << "the client logged nothing to check";
    for (const QString &line : std::as_const(lines))
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

} // namespace
