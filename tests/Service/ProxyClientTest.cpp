/*
 * Checks how ProxyClient builds requests, turns replies into errors and holds calls back without
 * consent. The first tables feed plain values to its static functions, while later tests send real
 * requests to a LocalHttpService and read what arrived. A checked post() passes through consent,
 * encoding, transport, the status map and decoding, and the stage that fails decides which
 * alternative of ProxyFailure comes back. Consent is looked at again when the reply is in, so one
 * test withdraws it from the requestReceived signal.
 */
#include "Service/ProxyClient.h"

#include "Shared/ClientSource.h"
#include "Shared/SharedStore.h"

#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "support/LocalHttpService.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using talmora::test::LocalHttpService;
using talmora::test::RecordedRequest;
using talmora::test::ScriptedReply;

namespace {

using Kind = ProxyError::Kind;

// A request record of the kind the realtime and usage calls send.
struct Report
{
    double seconds = 0;
    QString engine;

    // post() takes its body as a type with toJson(), so any small record like this one can stand
    // for a real report.
    QJsonObject toJson() const { return {{"seconds"_L1, seconds}, {"engine"_L1, engine}}; }
};

struct MessageCase
{
    const char *name;
    Kind kind;
    const char *message;
};

constexpr MessageCase kMessageCases[] = {
    {"badResponse", Kind::badResponse, "that didn't work. try again."},
    {"pendingApproval", Kind::pendingApproval,
     "you're on the waitlist. the key unlocks when you're approved."},
    {"dailyQuota", Kind::dailyQuota, "daily limit reached. try again tomorrow."},
    {"sessionExpired", Kind::sessionExpired, "your sign-in expired. sign in again."},
    {"invalidCredentials", Kind::invalidCredentials,
     "that email and password don't match. check them or reset your password."},
    {"appleRejected", Kind::appleRejected, "sign in with apple didn't go through. try again."},
    {"appleAccountExists", Kind::appleAccountExists,
     "this email already has a talmora account. sign in with your password."},
    {"appleAlreadyLinked", Kind::appleAlreadyLinked,
     "this apple id is already linked to another talmora account."},
    {"appleUnavailable", Kind::appleUnavailable, "sign in with apple isn't available right now."},
    {"recoveryUnavailable", Kind::recoveryUnavailable,
     "password reset isn't available right now. try later or contact support@talmora.app."},
    {"malformed", Kind::malformed, "that didn't come back right."},
};

class ProxyErrorMessages : public testing::TestWithParam<MessageCase>
{
};

TEST_P(ProxyErrorMessages, EveryCaseHasItsSentence)
{
    const MessageCase &row = GetParam();
    ProxyError error{row.kind};
    // Given a status and a body here to show that neither finds its way into the sentence the user
    // reads.
    if (row.kind == Kind::badResponse)
        error = ProxyError::badResponse(503, u"upstream exploded"_s);
    EXPECT_EQ(message(error), QString::fromUtf8(row.message));
}

INSTANTIATE_TEST_SUITE_P(ProxyClient, ProxyErrorMessages, testing::ValuesIn(kMessageCases),
                         [](const auto &info) { return info.param.name; });

struct StatusCase
{
    const char *name;
    int status;
    // A view is enough because the rows point at string literals, which live as long as the
    // program.
    QByteArrayView body;
    // Absent for a success.
    std::optional<Kind> kind;
};

// Success runs from 200 to 299. A 401 means sessionExpired whatever its body says. The other codes
// are searched for anywhere in the body, with case, and count just with their own status:
// daily_quota is a quota error on 429 but a plain badResponse on 500. Status 0 is a reply that was
// not HTTP.
const StatusCase kStatusCases[] = {
    {"ok", 200, "{}", std::nullopt},
    {"lastSuccess", 299, "", std::nullopt},
    {"unauthorizedWhateverTheBody", 401, R"({"error":"pending_approval"})", Kind::sessionExpired},
    {"pendingApprovalAnywhere", 403, "you are pending_approval, sorry", Kind::pendingApproval},
    {"forbiddenOtherwise", 403, R"({"error":"blocked"})", Kind::badResponse},
    {"pendingApprovalIsCaseSensitive", 403, "PENDING_APPROVAL", Kind::badResponse},
    {"dailyQuotaAnywhere", 429, R"({"error":"daily_quota","retry":"tomorrow"})", Kind::dailyQuota},
    {"tooManyWithoutBody", 429, "", Kind::badResponse},
    {"quotaCodeOnOtherStatus", 500, "daily_quota", Kind::badResponse},
    {"notHttp", 0, "raw bytes", Kind::badResponse},
    {"redirectNotFollowed", 302, "", Kind::badResponse},
};

class StatusMap : public testing::TestWithParam<StatusCase>
{
};

TEST_P(StatusMap, MapsAReplyToSuccessOrItsError)
{
    const StatusCase &row = GetParam();
    const ServiceReply reply{row.status, row.body.toByteArray(), {}};
    const std::expected<void, ProxyError> result = ProxyClient::validate(reply);
    if (!row.kind) {
        EXPECT_TRUE(result);
        return;
    }
    ASSERT_FALSE(result);
    // A badResponse keeps the status and the body, so the expected value needs both; the other
    // kinds carry nothing from the reply.
    ProxyError expected{*row.kind};
    if (*row.kind == Kind::badResponse)
        expected = ProxyError::badResponse(row.status, QString::fromUtf8(row.body));
    EXPECT_EQ(result.error(), expected);
}

INSTANTIATE_TEST_SUITE_P(ProxyClient, StatusMap, testing::ValuesIn(kStatusCases),
                         [](const auto &info) { return info.param.name; });

TEST(ProxyClient, InvalidUtf8InAnErrorBodyBecomesReplacementCharacters)
{
    const ServiceReply reply{500, QByteArray("bad \xff\xfe end"), {}};
    const std::expected<void, ProxyError> result = ProxyClient::validate(reply);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::badResponse);
    // Checks the two ends and leaves open how many replacement characters the two bad bytes turn
    // into.
    EXPECT_TRUE(result.error().body.startsWith(u"bad \uFFFD"_s));
    EXPECT_TRUE(result.error().body.endsWith(u"\uFFFD end"_s));
}

