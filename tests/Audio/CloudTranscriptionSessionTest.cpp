/*
 * Tests the cloud transcription session against a local service that answers HTTP requests and a
 * socket from a script. A test scripts the replies, builds a session, starts it and, where audio
 * matters, attaches it to a capture fed by a fake input. It then finishes or cancels the session
 * and checks both the result and what the service recorded. Script first, then start: the session
 * asks for its credential and opens its socket during start.
 */
#include "Audio/CloudTranscriptionSession.h"
#include "Audio/AudioCapture.h"

#include "Service/ProxyClient.h"
#include "Shared/SharedStore.h"
#include "Vocabulary/SpokenLanguage.h"

#include "fake/FakeAudioInput.h"
#include "support/LocalHttpService.h"
#include "support/LogCapture.h"
#include "support/RealtimeService.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using talmora::test::ScriptedReply;
using talmora::test::SocketStep;

namespace {

using namespace talmora::test::realtime;

using StartResult = std::expected<void, TranscriptionError>;
using FinishResult = std::expected<TranscriptFinish, TranscriptionError>;

// Shared by the fake input and the buffers it delivers, so the two agree. With one channel, a
// frame is one sample.
constexpr AudioFormat captureFormat{24000, 1};

// A buffer of one constant level, so the order of the chunks shows in what the service gets.
SharedAudioBuffer levelBuffer(float level)
{
    // Full-size buffers, with as many frames as the capture's tap delivers at a time.
    const std::vector<float> samples(AudioCapture::tapFrames, level);
    return AudioBuffer::fromInterleaved(captureFormat, samples);
}

// The middle sample of an append event's audio.
qint16 middleSample(const QJsonObject &append)
{
    const QByteArray pcm = QByteArray::fromBase64(append.value("audio"_L1).toString().toLatin1());
    std::vector<qint16> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    // The index below would point past the end of an empty vector.
    if (samples.empty())
        return 0;
    // Middle by value, not by time: nth_element puts the median in its sorted place. A few samples
    // at the edges of a chunk that differ from its level therefore do not change the result, as in
    // 0, 3277, 3277, which gives 3277.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

class CloudSession : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    void SetUp() override
    {
        // The store has to exist before the client that is built with it. It starts with consent
        // given, which one test takes back.
        ASSERT_TRUE(environmentReady());
        store = consentingStore();
        proxy = std::make_unique<ProxyClient>(ProxyConfig{service.url(), u"account-token"_s},
                                              session, store);
        input.setFormat(captureFormat);
    }

    // Points the socket at the local service and appends partial texts to the fixture's list. The
    // session keeps a reference to the fixture's client, so it must not outlive the fixture.
    std::unique_ptr<CloudTranscriptionSession> makeSession()
    {
        return std::make_unique<CloudTranscriptionSession>(
            *proxy, SpokenLanguage::english(), u"Talmora"_s, store,
            [this](const QString &text) { partials.append(text); },
            RealtimeTranscriber::endpoint(service.socketUrl()));
    }

    void scriptSocket(QList<SocketStep> steps)
    {
        test::realtime::scriptSocket(service, std::move(steps));
    }

    // A start without a result after ten seconds becomes a plain error, so the test fails instead
    // of hanging. Tests that expect a failure compare the description, which tells the two apart.
    static StartResult start(CloudTranscriptionSession &session)
    {
        return test::runTask(session.start(), 10s).value_or(std::unexpected(TranscriptionError{}));
    }

    // The timeout is the session's own deadline and the ten seconds are the helper's. It has to
    // stay the shorter one, or the session's timeout error would not be seen.
    static FinishResult finish(CloudTranscriptionSession &session,
                               std::chrono::duration<double> timeout = 3s)
    {
        return test::runTask(session.finish(timeout), 10s)
            .value_or(std::unexpected(TranscriptionError{}));
    }

    QList<test::RecordedRequest> requestsTo(const QString &path) const
    {
        QList<test::RecordedRequest> found;
        for (const test::RecordedRequest &request : service.requests())
            if (request.path == path)
                found.append(request);
        return found;
    }

    QList<QJsonObject> received(const QString &type) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &message : service.socketMessages())
            if (message.value("type"_L1).toString() == type)
                found.append(message);
        return found;
    }

    std::shared_ptr<SharedStore> store;
    // Declared after the store, so it is destroyed before it.
    std::unique_ptr<ProxyClient> proxy;
    FakeAudioInput input;
    QStringList partials;
};

