/*
 * Exercises the client calls that obtain a realtime credential, admit a session and report its
 * usage, against a local HTTP service that answers with scripted replies. The shared fixture
 * builds a client on a consenting store; a test scripts the replies for a path, runs the coroutine
 * to its end and checks the result together with the requests the service recorded. Counting those
 * requests is how caching, sharing and retrying become visible, since the credential alone may
 * look the same either way. Replies are scripted before the call that needs them, and a delay on a
 * reply holds a request open while a second caller, a cancellation or the client's destruction
 * intervenes.
 */
#include "Service/ProxyClient.h"
#include "Service/UsageSessionReport.h"

#include "Shared/SharedStore.h"
#include "Vocabulary/SpokenLanguage.h"

#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "support/LocalHttpService.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using talmora::test::LocalHttpService;
using talmora::test::ScriptedReply;

namespace {

using Kind = ProxyError::Kind;
using TokenResult = std::expected<RealtimeToken, ProxyFailure>;

const QString tokenPath = u"/v1/realtime/token"_s;
const QString admitPath = u"/v1/realtime/admit"_s;
const QString usagePath = u"/v1/usage/session"_s;

// Gives a point in time relative to now as epoch seconds with a fraction, the form used for
// "expires_at". A negative argument gives a moment already past.
double epochSecondsIn(double seconds)
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 + seconds;
}

// The expiry is fixed when the reply is built, not when it is sent, so a scripted delay and the
// test's own running time both count against secondsLeft.
ScriptedReply tokenReply(const QString &value, double secondsLeft)
{
    return ScriptedReply::json(
        200, {{"value"_L1, value}, {"expires_at"_L1, epochSecondsIn(secondsLeft)}});
}

// The language is always "en", so two keys built here differ exactly when their prompts differ. No
// client is involved, which lets a test reach the mint call without passing tokenKey's consent
// check.
RealtimeTokenKey keyFor(const QString &prompt)
{
    return RealtimeTokenKey::make({u"en"_s}, prompt);
}

class RealtimeCalls : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test dereferences a
        // client that was not created.
        ASSERT_TRUE(environmentReady());
        store = consentingStore();
        client = std::make_unique<ProxyClient>(ProxyConfig{service.url(), u"token-123"_s}, session,
                                               store);
    }

    // Releases the client while the session and the service in the base class still exist. A test
    // may have reset it already; resetting an empty pointer does nothing.
    void TearDown() override { client.reset(); }

    // Runs one mint call to its end. An empty outcome from runTask is folded into a
    // CancellationError, so tests handle one TokenResult instead of an optional around it.
    TokenResult token(const RealtimeTokenKey &key, const QString &attemptId = u"attempt-1"_s,
                      std::stop_token cancel = {})
    {
        return test::runTask(client->realtimeToken(key, attemptId, std::move(cancel)))
            .value_or(std::unexpected(CancellationError{}));
    }

    qsizetype requestsTo(const QString &path) const
    {
        return std::ranges::count(service.requests(), path, &test::RecordedRequest::path);
    }

    // Shared with the client, so a test can change consent after the client has been built.
    std::shared_ptr<SharedStore> store;
    // Held by pointer so that a test can destroy the client while a call is still pending.
    std::unique_ptr<ProxyClient> client;
};

struct KeyCase
{
    const char *name;
    const SpokenLanguage &language;
    const char *hint;
    QStringList languages;
    // Empty means that the key has no prompt at all.
    std::optional<QString> prompt;
};

// The hint's whitespace is trimmed and collapsed: " Talmora\n  Kelvanor " becomes "Talmora
// Kelvanor", and a hint of spaces alone yields no prompt. Hindi adds "en" as a second language and
// brings its own prompt text even when the hint is empty.
const KeyCase kKeyCases[] = {
    {"englishWithoutPromptEndsWithTheLineFeed",
     SpokenLanguage::english(),
     "  ",
     {u"en"_s},
     std::nullopt},
    {"englishWithDictionaryWords",
     SpokenLanguage::english(),
     " Talmora\n  Kelvanor ",
     {u"en"_s},
     u"Talmora Kelvanor"_s},
    {"otherLanguageCarriesItsCodeMixingHint",
     SpokenLanguage::hindi(),
     "",
     {u"hi"_s, u"en"_s},
     u"Code-mixed Hindi and English speech. Keep English words in English."_s},
};