struct AppleCase
{
    const char *name;
    int status;
    QByteArrayView body;
    Kind kind;
};

// The second row holds both codes with account_not_linked first, so the order of the checks
// decides and not the position in the body. A 401 is appleRejected here, where the general map
// says sessionExpired.
const AppleCase kAppleCases[] = {
    {"rejected", 401, "", Kind::appleRejected},
    {"alreadyLinkedWinsOverNotLinked", 409, "account_not_linked apple_already_linked",
     Kind::appleAlreadyLinked},
    {"accountExists", 409, R"({"error":"account_not_linked"})", Kind::appleAccountExists},
    {"conflictWithoutCode", 409, "something else", Kind::badResponse},
    {"unavailable", 503, "", Kind::appleUnavailable},
    {"otherStatus", 500, "details", Kind::badResponse},
    {"notHttp", 0, "details", Kind::badResponse},
};

class AppleMap : public testing::TestWithParam<AppleCase>
{
};

TEST_P(AppleMap, NeverKeepsTheBody)
{
    const AppleCase &row = GetParam();
    const ProxyError error = ProxyClient::appleError(row.status, row.body.toByteArray());
    // The body is dropped even for a badResponse: 500 with "details" must equal a 500 with an
    // empty body.
    const ProxyError expected = row.kind == Kind::badResponse
                                    ? ProxyError::badResponse(row.status, {})
                                    : ProxyError{row.kind};
    EXPECT_EQ(error, expected);
}

INSTANTIATE_TEST_SUITE_P(ProxyClient, AppleMap, testing::ValuesIn(kAppleCases),
                         [](const auto &info) { return info.param.name; });

struct HeaderCase
{
    const char *name;
    const char *method;
    const char *path;
    bool source;
    bool authorization;
};