TEST_F(CloudSession, StreamsTheCaptureInOrderAndFinishesWithTheCommittedWords)
{
    service.script("POST", tokenPath, TokenReply{}.reply());
    // The service commits a and then b but completes b first. The text must still follow the order
    // of the commits, "hello world", and the seconds add up: 0.5 + 1.0 = 1.5.
    scriptSocket({SocketStep::on(commitType, {committed(u"a"_s), committed(u"b"_s),
                                              completed(u"b"_s, u"world"_s, 0.5),
                                              completed(u"a"_s, u"hello"_s, 1.0)})});
    AudioCapture capture(input);
    ASSERT_TRUE(capture.start());
    capture.beginPreroll(capture.lockState(), true);
    // Two buffers wait in the preroll until the session is attached.
    input.deliver(levelBuffer(0.1f));
    input.deliver(levelBuffer(0.2f));

    const std::unique_ptr<CloudTranscriptionSession> session = makeSession();
    EXPECT_EQ(session->engineName(), u"cloud"_s);
    ASSERT_TRUE(start(*session));
    session->attach(capture);
    for (const float level : {0.3f, 0.4f, 0.5f})
        input.deliver(levelBuffer(level));
    capture.stop(false);
    session->detach(capture);

    const FinishResult result = finish(*session);
    ASSERT_TRUE(result) << result.error().description.toStdString();
    EXPECT_EQ(*result, (TranscriptFinish{u"hello world"_s, true}));
    EXPECT_EQ(test::runTask(session->providerAudioSeconds()), std::optional<double>(1.5));
    // Two optionals: the outer one says that the task gave an answer, the inner one, empty here,
    // that there was no failure.
    EXPECT_EQ(test::runTask(session->failureDescription()),
              std::optional<std::optional<QString>>(std::optional<QString>()));

    // One append per chunk, the preroll (one chunk) first, every one before the commit.
    const QList<QJsonObject> appends = received(appendType);
    // The two preroll buffers travel as one chunk and the three live ones as one each, which makes
    // four.
    ASSERT_EQ(appends.size(), 4);
    QList<qint16> levels;
    for (const QJsonObject &append : appends)
        levels.append(middleSample(append));
    // The levels were delivered in rising order, so a swapped or repeated chunk breaks the strict
    // rise. 0.3, for example, arrives as about 9,830.
    for (qsizetype i = 1; i < levels.size(); ++i)
        EXPECT_LT(levels.at(i - 1), levels.at(i)) << "chunk " << i << " came out of order";
    // With the commit as the last message, no audio can have been sent after it.
    EXPECT_EQ(service.socketMessages().last().value("type"_L1).toString(), commitType);

    // The credential request carries the language and the prompt; the socket its value.
    const QList<test::RecordedRequest> tokens = requestsTo(tokenPath);
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(tokens.first().json().value("languages"_L1).toArray(), QJsonArray{u"en"_s});
    EXPECT_EQ(tokens.first().json().value("prompt"_L1).toString(), u"Talmora"_s);
    EXPECT_EQ(requestsTo(socketPath).first().header("Authorization"),
              QByteArray("Bearer ek_session_1"));
}

// One row: the credential reply, how many dictations run with it, and what that must lead to. An
// empty usageAdmissionId means that the session has no admission to report.
struct AdmissionCase
{
    const char *name;
    TokenReply token;
    // The second dictation reuses the cached credential.
    int dictations;
    qsizetype admitRequests;
    std::optional<QString> usageAdmissionId;
};