class TokenKeys : public RealtimeCalls, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(TokenKeys, JoinTheLanguagesAndThePrompt)
{
    const KeyCase &row = GetParam();
    const std::expected<RealtimeTokenKey, ProxyFailure> key =
        client->tokenKey(row.language, QString::fromUtf8(row.hint));
    // Fatal on purpose: the lines below dereference the result, which is undefined for an expected
    // that holds an error.
    ASSERT_TRUE(key);
    EXPECT_EQ(key->languages, row.languages);
    EXPECT_EQ(key->prompt, row.prompt);
    // The key text is the languages joined by "+", a line feed, then the prompt. Without a prompt
    // the line feed stays, so plain English gives "en\n"; the Hindi row starts with "hi+en\n".
    EXPECT_EQ(key->key, row.languages.join(u'+') + u'\n' + row.prompt.value_or(QString()));
}

// The row's name becomes part of the test name, so it must be unique within the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(RealtimeCredentials, TokenKeys, testing::ValuesIn(kKeyCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(RealtimeCalls, WithoutConsentThereIsNoKeyAndNoRequest)
{
    // Consent is withdrawn after the client was built, so this passes only if the client reads the
    // store at the time of the call.
    store->setAISharingConsent(false);
    const std::expected<RealtimeTokenKey, ProxyFailure> key =
        client->tokenKey(SpokenLanguage::english(), {});
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), ProxyFailure(AIConsentError{AIConsentError::Kind::sharingRequired}));

    // The key is made by hand here, so the mint call has to refuse by itself instead of relying on
    // tokenKey having refused earlier.
    const TokenResult minted = token(keyFor(u"words"_s));
    ASSERT_FALSE(minted);
    EXPECT_EQ(minted.error(), ProxyFailure(AIConsentError{AIConsentError::Kind::sharingRequired}));
    EXPECT_TRUE(service.requests().isEmpty());

    // The failed request left nothing behind: with consent the next call asks the service.
    store->setAISharingConsent(true);
    service.script("POST", tokenPath, tokenReply(u"t1"_s, 600));
    EXPECT_TRUE(token(keyFor(u"words"_s)));
    EXPECT_EQ(requestsTo(tokenPath), 1);
}