// The v1 rows carry both the source header and the token. The api/auth rows carry no source
// header, and of these the two link paths alone carry the token.
constexpr HeaderCase kHeaderCases[] = {
    {"realtimeToken", "POST", "v1/realtime/token", true, true},
    {"realtimeAdmit", "POST", "v1/realtime/admit", true, true},
    {"usageSession", "POST", "v1/usage/session", true, true},
    {"loadAccount", "GET", "v1/me", true, true},
    {"deleteAccount", "DELETE", "v1/me", true, true},
    {"emailSignIn", "POST", "api/auth/sign-in/email", false, false},
    {"passwordReset", "POST", "api/auth/request-password-reset", false, false},
    {"appleStart", "POST", "api/auth/apple/web/start", false, false},
    {"appleLinkStart", "POST", "api/auth/apple/web/link/start", false, true},
    {"appleFinish", "POST", "api/auth/apple/web/finish", false, false},
    {"appleLinkFinish", "POST", "api/auth/apple/web/link/finish", false, true},
};

class RequestHeaders : public testing::TestWithParam<HeaderCase>
{
};

TEST_P(RequestHeaders, GoOutAsTheServiceExpectsThem)
{
    const HeaderCase &row = GetParam();
    LocalHttpService service;
    ASSERT_TRUE(service.isListening());
    QNetworkAccessManager session;
    const QByteArray method(row.method);
    // GET and DELETE go without a body, which lets the same test check that Content-Type is then
    // left out.
    const std::optional<QByteArray> body =
        method == "POST" ? std::optional<QByteArray>(R"({"a":1})") : std::nullopt;

    // The token is configured for each row, so leaving it out is makeRequest's own choice, made
    // from the path. The base address has a path too, which must stay in front: "v1/me" has to
    // arrive as "/api/v1/me".
    const ServiceRequest request = ProxyClient::makeRequest(
        {service.url(u"api"), u"token-123"_s}, method, QString::fromUtf8(row.path), body);
    EXPECT_EQ(request.timeout, 20s);
    // Asks only that the run gave a result. No reply is scripted, since the test is about the
    // request.
    ASSERT_TRUE(test::runTask(ServiceTransport::send(session, request)));

    ASSERT_EQ(service.requests().size(), 1);
    const RecordedRequest &sent = service.requests().first();
    EXPECT_EQ(sent.method, method);
    EXPECT_EQ(sent.path, u"/api/"_s + QString::fromUtf8(row.path));
    EXPECT_EQ(sent.header("Authorization"),
              row.authorization ? std::optional<QByteArray>("Bearer token-123") : std::nullopt);
    EXPECT_EQ(sent.header("X-Talmora-Source"),
              row.source ? std::optional<QByteArray>(ClientSource::current().toRaw().toLatin1())
                         : std::nullopt);
    EXPECT_EQ(sent.header("Content-Type"),
              body ? std::optional<QByteArray>("application/json") : std::nullopt);
    EXPECT_EQ(sent.body, body.value_or(QByteArray()));
    EXPECT_FALSE(sent.header("Cookie"));
}

INSTANTIATE_TEST_SUITE_P(ProxyClient, RequestHeaders, testing::ValuesIn(kHeaderCases),
                         [](const auto &info) { return info.param.name; });

TEST(ProxyClient, AnEmptyTokenStillSendsTheBearerWord)
{
    const ServiceRequest request = ProxyClient::makeRequest(
        {QUrl(u"https://service.test/"_s), QString()}, "GET", u"v1/me", std::nullopt);
    // Looks at the header before it is sent, while the blank after the word is still there. An
    // empty token is not treated as a missing one.
    EXPECT_EQ(request.request.rawHeader("Authorization"), "Bearer ");
}

struct ServiceURLCase
{
    const char *name;
    const char *variable;
    // Null: the built-in service.
    const char16_t *expected;
};

