/*
 * Runs the browser-based Apple sign-in against a local HTTP service and a fake browser, from the
 * start request to the finished session. AppleSignIn scripts the start reply, lets the fake
 * browser answer with a callback, and runs authorize() until it yields a proof made of a state and
 * a verifier. Tables then vary one stage at a time: the token, the start reply, the callback, or
 * the way the page ends. AppleLinkFinish and AppleFinish begin where authorize() stops and hand a
 * fixed proof to ProxyClient. Replies have to be scripted before the call under test, because
 * running the task blocks the test until it ends.
 */
#include "Service/AppleWebSignIn.h"

#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "fake/FakeWebAuthSession.h"
#include "support/LocalHttpService.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::LocalHttpService;
using talmora::test::RecordedRequest;
using talmora::test::ScriptedReply;

namespace {

using Kind = ProxyError::Kind;
using Proof = ProxyClient::AppleWebProof;
using AuthorizeResult = std::expected<Proof, AppleSignInFailure>;

// Has the form the flow demands of a state: 64 lower-case hexadecimal digits. The bad states in
// the tables are made from it by one change, so its length, its letters and its final f all matter
// to them.
const QString kState = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;
// An address the flow accepts: https, the exact host with no port or user, and the exact path with
// no slash after it. The query shows that extra items after the path do no harm.
const QString kAuthorizationPage = u"https://appleid.apple.com/auth/authorize?client_id=app"_s;
const QString kStartPath = u"/api/auth/apple/web/start"_s;
// The path for a call with a token, even an empty one; without a token the request goes to
// kStartPath.
const QString kLinkStartPath = u"/api/auth/apple/web/link/start"_s;

// Both keys are required of a 200 reply. The undecodableSuccess row leaves url out and gets a
// JsonDecodingError instead of a rejection.
ScriptedReply startReply(const QString &state, const QString &url)
{
    return ScriptedReply::json(200, {{"state"_L1, state}, {"url"_L1, url}});
}

// Gives the accepted form of a callback: fixed scheme and host, no path, and state as the single
// query item.
QUrl callbackWithState(const QString &state)
{
    return QUrl(u"talmora-apple://callback?state="_s + state);
}

// Looks just for the three characters that set padded standard Base64 apart from the unpadded
// URL-safe kind. An empty text would pass, so callers check the length as well.
bool isURLSafeBase64(const QString &text)
{
    return !text.contains(u'+') && !text.contains(u'/') && !text.contains(u'=');
}

TEST(AppleWebVerifier, IsFortyThreeURLSafeCharactersWithItsDigestAsChallenge)
{
    const std::expected<AppleWebSignIn::Verifier, ProxyError> first =
        AppleWebSignIn::Verifier::make();
    const std::expected<AppleWebSignIn::Verifier, ProxyError> second =
        AppleWebSignIn::Verifier::make();
    // make() can fail, so the test stops here rather than read from an empty result below.
    ASSERT_TRUE(first && second);
    // 43 characters are what 32 bytes take without padding: 256 bits at 6 bits a character is
    // 42.7, rounded up.
    EXPECT_EQ(first->verifier.size(), 43);
    // A SHA-256 digest is 32 bytes whatever the input, which gives the same length.
    EXPECT_EQ(first->challenge.size(), 43);
    EXPECT_TRUE(isURLSafeBase64(first->verifier));
    EXPECT_TRUE(isURLSafeBase64(first->challenge));
    EXPECT_EQ(first->challenge, AppleWebSignIn::Verifier::challengeFor(first->verifier));
    // A constant verifier would pass all the checks above; this one requires fresh randomness from
    // call to call.
    EXPECT_NE(first->verifier, second->verifier);
}

// Fixes the hash input as the characters of the verifier. Hashing the 32 bytes they decode to
// would give a different challenge, and the service could not match the two.
TEST(AppleWebVerifier, ChallengeIsTheSha256OfTheVerifierText)
{
    // The published example pair of the verifier-and-challenge scheme.
    EXPECT_EQ(
        AppleWebSignIn::Verifier::challengeFor(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
        u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

// The browser is a fake that answers with whatever callback the test sets; the service is
// the local test service.
class AppleSignIn : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test waits on a service
        // that is not there.
        ASSERT_TRUE(service.isListening());
        WebAuthSession::install(&browser);
        // The handler reads callback when the page starts, not now, so a test may still change it
        // after SetUp. Without a value the page stays open and unanswered.
        browser.onStart = [this](FakeWebAuthSession &page) {
            if (callback)
                page.complete(*callback, std::nullopt);
        };
    }

    // The installed pointer is global and browser dies with the fixture, so it has to be taken
    // back before the next test.
    void TearDown() override { WebAuthSession::install(nullptr); }

    // Runs the flow to its end and returns its outcome. A run that gives no result turns into a
    // badResponse with status -1, which no table expects, so a hang shows up as a failed
    // comparison. No token means sign-in, a token means linking.
    AuthorizeResult authorize(std::optional<QString> token = std::nullopt,
                              std::stop_token cancel = {})
    {
        return test::runTask(signIn->authorize(service.url(), std::move(token), std::move(cancel)))
            .value_or(std::unexpected(ProxyError::badResponse(-1, u"watchdog"_s)));
    }

    // Both paths get the same reply, so a request to the wrong one still succeeds here and is
    // caught by the check of the recorded path.
    void scriptStart(const ScriptedReply &reply)
    {
        service.script("POST", kStartPath, reply);
        service.script("POST", kLinkStartPath, reply);
    }

    LocalHttpService service;
    QNetworkAccessManager session;
    FakeWebAuthSessions browser;
    // Declared after session and browser, so it is destroyed before them. It is held by pointer
    // because one test destroys it while its task is still waiting.
    std::unique_ptr<AppleWebSignIn> signIn = std::make_unique<AppleWebSignIn>(session);
    std::optional<QUrl> callback = callbackWithState(kState);
};

// One call of authorize() with the path and header it must produce. A missing token and an empty
// one are different inputs.
struct StartCase
{
    const char *name;
    std::optional<QString> token;
    QString path;
    // Absent when the request must carry no Authorization header at all.
    std::optional<QByteArray> authorization;
};

const StartCase kStartCases[] = {
    {"signInCarriesNoToken", std::nullopt, kStartPath, std::nullopt},
    {"linkCarriesTheBearerToken", u"token-123"_s, kLinkStartPath, "Bearer token-123"},
    // HTTP drops the blank at the end of a header value: "Bearer " arrives as "Bearer".
    {"anEmptyTokenStillLinks", QString(), kLinkStartPath, "Bearer"},
};

// Adds a parameter to the existing fixture; WithParamInterface is the way to do so when the base
// is already a testing::Test.
class AppleStart : public AppleSignIn, public testing::WithParamInterface<StartCase>
{
};

TEST_P(AppleStart, SendsTheChallengeOfTheVerifierItProves)
{
    const StartCase &row = GetParam();
    scriptStart(startReply(kState, kAuthorizationPage));

    const AuthorizeResult proof = authorize(row.token);
    ASSERT_TRUE(proof);
    EXPECT_EQ(proof->state, kState);

    // A single request, because authorize() stops at the proof and leaves the finish call to
    // ProxyClient.
    ASSERT_EQ(service.requests().size(), 1);
    const RecordedRequest &sent = service.requests().first();
    EXPECT_EQ(sent.path, row.path);
    EXPECT_EQ(sent.header("Authorization"), row.authorization);
    EXPECT_FALSE(sent.header("X-Talmora-Source"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    // The challenge is computed again from the verifier in the proof, which ties the two together.
    // Comparing the whole object also shows that the verifier itself is not sent at this stage.
    EXPECT_EQ(
        sent.json(),
        QJsonObject({{"challenge"_L1, AppleWebSignIn::Verifier::challengeFor(proof->verifier)}}));

    ASSERT_EQ(browser.madeCount(), 1);
    EXPECT_TRUE(browser.alive().isEmpty());
}

// The row names become part of the test names, so they may hold just letters, digits and
// underscores and must differ within a table.
INSTANTIATE_TEST_SUITE_P(AppleWebSignIn, AppleStart, testing::ValuesIn(kStartCases),
                         [](const auto &info) { return info.param.name; });

struct StartReplyCase
{
    const char *name;
    ScriptedReply reply;
    AppleSignInFailure failure;
};

// Defined ahead of the tables that copy it, since objects at namespace scope in one source file
// are initialised from top to bottom.
const AppleSignInFailure kRejected = ProxyError{Kind::appleRejected};

// The state rows miss the 64-digit form by one step: 63 digits, 65 digits, a g in the last place,
// or a line feed at the end, which a $ anchor in a regular expression would let through. The page
// rows show that the address is compared strictly: even port 443, the default for https, is
// refused. Of the status rows, 500 keeps its number but loses the body "trace".
const StartReplyCase kStartReplyCases[] = {
    {"stateWithUpperCase", startReply(kState.toUpper(), kAuthorizationPage), kRejected},
    {"stateOf63Digits", startReply(kState.left(63), kAuthorizationPage), kRejected},
    {"stateOf65Digits", startReply(kState + u'0', kAuthorizationPage), kRejected},
    {"stateWithOtherCharacter", startReply(kState.left(63) + u'g', kAuthorizationPage), kRejected},
    {"stateWithLineFeed", startReply(kState + u'\n', kAuthorizationPage), kRejected},
    {"pageOverHttp", startReply(kState, u"http://appleid.apple.com/auth/authorize"_s), kRejected},
    {"pageWithPort", startReply(kState, u"https://appleid.apple.com:443/auth/authorize"_s),
     kRejected},
    {"pageWithUser", startReply(kState, u"https://me@appleid.apple.com/auth/authorize"_s),
     kRejected},
    {"pageWithPassword", startReply(kState, u"https://me:pw@appleid.apple.com/auth/authorize"_s),
     kRejected},
    {"pageWithTrailingSlash", startReply(kState, u"https://appleid.apple.com/auth/authorize/"_s),
     kRejected},
    {"pageOnOtherHost", startReply(kState, u"https://appleid.apple.com.example/auth/authorize"_s),
     kRejected},
    {"unauthorized", ScriptedReply::text(401, ""), kRejected},
    {"alreadyLinked", ScriptedReply::text(409, R"({"error":"apple_already_linked"})"),
     ProxyError{Kind::appleAlreadyLinked}},
    {"unavailable", ScriptedReply::text(503, "maintenance"), ProxyError{Kind::appleUnavailable}},
    {"otherStatusKeepsNoBody", ScriptedReply::text(500, "trace"), ProxyError::badResponse(500, {})},
    {"undecodableSuccess", ScriptedReply::json(200, {{"state"_L1, kState}}), JsonDecodingError{}},
};

class AppleStartReply : public AppleSignIn, public testing::WithParamInterface<StartReplyCase>
{
};

TEST_P(AppleStartReply, ThatFailsShowsNoPage)
{
    scriptStart(GetParam().reply);

    EXPECT_EQ(authorize(), AuthorizeResult(std::unexpected(GetParam().failure)));
    // The reply is checked in full before a page is made, so a bad one leaves no trace in the
    // browser.
    EXPECT_EQ(browser.madeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(AppleWebSignIn, AppleStartReply, testing::ValuesIn(kStartReplyCases),
                         [](const auto &info) { return info.param.name; });

struct CallbackCase
{
    const char *name;
    QString callback;
    // Absent when the callback is accepted.
    std::optional<AppleSignInFailure> failure;
};

// The state has to match before an error item counts: with the state it is a cancel, without it a
// rejection. Beyond that nothing extra is tolerated, not even the path "/". The mismatch row swaps
// the final f of kState for an e, so it is well formed and differs in one digit.
const CallbackCase kCallbackCases[] = {
    {"theStateAlone", u"talmora-apple://callback?state="_s + kState, std::nullopt},
    {"anErrorItemIsACancel", u"talmora-apple://callback?state="_s + kState + u"&error=denied"_s,
     CancellationError{}},
    {"otherScheme", u"talmora-other://callback?state="_s + kState, kRejected},
    {"wrongHost", u"talmora-apple://elsewhere?state="_s + kState, kRejected},
    {"aPath", u"talmora-apple://callback/done?state="_s + kState, kRejected},
    {"aRootPath", u"talmora-apple://callback/?state="_s + kState, kRejected},
    {"twoStateItems", u"talmora-apple://callback?state="_s + kState + u"&state="_s + kState,
     kRejected},
    {"stateThatDoesNotMatch", u"talmora-apple://callback?state="_s + kState.left(63) + u'e',
     kRejected},
    {"stateWithoutValue", u"talmora-apple://callback?state"_s, kRejected},
    {"noQuery", u"talmora-apple://callback"_s, kRejected},
    {"errorWithoutState", u"talmora-apple://callback?error=denied"_s, kRejected},
    {"anotherItem", u"talmora-apple://callback?state="_s + kState + u"&code=1"_s, kRejected},
    {"aFragment", u"talmora-apple://callback?state="_s + kState + u"#top"_s, kRejected},
    {"aPort", u"talmora-apple://callback:8080?state="_s + kState, kRejected},
    {"aUser", u"talmora-apple://me@callback?state="_s + kState, kRejected},
};

class AppleCallback : public AppleSignIn, public testing::WithParamInterface<CallbackCase>
{
};

TEST_P(AppleCallback, IsAcceptedOnlyWhenItIsExactlyTheFlowsOwn)
{
    const CallbackCase &row = GetParam();
    scriptStart(startReply(kState, kAuthorizationPage));
    // Strict parsing takes the row as written, without the repairs of the tolerant mode. The
    // handler from SetUp passes this value on when the page starts.
    callback = QUrl(row.callback, QUrl::StrictMode);

    const AuthorizeResult result = authorize();
    if (row.failure) {
        EXPECT_EQ(result, AuthorizeResult(std::unexpected(*row.failure)));
        return;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state, kState);
    EXPECT_EQ(result->verifier.size(), 43);
}

INSTANTIATE_TEST_SUITE_P(AppleWebSignIn, AppleCallback, testing::ValuesIn(kCallbackCases),
                         [](const auto &info) { return info.param.name; });

struct EndingCase
{
    const char *name;
    bool startSucceeds;
    std::optional<WebAuthSession::Error> error;
    AppleSignInFailure failure;
};

// A page that cannot start and an error with its second field set both end as appleUnavailable. An
// error without that field passes through with its text, and an ending with neither URL nor error
// counts as rejected, not as cancelled.
const EndingCase kEndingCases[] = {
    {"pageCannotBeShown", false, std::nullopt, ProxyError{Kind::appleUnavailable}},
    {"browserReportsAnError", true, WebAuthSession::Error{u"closed by the user"_s},
     WebAuthSession::Error{u"closed by the user"_s}},
    {"neitherURLNorError", true, std::nullopt, kRejected},
    {"browserRefusesAfterTheStart", true, WebAuthSession::Error{u"no browser"_s, true},
     ProxyError{Kind::appleUnavailable}},
};

class AppleBrowserEnding : public AppleSignIn, public testing::WithParamInterface<EndingCase>
{
};

TEST_P(AppleBrowserEnding, WithoutACallbackEndsTheSignIn)
{
    const EndingCase &row = GetParam();
    scriptStart(startReply(kState, kAuthorizationPage));
    browser.startSucceeds = row.startSucceeds;
    // Replaces the handler from SetUp, so the fixture's callback plays no part in these rows.
    browser.onStart = [&row](FakeWebAuthSession &page) { page.complete(std::nullopt, row.error); };

    EXPECT_EQ(authorize(), AuthorizeResult(std::unexpected(row.failure)));
    EXPECT_TRUE(browser.alive().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(AppleWebSignIn, AppleBrowserEnding, testing::ValuesIn(kEndingCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(AppleSignIn, ThePageIsShownForTheStartReplysAddress)
{
    scriptStart(startReply(kState, kAuthorizationPage));
    QUrl shown;
    QString scheme;
    // The values are copied out here because the page no longer exists once authorize() has
    // returned.
    browser.onStart = [&](FakeWebAuthSession &page) {
        shown = page.url;
        scheme = page.callbackScheme;
        page.complete(callbackWithState(kState), std::nullopt);
    };

    ASSERT_TRUE(authorize());
    EXPECT_EQ(shown, QUrl(kAuthorizationPage));
    EXPECT_EQ(scheme, u"talmora-apple"_s);
}

TEST_F(AppleSignIn, CancellingWhileThePageIsShownClosesIt)
{
    scriptStart(startReply(kState, kAuthorizationPage));
    std::stop_source stop;
    // Stops the flow without answering the page, so the stop request is what has to end the wait.
    browser.onStart = [&stop](FakeWebAuthSession &) { stop.request_stop(); };

    EXPECT_EQ(authorize(std::nullopt, stop.get_token()),
              AuthorizeResult(std::unexpected(CancellationError{})));
    // Exactly one cancel reaches the browser; the flow must not close the same page twice.
    EXPECT_EQ(browser.cancelCount(), 1);
    EXPECT_TRUE(browser.alive().isEmpty());
}

TEST_F(AppleSignIn, ASignInObjectThatGoesAwayEndsItsWaitAsCancelled)
{
    scriptStart(startReply(kState, kAuthorizationPage));
    browser.onStart = [this](FakeWebAuthSession &) {
        // Queued, so the reset runs from the event loop after this handler has returned, and the
        // object is not destroyed beneath the call that started the page.
        QMetaObject::invokeMethod(
            &service, [this] { signIn.reset(); }, Qt::QueuedConnection);
    };

    // The task outlives the object that made it and still delivers a result.
    EXPECT_EQ(authorize(), AuthorizeResult(std::unexpected(CancellationError{})));
    EXPECT_TRUE(browser.alive().isEmpty());
}

struct LinkFinishCase
{
    const char *name;
    ScriptedReply reply;
    // Absent when the link succeeds.
    std::optional<ProxyError> error;
};

// A 200 is not enough: ok must be true, and both false and an undecodable body end as malformed.
// The 409 codes are found in plain text too, not just in JSON. A 409 without a known code keeps
// the status and drops the body.
const LinkFinishCase kLinkFinishCases[] = {
    {"linked", ScriptedReply::json(200, {{"ok"_L1, true}}), std::nullopt},
    {"okFalse", ScriptedReply::json(200, {{"ok"_L1, false}}), ProxyError{Kind::malformed}},
    {"undecodable", ScriptedReply::text(200, "linked"), ProxyError{Kind::malformed}},
    {"alreadyLinked", ScriptedReply::text(409, "apple_already_linked"),
     ProxyError{Kind::appleAlreadyLinked}},
    {"accountExists", ScriptedReply::text(409, "account_not_linked"),
     ProxyError{Kind::appleAccountExists}},
    {"conflictWithoutCode", ScriptedReply::text(409, "conflict"), ProxyError::badResponse(409, {})},
    {"rejected", ScriptedReply::text(401, ""), ProxyError{Kind::appleRejected}},
};

class AppleLinkFinish : public AppleSignIn, public testing::WithParamInterface<LinkFinishCase>
{
};

TEST_P(AppleLinkFinish, SucceedsOnlyWhenTheServiceSaysOk)
{
    const LinkFinishCase &row = GetParam();
    service.script("POST", u"/api/auth/apple/web/link/finish"_s, row.reply);
    // The missing settings store shows that finishing a link does not depend on the consent kept
    // there.
    ProxyClient client({service.url(), u"token-123"_s}, session, nullptr);
    const Proof proof{kState, u"the-verifier"_s};

    // Two layers: the outer optional is empty when the run gave no result, the inner value is the
    // outcome of the call.
    const std::optional<std::expected<void, ProxyFailure>> result =
        test::runTask(client.finishAppleLink(proof));
    ASSERT_TRUE(result);
    if (row.error)
        EXPECT_EQ(*result, std::unexpected(ProxyFailure(*row.error)));
    else
        EXPECT_TRUE(*result);

    // Holds for the failing rows as well, so a refused link is not tried again.
    ASSERT_EQ(service.requests().size(), 1);
    const RecordedRequest &sent = service.requests().first();
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer token-123"));
    EXPECT_FALSE(sent.header("X-Talmora-Source"));
    EXPECT_EQ(sent.json(), QJsonObject({{"state"_L1, kState}, {"verifier"_L1, u"the-verifier"_s}}));
}

INSTANTIATE_TEST_SUITE_P(AppleWebSignIn, AppleLinkFinish, testing::ValuesIn(kLinkFinishCases),
                         [](const auto &info) { return info.param.name; });

QJsonObject appleLinkedMeJson()
{
    return {{"userId"_L1, u"u-1"_s},  {"email"_L1, u"ada@example.com"_s}, {"name"_L1, u"Ada"_s},
            {"role"_L1, u"member"_s}, {"status"_L1, u"active"_s},         {"appleLinked"_L1, true}};
}

// Puts the token in a response header and leaves the user object in the body empty. A session with
// a full identity can therefore have come from the /v1/me reply alone.
ScriptedReply finished(const QByteArray &headerName, const QByteArray &token)
{
    ScriptedReply reply = ScriptedReply::json(200, {{"user"_L1, QJsonObject()}});
    reply.headers.append({headerName, token});
    return reply;
}

struct FinishCase
{
    const char *name;
    ScriptedReply finish;
    ScriptedReply me;
    // Absent when the sign-in succeeds with the token "tok-1".
    std::optional<ProxyFailure> failure;
    // How many account requests follow the finish call: 0 when its reply already fails, 1 once a
    // token was received.
    qsizetype meRequests;
};

// The header name is matched without regard to case, and an empty token counts as none. In the
// last row the 401 comes from the account request, so it means sessionExpired and not
// appleRejected as it would on an Apple call.
const FinishCase kFinishCases[] = {
    {"tokenHeader", finished("set-auth-token", "tok-1"),
     ScriptedReply::json(200, appleLinkedMeJson()), std::nullopt, 1},
    {"tokenHeaderCapitalised", finished("Set-Auth-Token", "tok-1"),
     ScriptedReply::json(200, appleLinkedMeJson()), std::nullopt, 1},
    {"noTokenHeader", ScriptedReply::json(200, {}), ScriptedReply::json(200, appleLinkedMeJson()),
     ProxyError{Kind::malformed}, 0},
    {"emptyTokenHeader", finished("set-auth-token", ""),
     ScriptedReply::json(200, appleLinkedMeJson()), ProxyError{Kind::malformed}, 0},
    {"conflictWithoutCode", ScriptedReply::text(409, "conflict"),
     ScriptedReply::json(200, appleLinkedMeJson()), ProxyError::badResponse(409, {}), 0},
    {"accountExists", ScriptedReply::text(409, "account_not_linked"),
     ScriptedReply::json(200, appleLinkedMeJson()), ProxyError{Kind::appleAccountExists}, 0},
    {"unavailable", ScriptedReply::text(503, ""), ScriptedReply::json(200, appleLinkedMeJson()),
     ProxyError{Kind::appleUnavailable}, 0},
    {"accountLoadFails", finished("set-auth-token", "tok-1"), ScriptedReply::text(401, ""),
     ProxyError{Kind::sessionExpired}, 1},
};

class AppleFinish : public testing::TestWithParam<FinishCase>,
                    protected test::ServiceTestEnvironment
{
protected:
    void SetUp() override { ASSERT_TRUE(environmentReady()); }
};

TEST_P(AppleFinish, TurnsTheProofIntoASignedInSession)
{
    const FinishCase &row = GetParam();
    service.script("POST", u"/api/auth/apple/web/finish"_s, row.finish);
    service.script("GET", u"/v1/me"_s, row.me);
    const Proof proof{kState, u"the-verifier"_s};

    // A static call that needs no client, since there is no token to configure one with yet.
    const std::optional<std::expected<AuthSession, ProxyFailure>> result =
        test::runTask(ProxyClient::finishAppleSignIn(proof, service.url(), session));
    ASSERT_TRUE(result);
    if (row.failure) {
        EXPECT_EQ(*result, std::unexpected(*row.failure));
    } else {
        ASSERT_TRUE(*result);
        // The session must equal one built from the account reply plus the token from the header.
        EXPECT_EQ(**result, AuthSession(*MeResponse::fromJson(appleLinkedMeJson()), u"tok-1"_s));
    }

    const RecordedRequest &finish = service.requests().first();
    EXPECT_EQ(finish.path, u"/api/auth/apple/web/finish"_s);
    EXPECT_FALSE(finish.header("Authorization"));
    EXPECT_FALSE(finish.header("X-Talmora-Source"));
    EXPECT_EQ(finish.json(),
              QJsonObject({{"state"_L1, kState}, {"verifier"_L1, u"the-verifier"_s}}));
    // One finish request plus the expected account requests, so 2 for the rows that got a token
    // and 1 for the others.
    ASSERT_EQ(service.requests().size(), 1 + row.meRequests);
    if (row.meRequests > 0) {
        EXPECT_EQ(service.requests().last().header("Authorization"), QByteArray("Bearer tok-1"));
    }
}

INSTANTIATE_TEST_SUITE_P(AppleWebSignIn, AppleFinish, testing::ValuesIn(kFinishCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