TEST_F(RealtimeCalls, TheMintReplyBecomesTheCredential)
{
    // The replies are used in order. The first omits "fresh" and has a fractional expiry; the
    // second omits the lease and the admission.
    service.script("POST", tokenPath,
                   {ScriptedReply::json(200, {{"value"_L1, u"secret-1"_s},
                                              {"expires_at"_L1, 1'900'000'000.25},
                                              {"leaseId"_L1, u"lease-1"_s},
                                              {"admissionId"_L1, u"adm-1"_s}}),
                    ScriptedReply::json(200, {{"value"_L1, u"secret-2"_s},
                                              {"expires_at"_L1, 1'900'000'000},
                                              {"fresh"_L1, false}})});
    const RealtimeTokenKey key = RealtimeTokenKey::make({u"hi"_s, u"en"_s}, u"names"_s);

    const TokenResult first = token(key, u"attempt-1"_s);
    ASSERT_TRUE(first);
    // 1'900'000'000.25 seconds must arrive as 1'900'000'000'250 milliseconds, so the fraction may
    // not be cut off. The comparison is exact because .25 has an exact binary form. The true in
    // the middle shows that a reply without "fresh" counts as fresh, and the attempt id comes from
    // the call, not from the reply.
    EXPECT_EQ(*first, (RealtimeToken{u"secret-1"_s,
                                     QDateTime::fromMSecsSinceEpoch(1'900'000'000'250, Qt::UTC),
                                     u"lease-1"_s, true, u"adm-1"_s, u"attempt-1"_s}));
    EXPECT_EQ(service.requests().first().json(),
              QJsonObject({{"languages"_L1, QJsonArray{u"hi"_s, u"en"_s}},
                           {"prompt"_L1, u"names"_s},
                           {"attemptId"_L1, u"attempt-1"_s}}));

    // "fresh" false is kept even for the attempt that minted it; a key without a prompt
    // leaves "prompt" out of its request.
    const RealtimeTokenKey plain = RealtimeTokenKey::make({u"en"_s}, std::nullopt);
    // This key differs from the first in languages and prompt, so the cached first credential
    // cannot answer it and the second reply is used.
    const TokenResult second = token(plain, u"attempt-2"_s);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->fresh);
    EXPECT_EQ(second->leaseId, std::nullopt);
    EXPECT_FALSE(service.requests().last().json().contains("prompt"_L1));
}

struct MalformedCase
{
    const char *name;
    const char *body;
};

// Each body is valid JSON that fails on one field: a missing value, a missing expiry, or an expiry
// of the wrong type.
constexpr MalformedCase kMalformedCases[] = {
    {"withoutValue", R"({"expires_at":1900000000})"},
    {"withoutExpiry", R"({"value":"secret"})"},
    {"expiryAsText", R"({"value":"secret","expires_at":"tomorrow"})"},
};

class MalformedMints : public RealtimeCalls, public testing::WithParamInterface<MalformedCase>
{
};

TEST_P(MalformedMints, AreMalformedAndNotCached)
{
    // One scripted reply serves both calls of the loop.
    service.script("POST", tokenPath, ScriptedReply::text(200, GetParam().body));

    // The second round proves that the failure was not stored: it must cost a second request and
    // give the same error.
    for (int call = 0; call < 2; ++call) {
        const TokenResult result = token(keyFor(u"words"_s));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), ProxyFailure(ProxyError{Kind::malformed}));
    }
    EXPECT_EQ(requestsTo(tokenPath), 2);
}

INSTANTIATE_TEST_SUITE_P(RealtimeCredentials, MalformedMints, testing::ValuesIn(kMalformedCases),
                         [](const auto &info) { return info.param.name; });

struct ReuseCase
{
    const char *name;
    double secondsLeft;
    qsizetype requests;
};

// The limit is strict: a stored credential is reused only with more than 60 seconds left. In the
// 60 row a little less than that remains by the second call, while the 61 row leaves about a
// second of slack for the test's own running time.
constexpr ReuseCase kReuseCases[] = {
    {"moreThanAMinuteLeftIsReused", 61, 1},
    {"aMinuteLeftIsMintedAgain", 60, 2},
    {"expiredIsMintedAgain", -5, 2},
};

class CredentialReuse : public RealtimeCalls, public testing::WithParamInterface<ReuseCase>
{
};

TEST_P(CredentialReuse, DependsOnTheTimeLeft)
{
    const ReuseCase &row = GetParam();
    service.script("POST", tokenPath,
                   {tokenReply(u"first"_s, row.secondsLeft), tokenReply(u"second"_s, 600)});

    // Succeeds even in the -5 row: a credential that has just been minted is handed to its caller
    // whatever time it has left. The limit matters only when a later call looks for a stored one.
    ASSERT_TRUE(token(keyFor(u"words"_s)));
    const TokenResult again = token(keyFor(u"words"_s), u"attempt-2"_s);
    ASSERT_TRUE(again);
    EXPECT_EQ(requestsTo(tokenPath), row.requests);
    EXPECT_EQ(again->value, row.requests == 1 ? u"first"_s : u"second"_s);
    // A reused credential comes back as stored, still carrying the attempt it was minted for.
    EXPECT_EQ(again->attemptId, row.requests == 1 ? u"attempt-1"_s : u"attempt-2"_s);
}

INSTANTIATE_TEST_SUITE_P(RealtimeCredentials, CredentialReuse, testing::ValuesIn(kReuseCases),
                         [](const auto &info) { return info.param.name; });