// Over https any host will do. Plain http is limited to this machine: the whole 127 range,
// localhost and the IPv6 loopback. The lookalike row begins with "localhost" but is another host,
// so comparing a prefix would not be enough. A refused value falls back to the built-in service
// and raises no error.
const ServiceURLCase kServiceURLCases[] = {
    {"unset", nullptr, nullptr},
    {"https", "https://staging.talmora.test/v2/", u"https://staging.talmora.test/v2/"},
    {"httpLoopback", "http://127.0.0.1:8787/dev/", u"http://127.0.0.1:8787/dev/"},
    {"httpLoopbackRange", "http://127.8.0.1/", u"http://127.8.0.1/"},
    {"httpLocalhost", "http://localhost:8787/", u"http://localhost:8787/"},
    {"httpIPv6Loopback", "http://[::1]:8787/", u"http://[::1]:8787/"},
    {"httpElsewhere", "http://api.talmora.app/", nullptr},
    {"httpLocalNetwork", "http://192.168.1.2:8787/", nullptr},
    {"httpLocalhostLookalike", "http://localhost.evil.test/", nullptr},
    {"otherScheme", "ftp://127.0.0.1/", nullptr},
    {"fileScheme", "file:///tmp/service", nullptr},
    {"noHost", "https:///v1", nullptr},
    {"notAURL", "not a url", nullptr},
};

class ServiceURL : public testing::TestWithParam<ServiceURLCase>
{
};

TEST_P(ServiceURL, IsHonouredOnlyOverHttpsOrOnThisMachine)
{
    // A null result means the variable was unset, while one set to an empty text gives an empty
    // array that is not null. The guard below needs the difference to restore the exact state.
    const QByteArray saved = qgetenv("TALMORA_SERVICE_URL");
    // The environment belongs to the whole process, so a value left behind would steer later tests
    // to the wrong service.
    const auto restore = qScopeGuard([&] {
        if (saved.isNull())
            qunsetenv("TALMORA_SERVICE_URL");
        else
            qputenv("TALMORA_SERVICE_URL", saved);
    });
    const ServiceURLCase &row = GetParam();
    if (row.variable)
        qputenv("TALMORA_SERVICE_URL", row.variable);
    else
        qunsetenv("TALMORA_SERVICE_URL");

    const QString expected =
        row.expected ? QString::fromUtf16(row.expected) : u"https://api.talmora.app/"_s;
    EXPECT_EQ(ProxyClient::serviceBaseURL(), QUrl(expected));
}

INSTANTIATE_TEST_SUITE_P(ProxyClient, ServiceURL, testing::ValuesIn(kServiceURLCases),
                         [](const auto &info) { return info.param.name; });

// Calls through a real client, with a store in which sharing has been agreed to. A test that needs
// another state changes the store or passes a different one to makeClient().
class ProxyCalls : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        store = consentingStore();
    }

    // The store is an argument and not taken from the fixture, so a test can build a client
    // without one.
    std::unique_ptr<ProxyClient> makeClient(std::shared_ptr<SharedStore> consentStore)
    {
        return std::make_unique<ProxyClient>(ProxyConfig{service.url(), u"token-123"_s}, session,
                                             std::move(consentStore));
    }

    // Fixes the path and the reply type, leaving the body, the consent check and cancelling to the
    // caller. The default stop token has no source behind it and can never ask for a stop.
    std::expected<OkResponse, ProxyFailure> post(ProxyClient &client, const Report &body,
                                                 bool checkConsent, std::stop_token cancel = {})
    {
        return test::runTask(client.post<OkResponse>(u"v1/usage/session"_s, body, checkConsent,
                                                     std::move(cancel)))
            .value_or(std::unexpected(CancellationError{}));
    }

    std::shared_ptr<SharedStore> store;
};

TEST_F(ProxyCalls, PostSendsTheRecordAndDecodesTheReply)
{
    service.script("POST", u"/v1/usage/session"_s,
                   ScriptedReply::json(200, {{"ok"_L1, false}, {"unexpected"_L1, 1}}));
    const auto client = makeClient(store);

    const std::expected<OkResponse, ProxyFailure> reply = post(*client, {1.5, u"cloud"_s}, false);
    ASSERT_TRUE(reply);
    // post() hands ok back as it came and does not judge it. The unexpected key in the reply is
    // ignored.
    EXPECT_FALSE(reply->ok);
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().json(), Report({1.5, u"cloud"_s}).toJson());
}