// googletest finds this function through the type's namespace and shows the name in its output
// instead of the raw bytes of the row.
void PrintTo(const AdmissionCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// The token values are the credential, lease, admission and freshness flag. A new admission is
// requested when the credential is reused or marked as not fresh, provided there is a lease to
// name. With two dictations and lease-1 that is one request and adm-new; without the lease it is
// none, and adm-minted stays.
const AdmissionCase kAdmissionCases[] = {
    {"freshTokenKeepsItsOwnAdmission",
     {u"ek_1"_s, u"lease-1"_s, u"adm-minted"_s, std::nullopt},
     1,
     0,
     u"adm-minted"_s},
    {"reusedTokenIsAdmittedAgain",
     {u"ek_1"_s, u"lease-1"_s, u"adm-minted"_s, std::nullopt},
     2,
     1,
     u"adm-new"_s},
    {"tokenNotFreshIsAdmittedAtOnce",
     {u"ek_1"_s, u"lease-1"_s, u"adm-minted"_s, false},
     1,
     1,
     u"adm-new"_s},
    {"reusedTokenWithoutLeaseKeepsItsAdmission",
     {u"ek_1"_s, std::nullopt, u"adm-minted"_s, std::nullopt},
     2,
     0,
     u"adm-minted"_s},
    {"tokenWithoutLeaseOrAdmissionHasNone",
     {u"ek_1"_s, std::nullopt, std::nullopt, std::nullopt},
     1,
     0,
     std::nullopt},
};

class Admissions : public CloudSession, public testing::WithParamInterface<AdmissionCase>
{
};

TEST_P(Admissions, FollowWhetherTheCredentialIsFreshForThisAttempt)
{
    const AdmissionCase &row = GetParam();
    service.script("POST", tokenPath, row.token.reply());
    service.script("POST", admitPath, ScriptedReply::json(200, {{"admissionId"_L1, u"adm-new"_s}}));
    scriptSocket({});

    std::unique_ptr<CloudTranscriptionSession> session;
    for (int dictation = 0; dictation < row.dictations; ++dictation) {
        // A new session each time, all on the same client, so a credential that survives from one
        // dictation to the next is kept outside the session.
        session = makeSession();
        ASSERT_TRUE(start(*session));
        test::runTask(session->cancel());
    }
    // One request even after two dictations shows that the second one used the cached credential.
    EXPECT_EQ(requestsTo(tokenPath).size(), 1);
    const QList<test::RecordedRequest> admits = requestsTo(admitPath);
    ASSERT_EQ(admits.size(), row.admitRequests);
    if (!admits.isEmpty()) {
        EXPECT_EQ(admits.first().json().value("leaseId"_L1).toString(), u"lease-1"_s);
        // fromString gives a null id for text that is not a UUID, so a missing or malformed
        // attempt id fails here.
        EXPECT_FALSE(
            QUuid::fromString(admits.first().json().value("attemptId"_L1).toString()).isNull());
    }
    // The pointer still holds the last session of the loop, which is the one the row describes.
    EXPECT_EQ(session->usageAdmissionId(), row.usageAdmissionId);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(CloudTranscriptionSession, Admissions, testing::ValuesIn(kAdmissionCases),
                         [](const auto &info) { return info.param.name; });

struct RefusalCase
{
    const char *name;
    QString path;
    int status;
    const char *body;
    QString message;
};

void PrintTo(const RefusalCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// The expected texts come from the message function instead of being copied, so a change of
// wording does not break the rows. The path decides which of the two requests is refused.
const RefusalCase kRefusalCases[] = {
    {"credentialRefusedForAnExpiredSignIn", tokenPath, 401, "{}",
     message(ProxyError(ProxyError::Kind::sessionExpired))},
    {"credentialRefusedOnTheWaitlist", tokenPath, 403, R"({"error":"pending_approval"})",
     message(ProxyError(ProxyError::Kind::pendingApproval))},
    {"admissionRefusedForTheDailyQuota", admitPath, 429, R"({"error":"daily_quota"})",
     message(ProxyError(ProxyError::Kind::dailyQuota))},
};

class Refusals : public CloudSession, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusals, GiveTheServiceClientsMessageAndOpenNoSocket)
{
    const RefusalCase &row = GetParam();
    // Not fresh and with a lease, so that start has to ask for an admission too; otherwise the row
    // that refuses the admission would not be reached.
    service.script("POST", tokenPath, TokenReply{u"ek_1"_s, u"lease-1"_s, {}, false}.reply());
    // For the rows that refuse the credential this is the second script on the same path, and the
    // test counts on it being the answer.
    service.script("POST", row.path, ScriptedReply::text(row.status, row.body));
    scriptSocket({});

    const std::unique_ptr<CloudTranscriptionSession> session = makeSession();
    const StartResult result = start(*session);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description, row.message);
    EXPECT_TRUE(requestsTo(socketPath).isEmpty());
    // Cancelling has to work on a session whose start failed as well.
    test::runTask(session->cancel());
}

INSTANTIATE_TEST_SUITE_P(CloudTranscriptionSession, Refusals, testing::ValuesIn(kRefusalCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(CloudSession, WithoutConsentNothingIsRequested)
{
    store->setAISharingConsent(false);
    const std::unique_ptr<CloudTranscriptionSession> session = makeSession();
    const StartResult result = start(*session);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description, message(AIConsentError{}));
    // The refusal comes before the credential request: the service has seen no request at all.
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CloudSession, AServiceErrorWhileWaitingFailsTheStart)
{
    service.script("POST", tokenPath, TokenReply{}.reply());
    // Sent without waiting for a message from the client, so the error arrives while start is
    // still waiting for the session to be ready.
    service.scriptSocket(socketPath,
                         {SocketStep::atOnce({event(
                             "error"_L1, {{"error"_L1, QJsonObject{{"code"_L1, u"invalid"_s},
                                                                   {"message"_L1, u"no"_s}}}})})});

    const std::unique_ptr<CloudTranscriptionSession> session = makeSession();
    const StartResult result = start(*session);
    ASSERT_FALSE(result);
    // The user's text is a general one; neither the service's code nor its message appears in it.
    // The same text can still be read from the session afterwards.
    EXPECT_EQ(result.error().description, u"listening failed."_s);
    EXPECT_EQ(test::runTask(session->failureDescription()),
              std::optional<std::optional<QString>>(u"listening failed."_s));
}

TEST_F(CloudSession, ACancelDropsQueuedChunksAndClosesNormally)
{
    service.script("POST", tokenPath, TokenReply{}.reply());
    scriptSocket({});
    AudioCapture capture(input);
    ASSERT_TRUE(capture.start());

    const std::unique_ptr<CloudTranscriptionSession> session = makeSession();
    ASSERT_TRUE(start(*session));
    session->attach(capture);
    // Handed to the pump here; its worker runs only once the event loop turns.
    input.deliver(levelBuffer(0.3f));
    input.deliver(levelBuffer(0.4f));
    // Nothing between the two deliveries and this call may turn the event loop, or a chunk could
    // be sent before the cancel can drop it.
    test::runTask(session->cancel());
    capture.stop(false);
    session->detach(capture);

    // The close reaches the service some time after cancel is done. 1000 is the WebSocket code for
    // a normal closure, and the check for appends comes after it, when nothing more can arrive on
    // that socket.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !service.socketCloseCodes().isEmpty(); }));
    EXPECT_EQ(service.socketCloseCodes(), QList<int>{1000});
    EXPECT_TRUE(received(appendType).isEmpty());
}

TEST_F(CloudSession, AStallAfterTheCommitEndsAtTheDeadline)
{
    service.script("POST", tokenPath, TokenReply{}.reply());
    // The commit is acknowledged, but the completed text does not follow, so finish has nothing to
    // end on but its deadline.
    scriptSocket({SocketStep::on(commitType, {committed(u"a"_s)})});

    const std::unique_ptr<CloudTranscriptionSession> session = makeSession();
    ASSERT_TRUE(start(*session));
    const FinishResult result = finish(*session, 300ms);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description, message(TranscriptionTimeoutError{}));
}

// The credential travels in a reply body and a request header: neither may reach a log line,
// Qt's own categories included.
TEST_F(CloudSession, TheTokenNeverAppearsInALogLine)
{
    // Turns on debug output for all categories, and does so before the session exists, so that the
    // credential request is covered as well.
    const test::LogCapture log(u"*.debug=true"_s);

    const QString token = u"ek_live_0c9b8a7d6e"_s;
    service.script("POST", tokenPath, TokenReply{token, {}, {}, {}}.reply());
    // An error after the commit takes the session through its failure path, so the lines logged
    // there are checked too.
    scriptSocket({SocketStep::on(
        commitType, {event("error"_L1, {{"error"_L1, QJsonObject{{"code"_L1, u"server_error"_s},
                                                                 {"message"_L1, u"busy"_s}}}})})});
    const std::unique_ptr<CloudTranscriptionSession> session = makeSession();
    ASSERT_TRUE(start(*session));
    EXPECT_FALSE(finish(*session));
    test::runTask(session->cancel());

    const QStringList lines = log.lines();
    // A search through no lines would pass without proving anything, so the client must have
    // logged something in its own category.
    EXPECT_FALSE(
        lines.filter(QString::fromLatin1(RealtimeTranscriber::logger().categoryName())).isEmpty())
        << "the client logged nothing to check";
    for (const QString &line : std::as_const(lines))
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
}

} // namespace