// Starts two mint calls that overlap and returns both results in call order. The keys are taken by
// value so that they live in the coroutine's frame; the client is only referenced and must outlive
// the task.
QCoro::Task<std::pair<TokenResult, TokenResult>>
twoAtOnce(ProxyClient &client, RealtimeTokenKey first, RealtimeTokenKey second)
{
    // Both calls start before either is awaited.
    QCoro::Task<TokenResult> a = client.realtimeToken(std::move(first), u"attempt-a"_s);
    QCoro::Task<TokenResult> b = client.realtimeToken(std::move(second), u"attempt-b"_s);
    std::pair<TokenResult, TokenResult> results;
    results.first = co_await std::move(a);
    results.second = co_await std::move(b);
    co_return results;
}

TEST_F(RealtimeCalls, ConcurrentCallsForOneKeyShareOneRequest)
{
    ScriptedReply slow = tokenReply(u"shared"_s, 600);
    // Keeps the first request open long enough for the second call to find it pending. With an
    // instant reply the test could not tell a shared request from a cache hit as clearly.
    slow.delay = 30ms;
    service.script("POST", tokenPath, slow);

    const auto results = test::runTask(twoAtOnce(*client, keyFor(u"a"_s), keyFor(u"a"_s)));
    ASSERT_TRUE(results);
    ASSERT_TRUE(results->first && results->second);
    EXPECT_EQ(*results->first, *results->second);
    // The shared credential carries the attempt id of the call that started the request, so the
    // second caller also sees "attempt-a".
    EXPECT_EQ(results->first->attemptId, u"attempt-a"_s);
    EXPECT_EQ(requestsTo(tokenPath), 1);

    // The first start owns the fresh credential's admission, every later one asks its own.
    EXPECT_TRUE(client->spendAdmission(keyFor(u"a"_s).key));
    EXPECT_FALSE(client->spendAdmission(keyFor(u"a"_s).key));
}

TEST_F(RealtimeCalls, DifferentPromptsMakeDifferentRequests)
{
    service.script("POST", tokenPath, tokenReply(u"any"_s, 600));

    // Same language, and one prompt is a prefix of the other; the keys must still count as
    // different, so neither call may join the other's request.
    const auto results = test::runTask(twoAtOnce(*client, keyFor(u"a"_s), keyFor(u"a b"_s)));
    ASSERT_TRUE(results && results->first && results->second);
    EXPECT_EQ(requestsTo(tokenPath), 2);
}

TEST_F(RealtimeCalls, EveryWaiterGetsTheFailureAndTheNextCallTriesAgain)
{
    ScriptedReply failure = ScriptedReply::text(500, "down");
    failure.delay = 30ms;
    // The failure comes first and the good reply second, so a "later" value can only come from a
    // second request.
    service.script("POST", tokenPath, {failure, tokenReply(u"later"_s, 600)});

    const auto results = test::runTask(twoAtOnce(*client, keyFor(u"a"_s), keyFor(u"a"_s)));
    ASSERT_TRUE(results);
    const ProxyFailure expected = ProxyError::badResponse(500, u"down"_s);
    // Both callers receive the same status and body from the one failed request, not a
    // cancellation or an error of their own.
    EXPECT_EQ(results->first, TokenResult(std::unexpected(expected)));
    EXPECT_EQ(results->second, TokenResult(std::unexpected(expected)));
    EXPECT_EQ(requestsTo(tokenPath), 1);

    const TokenResult next = token(keyFor(u"a"_s));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->value, u"later"_s);
    EXPECT_EQ(requestsTo(tokenPath), 2);
}

struct AbandonedCase
{
    const char *name;
    ScriptedReply first;
};

// Two ways a finished request can leave nothing worth keeping: it failed, or its credential has 30
// seconds left, which is under the 60-second reuse limit.
const AbandonedCase kAbandonedCases[] = {
    {"failedRequest", ScriptedReply::text(500, "down")},
    {"credentialNoLongerReusable", tokenReply(u"stale"_s, 30)},
};

class AbandonedMint : public RealtimeCalls, public testing::WithParamInterface<AbandonedCase>
{
};