struct DecodeCase
{
    const char *name;
    int status;
    QByteArrayView body;
    ProxyError error;
};

// Any 2xx reply has to decode, so 201 with text in place of a boolean is malformed just like an
// empty 200. An error status is mapped before decoding and keeps its body.
const DecodeCase kDecodeCases[] = {
    {"emptySuccess", 200, "", ProxyError{Kind::malformed}},
    {"missingKey", 200, R"({"status":true})", ProxyError{Kind::malformed}},
    {"wrongType", 201, R"({"ok":"yes"})", ProxyError{Kind::malformed}},
    {"notAnObject", 200, "[true]", ProxyError{Kind::malformed}},
    {"serverError", 500, "oops", ProxyError::badResponse(500, u"oops"_s)},
};

class ReplyDecoding : public ProxyCalls, public testing::WithParamInterface<DecodeCase>
{
};

TEST_P(ReplyDecoding, FailsWithTheServiceError)
{
    const DecodeCase &row = GetParam();
    service.script("POST", u"/v1/usage/session"_s,
                   ScriptedReply::text(row.status, row.body.toByteArray()));
    const auto client = makeClient(store);

    const std::expected<OkResponse, ProxyFailure> reply = post(*client, {1, u"cloud"_s}, true);
    ASSERT_FALSE(reply);
    // std::get throws when the variant holds another alternative, so the type is settled first.
    ASSERT_TRUE(std::holds_alternative<ProxyError>(reply.error()));
    EXPECT_EQ(std::get<ProxyError>(reply.error()), row.error);
}

INSTANTIATE_TEST_SUITE_P(ProxyClient, ReplyDecoding, testing::ValuesIn(kDecodeCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(ProxyCalls, WithoutASettingsStoreOnlyCallsWithoutTheConsentCheckGoOut)
{
    // Scripted before the first call, so the empty request list further down is due to the consent
    // check and not to a missing reply.
    service.script("POST", u"/v1/usage/session"_s, ScriptedReply::json(200, {{"ok"_L1, true}}));
    const auto client = makeClient(nullptr);

    const std::expected<OkResponse, ProxyFailure> checked = post(*client, {1, u"cloud"_s}, true);
    ASSERT_FALSE(checked);
    // Having no store counts as having no consent.
    EXPECT_EQ(checked.error(), ProxyFailure(AIConsentError{AIConsentError::Kind::sharingRequired}));
    EXPECT_TRUE(service.requests().isEmpty());

    EXPECT_TRUE(post(*client, {1, u"cloud"_s}, false));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(ProxyCalls, NoConsentMeansNothingIsSent)
{
    store->setAISharingConsent(false);
    const auto client = makeClient(store);

    const std::expected<OkResponse, ProxyFailure> reply = post(*client, {1, u"cloud"_s}, true);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), ProxyFailure(AIConsentError{AIConsentError::Kind::sharingRequired}));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ProxyCalls, ConsentWithdrawnWhileTheRequestIsOutDropsTheReply)
{
    service.script("POST", u"/v1/usage/session"_s, ScriptedReply::json(200, {{"ok"_L1, true}}));
    // Consent is still given when the request leaves and gone while the client waits. The client
    // shares this store, so it sees the change without being told.
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [this] { store->setAISharingConsent(false); });
    const auto client = makeClient(store);

    const std::expected<OkResponse, ProxyFailure> reply = post(*client, {1, u"cloud"_s}, true);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), ProxyFailure(AIConsentError{AIConsentError::Kind::sharingRequired}));
    // The request did go out, which shows that the refusal came from the check made after the
    // reply.
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(ProxyCalls, ACancelledCallerSendsNothing)
{
    std::stop_source stop;
    // Stopped before the call begins, so the token has to be looked at before anything is sent.
    stop.request_stop();
    const auto client = makeClient(store);

    const std::expected<OkResponse, ProxyFailure> reply =
        post(*client, {1, u"cloud"_s}, true, stop.get_token());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), ProxyFailure(CancellationError{}));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ProxyCalls, ANumberJsonCannotCarryIsNotSent)
{
    const auto client = makeClient(store);

    // JSON has no form for NaN, and Qt would write it as null. The call must fail instead of
    // sending a changed record; the consent check is off, so it cannot be the cause.
    const std::expected<OkResponse, ProxyFailure> reply =
        post(*client, {std::numeric_limits<double>::quiet_NaN(), u"cloud"_s}, false);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), ProxyFailure(JsonEncodingError{}));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(ProxyCalls, TransportFailuresPassUnchanged)
{
    // Port 0 asks the system for a free port. Closing the server then leaves an address where
    // nothing listens, and connecting to it is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // The port has to be read before close(), since a closed server reports 0.
    const QUrl closed(u"http://127.0.0.1:%1/"_s.arg(probe.serverPort()));
    probe.close();
    ProxyClient client({closed, u"token-123"_s}, session, store);

    const std::expected<OkResponse, ProxyFailure> reply = post(client, {1, u"cloud"_s}, true);
    ASSERT_FALSE(reply);
    ASSERT_TRUE(std::holds_alternative<TransportError>(reply.error()));
    EXPECT_EQ(std::get<TransportError>(reply.error()).kind, TransportError::Kind::unreachable);
}