// With every waiter gone, the finished request must still leave: the next call asks the
// service again instead of getting the old request's error or credential.
TEST_P(AbandonedMint, IsNotHandedToTheNextCall)
{
    ScriptedReply first = GetParam().first;
    // The delay must outlast the cancellation, so that the reply arrives after token() has
    // returned and while the spy below is waiting for it.
    first.delay = 50ms;
    service.script("POST", tokenPath, {first, tokenReply(u"new"_s, 600)});
    std::stop_source stop;
    // Cancels once the service has the request. Stopping earlier could prevent the request from
    // being sent, and then there would be nothing to abandon.
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [&stop] { stop.request_stop(); });
    QSignalSpy replies(&session, &QNetworkAccessManager::finished);

    const TokenResult cancelled = token(keyFor(u"a"_s), u"attempt-1"_s, stop.get_token());
    EXPECT_EQ(cancelled, TokenResult(std::unexpected(CancellationError{})));
    // wait() runs the event loop until the abandoned reply finishes. Without it the next call
    // could join the request still in flight instead of meeting its leftovers.
    ASSERT_TRUE(replies.wait(5000));
    // The handler refers to the local stop source, so it is removed before the second request.
    // With no receiver given, everything connected to this signal is disconnected.
    QObject::disconnect(&service, &LocalHttpService::requestReceived, nullptr, nullptr);

    const TokenResult next = token(keyFor(u"a"_s), u"attempt-2"_s);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->value, u"new"_s);
    EXPECT_EQ(requestsTo(tokenPath), 2);
}

INSTANTIATE_TEST_SUITE_P(RealtimeCredentials, AbandonedMint, testing::ValuesIn(kAbandonedCases),
                         [](const auto &info) { return info.param.name; });

// Same cancellation as in the abandoned cases, but the credential has 600 seconds left, so the
// late reply is worth storing and the next call needs no request.
TEST_F(RealtimeCalls, ACancelledWaiterLeavesTheRequestToFillTheCache)
{
    ScriptedReply slow = tokenReply(u"kept"_s, 600);
    slow.delay = 50ms;
    service.script("POST", tokenPath, slow);
    std::stop_source stop;
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [&stop] { stop.request_stop(); });
    QSignalSpy replies(&session, &QNetworkAccessManager::finished);

    EXPECT_FALSE(token(keyFor(u"a"_s), u"attempt-1"_s, stop.get_token()));
    ASSERT_TRUE(replies.wait(5000));

    const TokenResult cached = token(keyFor(u"a"_s), u"attempt-2"_s);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->value, u"kept"_s);
    EXPECT_EQ(requestsTo(tokenPath), 1);
    // The caller that started the mint left without using it, so the admission is still there for
    // the next start to spend.
    EXPECT_TRUE(client->spendAdmission(keyFor(u"a"_s).key));
}

TEST_F(RealtimeCalls, TheCacheKeepsFourKeysAndEvictsTheLeastRecentlyMinted)
{
    // Only the first reply is short-lived. With 30 seconds left, key 1 is stored but not reusable,
    // which forces the second mint for it below without any waiting.
    QList<ScriptedReply> replies{tokenReply(u"k1-short"_s, 30)};
    for (int reply = 0; reply < 10; ++reply)
        replies.append(tokenReply(u"long-%1"_s.arg(reply), 600));
    service.script("POST", tokenPath, replies);
    const QList<RealtimeTokenKey> keys{keyFor(u"1"_s), keyFor(u"2"_s), keyFor(u"3"_s),
                                       keyFor(u"4"_s), keyFor(u"5"_s)};

    // Indexes start at 0, so keys[0] is key 1. These four mints fill the cache in the order 1, 2,
    // 3, 4.
    for (int index = 0; index < 4; ++index)
        ASSERT_TRUE(token(keys[index]));
    EXPECT_TRUE(client->spendAdmission(keys[0].key));
    // Re-minting key 1 moves it behind key 4 and makes its admission unspent again.
    ASSERT_TRUE(token(keys[0]));
    EXPECT_EQ(requestsTo(tokenPath), 5);
    // A fifth key exceeds the limit of four. The mint order is now 2, 3, 4, 1, so key 2 has to go;
    // had key 1 kept its old place, it would be evicted instead.
    ASSERT_TRUE(token(keys[4]));
    EXPECT_EQ(requestsTo(tokenPath), 6);

    // Key 2 was the oldest and is gone with its admission; the other four are still cached.
    EXPECT_FALSE(client->spendAdmission(keys[1].key));
    EXPECT_TRUE(client->spendAdmission(keys[0].key));
    // Key 2 is left out because asking for it would mint and evict another key. The count staying
    // at 6 shows that these four lookups came from the cache.
    for (const int index : {0, 2, 3, 4})
        ASSERT_TRUE(token(keys[index]));
    EXPECT_EQ(requestsTo(tokenPath), 6);
    ASSERT_TRUE(token(keys[1]));
    EXPECT_EQ(requestsTo(tokenPath), 7);
}

TEST_F(RealtimeCalls, AClientThatGoesAwayStillHandsOutItsCredential)
{
    ScriptedReply slow = tokenReply(u"kept"_s, 600);
    slow.delay = 30ms;
    service.script("POST", tokenPath, slow);
    // Destroys the client while its call waits for the delayed reply, so the running call must not
    // depend on the client object once it is suspended.
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [this] { client.reset(); });

    const std::optional<TokenResult> result =
        test::runTask(client->realtimeToken(keyFor(u"a"_s), u"attempt-1"_s));
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->value, u"kept"_s);
}

struct AdmitCase
{
    const char *name;
    QList<ScriptedReply> replies;
    // Requests expected in total, the retry included.
    qsizetype requests;
    std::expected<QString, ProxyFailure> result;
};

// Any failure but the daily quota earns one more try, and after two failures the caller sees the
// second: 500 "first" followed by 503 "second" reports the 503. A 200 reply without an admission
// id also counts as a failure.
const AdmitCase kAdmitCases[] = {
    {"admitted", {ScriptedReply::json(200, {{"admissionId"_L1, u"adm-1"_s}})}, 1, u"adm-1"_s},
    {"dailyQuotaIsNotRetried",
     {ScriptedReply::text(429, R"({"error":"daily_quota"})")},
     1,
     std::unexpected(ProxyError{Kind::dailyQuota})},
    {"secondTryAfterAFailure",
     {ScriptedReply::text(500, "first"),
      ScriptedReply::json(200, {{"admissionId"_L1, u"adm-2"_s}})},
     2,
     u"adm-2"_s},
    {"twoFailuresGiveTheSecond",
     {ScriptedReply::text(500, "first"), ScriptedReply::text(503, "second")},
     2,
     std::unexpected(ProxyError::badResponse(503, u"second"_s))},
    {"undecodableIsRetriedToo",
     {ScriptedReply::json(200, {}), ScriptedReply::json(200, {})},
     2,
     std::unexpected(ProxyError{Kind::malformed})},
};

class Admission : public RealtimeCalls, public testing::WithParamInterface<AdmitCase>
{
};

TEST_P(Admission, TriesTwiceUnlessTheQuotaIsReached)
{
    const AdmitCase &row = GetParam();
    service.script("POST", admitPath, row.replies);

    const std::optional<std::expected<QString, ProxyFailure>> result =
        test::runTask(client->admitRealtime(u"lease-1"_s, u"attempt-1"_s));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, row.result);
    ASSERT_EQ(requestsTo(admitPath), row.requests);
    // Checks the retry as well as the first try: both must carry the same lease and attempt ids.
    for (const test::RecordedRequest &request : service.requests()) {
        EXPECT_EQ(request.json(),
                  QJsonObject({{"leaseId"_L1, u"lease-1"_s}, {"attemptId"_L1, u"attempt-1"_s}}));
    }
}

INSTANTIATE_TEST_SUITE_P(RealtimeCredentials, Admission, testing::ValuesIn(kAdmitCases),
                         [](const auto &info) { return info.param.name; });