TEST_F(ProxyCalls, TheClientMayGoAwayWhileItsRequestIsOut)
{
    ScriptedReply slow = ScriptedReply::json(200, {{"ok"_L1, true}});
    // Holds the reply back so that the client is gone well before it arrives.
    slow.delay = 50ms;
    service.script("POST", u"/v1/usage/session"_s, slow);
    auto client = makeClient(store);
    // Destroys the client in the middle of its own call. The running task must therefore hold all
    // it still needs and not reach back into the client.
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [&client] { client.reset(); });

    const std::optional<std::expected<OkResponse, ProxyFailure>> reply =
        test::runTask(client->post<OkResponse>(u"v1/usage/session"_s, Report{1, u"cloud"_s}, true));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(*reply);
    // Confirms that the reset took place and the reply did not simply win the race.
    EXPECT_FALSE(client);
}

TEST_F(ProxyCalls, ARedirectToAnotherHostDoesNotCarryTheToken)
{
    // A second loopback address on the same machine, which counts as a different host for the
    // redirect.
    LocalHttpService otherHost(QHostAddress(u"127.0.0.2"_s));
    ASSERT_TRUE(otherHost.isListening());
    service.script("GET", u"/v1/me"_s, ScriptedReply::redirectTo(otherHost.url(u"v1/me"), 302));
    otherHost.script("GET", u"/v1/me"_s, ScriptedReply::json(200, {{"ok"_L1, true}}));
    const auto client = makeClient(store);

    const std::optional<std::expected<OkResponse, ProxyFailure>> reply =
        test::runTask(client->send<OkResponse>("GET", u"v1/me"_s));
    ASSERT_TRUE(reply && *reply);
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().header("Authorization"), QByteArray("Bearer token-123"));
    ASSERT_EQ(otherHost.requests().size(), 1);
    // The redirect is followed, but the token stays with the host it was meant for.
    EXPECT_FALSE(otherHost.requests().first().header("Authorization"));
}

TEST_F(ProxyCalls, SendMapsTheStatusOfABodilessCall)
{
    service.script("DELETE", u"/v1/me"_s, ScriptedReply::text(401, "expired"));
    // Built without a store: send() works all the same, so it makes no consent check.
    const auto client = makeClient(nullptr);

    const std::optional<std::expected<OkResponse, ProxyFailure>> reply =
        test::runTask(client->send<OkResponse>("DELETE", u"v1/me"_s));
    ASSERT_TRUE(reply && !*reply);
    // A call without a body goes through the same status map as post(), where 401 becomes
    // sessionExpired and the text "expired" is dropped.
    EXPECT_EQ(reply->error(), ProxyFailure(ProxyError{Kind::sessionExpired}));
    EXPECT_TRUE(service.requests().first().body.isEmpty());
}

} // namespace