using UsageResult = std::optional<std::expected<OkResponse, ProxyFailure>>;

struct UsageCase
{
    const char *name;
    ScriptedReply reply;
    // Absent when the report goes through.
    std::optional<ProxyError> error;
};

// Only the presence of "ok" matters, not its value: false passes, while a reply without it is
// malformed.
const UsageCase kUsageCases[] = {
    {"accepted", ScriptedReply::json(200, {{"ok"_L1, true}}), std::nullopt},
    {"okFalseCountsAsSent", ScriptedReply::json(200, {{"ok"_L1, false}}), std::nullopt},
    {"withoutOkIsMalformed", ScriptedReply::json(200, {}), ProxyError{Kind::malformed}},
    {"serviceFailure", ScriptedReply::text(500, "down"), ProxyError::badResponse(500, u"down"_s)},
};

class UsageReport : public RealtimeCalls, public testing::WithParamInterface<UsageCase>
{
};

// Calls send twice before awaiting either. The first call has to claim the report before it
// suspends, because the second begins while the first is still waiting for its reply. The client
// and the once object are referenced and must outlive both tasks.
QCoro::Task<std::pair<UsageResult, UsageResult>>
reportTwiceAtOnce(UsageReportOnce &once, ProxyClient &client, UsageSessionReport report)
{
    QCoro::Task<UsageResult> finish = once.send(client, report);
    QCoro::Task<UsageResult> cancel = once.send(client, report);
    std::pair<UsageResult, UsageResult> results;
    results.first = co_await std::move(finish);
    results.second = co_await std::move(cancel);
    co_return results;
}

// A session's finish delivery and a later cancel both report; the service hears of it once,
// whatever it answered, and without the consent check.
TEST_P(UsageReport, IsSentAtMostOncePerSession)
{
    const UsageCase &row = GetParam();
    ScriptedReply reply = row.reply;
    reply.delay = 20ms;
    service.script("POST", usagePath, reply);
    ProxyClient withoutStore({service.url(), u"token-123"_s}, session, nullptr);
    UsageReportOnce once;
    const UsageSessionReport report{1500, u"cloud"_s, u"adm-1"_s, 12.5};

    const auto results = test::runTask(reportTwiceAtOnce(once, withoutStore, report));
    // The outer optional tells whether this call sent anything; the expected inside it tells how
    // the service answered. A failed report therefore still has a value here.
    ASSERT_TRUE(results && results->first);
    if (row.error)
        EXPECT_EQ(*results->first, std::unexpected(ProxyFailure(*row.error)));
    else
        EXPECT_TRUE(*results->first);
    EXPECT_FALSE(results->second);
    // value() unwraps what runTask adds, so the check applies to send's own result: empty, because
    // the report has already gone out.
    EXPECT_FALSE(test::runTask(once.send(withoutStore, report)).value());
    // Holds in the error rows too: a report that failed counts as sent and is not tried again.
    EXPECT_TRUE(once.isSent());

    ASSERT_EQ(requestsTo(usagePath), 1);
    EXPECT_EQ(service.requests().first().json(), QJsonObject({{"durationMs"_L1, 1500},
                                                              {"sttEngine"_L1, u"cloud"_s},
                                                              {"admissionId"_L1, u"adm-1"_s},
                                                              {"providerAudioSeconds"_L1, 12.5}}));
}

INSTANTIATE_TEST_SUITE_P(RealtimeCredentials, UsageReport, testing::ValuesIn(kUsageCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(RealtimeCalls, AUsageReportLeavesOutWhatItDoesNotKnow)
{
    service.script("POST", usagePath, ScriptedReply::json(200, {{"ok"_L1, true}}));
    UsageReportOnce once;

    // The last two fields are left empty, and their keys must then be absent from the body, not
    // present as null.
    ASSERT_TRUE(test::runTask(once.send(*client, {800, u"on-device"_s, {}, {}})));
    EXPECT_EQ(service.requests().first().json(),
              QJsonObject({{"durationMs"_L1, 800}, {"sttEngine"_L1, u"on-device"_s}}));
}

} // namespace
