/*
 * Runs ProxyClient's account calls against a scripted local HTTP service and checks both the
 * requests sent and the results returned. Replies are scripted by method and path before a call
 * starts, then the call is run to its end and the recorded requests are read back in order.
 * Sign-in takes two steps: a POST whose reply carries the token in a header, then a GET of the
 * account using that token, so a failure can come from either step. Password reset is a single
 * request without a token. The failure tables pair scripted replies with the expected error and
 * the exact text shown for it.
 */
#include "Service/ProxyClient.h"

#include "Shared/ClientSource.h"

#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "support/LocalHttpService.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::HeaderList;
using talmora::test::LocalHttpService;
using talmora::test::RecordedRequest;
using talmora::test::ScriptedReply;

namespace {

using Kind = ProxyError::Kind;

// Has no leading slash because it is resolved against the base URL. With the service's root URL it
// arrives as /api/auth/sign-in/email, the form used when scripting replies.
const QString kSignInPath = u"api/auth/sign-in/email"_s;

// A complete account reply. The id, email, status and appleLinked values are expected in the
// AuthSession, and the usage figures 2 and 9 in the decoded MeResponse, so changing them here
// means changing those expectations.
QJsonObject meJson()
{
    return {
        {"userId"_L1, u"u-1"_s},
        {"email"_L1, u"ada@example.com"_s},
        {"name"_L1, u"Ada"_s},
        {"role"_L1, u"member"_s},
        {"status"_L1, u"active"_s},
        {"appleLinked"_L1, false},
        {"limits"_L1, QJsonObject{{"transform"_L1, QJsonObject{{"used"_L1, 2}, {"cap"_L1, 9}}}}}};
}

// The user object in the body is left empty on purpose: the token can only come from the header,
// and the account details only from the later load.
ScriptedReply signedIn(const QByteArray &headerName, const QByteArray &token)
{
    ScriptedReply reply = ScriptedReply::json(200, {{"user"_L1, QJsonObject()}});
    reply.headers.append({headerName, token});
    return reply;
}

// The generic lambda picks the message() overload for whichever error the variant holds, so each
// alternative of ProxyFailure needs one or this stops compiling.
QString failureMessage(const ProxyFailure &failure)
{
    return std::visit([](const auto &error) { return message(error); }, failure);
}

class AccountCalls : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no call runs in an
    // environment that isn't ready.
    void SetUp() override { ASSERT_TRUE(environmentReady()); }

    // The password holds a space and a quote so that its JSON escaping is exercised too. A task
    // that yields no value is turned into CancellationError, which leaves callers one expected to
    // check.
    std::expected<AuthSession, ProxyFailure> signIn(const QUrl &baseURL)
    {
        return test::runTask(ProxyClient::signIn(baseURL, kSignInPath,
                                                 {u"ada@example.com"_s, u"pa ss\"word"_s}, session))
            .value_or(std::unexpected(CancellationError{}));
    }

    std::expected<void, ProxyFailure> requestReset(const QUrl &baseURL)
    {
        return test::runTask(
                   ProxyClient::requestPasswordReset(u"ada@example.com"_s, baseURL, session))
            .value_or(std::unexpected(CancellationError{}));
    }

    // Matches the whole path, leading slash included, and ignores the method. The order of arrival
    // is kept.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service.requests()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }

    // Port 0 lets the system choose a free port. The URL is built while the probe still listens,
    // then the probe closes on return, leaving a port nobody answers on. EXPECT is used since
    // ASSERT can't be used in a function that returns a value.
    QUrl closedURL()
    {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        return QUrl(u"http://127.0.0.1:%1/"_s.arg(probe.serverPort()));
    }
};

TEST_F(AccountCalls, SignInSendsNeitherHeaderThenLoadsTheAccountWithTheNewToken)
{
    service.script("POST", u"/api/auth/sign-in/email"_s, signedIn("set-auth-token", "tok-1"));
    service.script("GET", u"/v1/me"_s, ScriptedReply::json(200, meJson()));

    const std::expected<AuthSession, ProxyFailure> result = signIn(service.url());
    // The streamed text is evaluated only when the assertion fails, so error() is never called on
    // a successful result.
    ASSERT_TRUE(result) << qPrintable(failureMessage(result.error()));
    EXPECT_EQ(*result, AuthSession(u"u-1"_s, u"tok-1"_s, u"ada@example.com"_s,
                                   AccountStatus::active, false));

    // Stops here on a wrong count, because at(1) below needs two requests.
    ASSERT_EQ(service.requests().size(), 2);
    const RecordedRequest &sent = service.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, u"/api/auth/sign-in/email"_s);
    EXPECT_EQ(sent.json(),
              QJsonObject({{"email"_L1, u"ada@example.com"_s}, {"password"_L1, u"pa ss\"word"_s}}));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    // No token exists yet at this point. Both headers are expected on the account load instead.
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_FALSE(sent.header("X-Talmora-Source"));

    const RecordedRequest &load = service.requests().at(1);
    EXPECT_EQ(load.method, "GET");
    EXPECT_EQ(load.header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(load.header("X-Talmora-Source"), ClientSource::current().toRaw().toLatin1());
    EXPECT_TRUE(load.body.isEmpty());
}

struct TokenHeaderCase
{
    const char *name;
    const char *header;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const TokenHeaderCase &row, std::ostream *stream)
{
    *stream << row.name;
}

constexpr TokenHeaderCase kTokenHeaders[] = {
    {"lowerCase", "set-auth-token"},
    {"titleCase", "Set-Auth-Token"},
    {"upperCase", "SET-AUTH-TOKEN"},
};

class SignInTokenHeader : public AccountCalls, public testing::WithParamInterface<TokenHeaderCase>
{
};

TEST_P(SignInTokenHeader, IsFoundInAnyLetterCase)
{
    service.script("POST", u"/api/auth/sign-in/email"_s, signedIn(GetParam().header, "tok-2"));
    service.script("GET", u"/v1/me"_s, ScriptedReply::json(200, meJson()));

    const std::expected<AuthSession, ProxyFailure> result = signIn(service.url());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->token, u"tok-2"_s);
}

// The row name becomes the end of the test name, as in IsFoundInAnyLetterCase/lowerCase, so names
// must be unique within a table and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(AccountCalls, SignInTokenHeader, testing::ValuesIn(kTokenHeaders),
                         [](const auto &info) { return info.param.name; });

struct SignInFailureCase
{
    const char *name;
    ScriptedReply signIn;
    // Absent when the account load must not be attempted.
    std::optional<ScriptedReply> me;
    ProxyError error;
    const char *message;
};

void PrintTo(const SignInFailureCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// Must stay above kSignInFailures: both are initialised at run time in order of definition, and
// the table's rows read this one.
const QByteArray kTokenHeader = "Set-Auth-Token";

// The rows without a second reply end at the POST; the others get a token and fail on the load.
// The same status means different things in each step: 401 is invalidCredentials at sign-in but
// sessionExpired on the load, and 403 is a plain bad response at sign-in but can be
// pendingApproval on the load.
const SignInFailureCase kSignInFailures[] = {
    {"unauthorizedWhateverTheBody", ScriptedReply::text(401, R"({"error":"pending_approval"})"),
     std::nullopt, ProxyError{Kind::invalidCredentials},
     "that email and password don't match. check them or reset your password."},
    {"unavailableIsABadResponse", ScriptedReply::text(503, "down for maintenance"), std::nullopt,
     ProxyError::badResponse(503, u"down for maintenance"_s), "that didn't work. try again."},
    {"forbiddenKeepsTheBody", ScriptedReply::text(403, "pending_approval"), std::nullopt,
     ProxyError::badResponse(403, u"pending_approval"_s), "that didn't work. try again."},
    {"successWithoutToken", ScriptedReply::json(200, {}), std::nullopt, ProxyError{Kind::malformed},
     "that didn't come back right."},
    {"successWithEmptyToken", signedIn(kTokenHeader, ""), std::nullopt, ProxyError{Kind::malformed},
     "that didn't come back right."},
    {"loadAwaitsApproval", signedIn(kTokenHeader, "tok"),
     ScriptedReply::text(403, R"({"error":"pending_approval"})"), ProxyError{Kind::pendingApproval},
     "you're on the waitlist. the key unlocks when you're approved."},
    {"loadExpired", signedIn(kTokenHeader, "tok"), ScriptedReply::text(401, ""),
     ProxyError{Kind::sessionExpired}, "your sign-in expired. sign in again."},
    {"loadOverQuota", signedIn(kTokenHeader, "tok"), ScriptedReply::text(429, "daily_quota"),
     ProxyError{Kind::dailyQuota}, "daily limit reached. try again tomorrow."},
    {"loadFails", signedIn(kTokenHeader, "tok"), ScriptedReply::text(500, "boom"),
     ProxyError::badResponse(500, u"boom"_s), "that didn't work. try again."},
    {"loadUndecodable", signedIn(kTokenHeader, "tok"),
     ScriptedReply::json(200, {{"userId"_L1, u"u-1"_s}}), ProxyError{Kind::malformed},
     "that didn't come back right."},
};

class SignInFailure : public AccountCalls, public testing::WithParamInterface<SignInFailureCase>
{
};

TEST_P(SignInFailure, GivesTheRowsErrorAndMessage)
{
    const SignInFailureCase &row = GetParam();
    service.script("POST", u"/api/auth/sign-in/email"_s, row.signIn);
    // A row without a load reply still gets a working one, so an unwanted load would succeed and
    // be caught by the results below.
    service.script("GET", u"/v1/me"_s, row.me.value_or(ScriptedReply::json(200, meJson())));

    const std::expected<AuthSession, ProxyFailure> result = signIn(service.url());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ProxyFailure(row.error));
    EXPECT_EQ(failureMessage(result.error()), QString::fromUtf8(row.message));
    // Tests whether the row has a load reply, not what it says: one request to the account path if
    // present, none if absent.
    EXPECT_EQ(requestsTo(u"/v1/me"_s).size(), row.me ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(AccountCalls, SignInFailure, testing::ValuesIn(kSignInFailures),
                         [](const auto &info) { return info.param.name; });

// The base here has a path of its own, root/, whose trailing slash keeps it when relative paths
// are resolved. Both the request and redirectTo must stay under it.
TEST_F(AccountCalls, ResetAsksForTheMailWithTheResetPageUnderTheSameBase)
{
    service.script("POST", u"/root/api/auth/request-password-reset"_s,
                   ScriptedReply::json(200, {{"status"_L1, true}, {"message"_L1, u"sent"_s}}));

    EXPECT_TRUE(requestReset(service.url(u"root/")));

    ASSERT_EQ(service.requests().size(), 1);
    const RecordedRequest &sent = service.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.json(), QJsonObject({{"email"_L1, u"ada@example.com"_s},
                                        {"redirectTo"_L1,
                                         service.url(u"root/account/reset-password").toString()}}));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_FALSE(sent.header("X-Talmora-Source"));
}

struct ResetFailureCase
{
    const char *name;
    int status;
    QByteArrayView body;
    ProxyError error;
    const char *message;
};

void PrintTo(const ResetFailureCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// A 503 gives recoveryUnavailable even when the body says true. With 200, a status of false, a
// string or an empty body is malformed. Unlike sign-in, other statuses drop the body, so "no such
// route" is expected as an empty one, and 401 is not read as an expired session.
const ResetFailureCase kResetFailures[] = {
    {"unavailable", 503, R"({"status":true})", ProxyError{Kind::recoveryUnavailable},
     "password reset isn't available right now. try later or contact support@talmora.app."},
    {"statusFalse", 200, R"({"status":false})", ProxyError{Kind::malformed},
     "that didn't come back right."},
    {"statusNotBoolean", 200, R"({"status":"sent"})", ProxyError{Kind::malformed},
     "that didn't come back right."},
    {"emptyBody", 200, "", ProxyError{Kind::malformed}, "that didn't come back right."},
    {"notFoundDropsTheBody", 404, "no such route", ProxyError::badResponse(404, {}),
     "that didn't work. try again."},
    {"unauthorizedIsNoSessionError", 401, "", ProxyError::badResponse(401, {}),
     "that didn't work. try again."},
};

class ResetFailure : public AccountCalls, public testing::WithParamInterface<ResetFailureCase>
{
};

TEST_P(ResetFailure, GivesTheRowsErrorAndMessage)
{
    const ResetFailureCase &row = GetParam();
    service.script("POST", u"/api/auth/request-password-reset"_s,
                   ScriptedReply::text(row.status, row.body.toByteArray()));

    const std::expected<void, ProxyFailure> result = requestReset(service.url());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ProxyFailure(row.error));
    EXPECT_EQ(failureMessage(result.error()), QString::fromUtf8(row.message));
}

INSTANTIATE_TEST_SUITE_P(AccountCalls, ResetFailure, testing::ValuesIn(kResetFailures),
                         [](const auto &info) { return info.param.name; });

// Both calls use the same closed port. The held type is asserted before std::get, which would
// throw on any other alternative.
TEST_F(AccountCalls, NoConnectionPassesTheTransportErrorUnchanged)
{
    const QUrl closed = closedURL();

    const std::expected<AuthSession, ProxyFailure> signedIn = signIn(closed);
    ASSERT_FALSE(signedIn);
    ASSERT_TRUE(std::holds_alternative<TransportError>(signedIn.error()));
    EXPECT_EQ(std::get<TransportError>(signedIn.error()).kind, TransportError::Kind::unreachable);

    const std::expected<void, ProxyFailure> reset = requestReset(closed);
    ASSERT_FALSE(reset);
    ASSERT_TRUE(std::holds_alternative<TransportError>(reset.error()));
    EXPECT_EQ(std::get<TransportError>(reset.error()).kind, TransportError::Kind::unreachable);
}

TEST_F(AccountCalls, TheAccountIsLoadedAndDeletedThroughSend)
{
    service.script("GET", u"/v1/me"_s, ScriptedReply::json(200, meJson()));
    service.script("DELETE", u"/v1/me"_s, ScriptedReply::json(200, {{"ok"_L1, true}}));
    // The token is given directly, so no sign-in request comes first and the recorded list starts
    // with the GET.
    ProxyClient client({service.url(), u"tok"_s}, session, nullptr);

    const std::optional<std::expected<MeResponse, ProxyFailure>> me =
        test::runTask(client.send<MeResponse>("GET", u"v1/me"_s));
    // Two layers are checked in order: the task gave a value, then that value is a success.
    ASSERT_TRUE(me && *me);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((*me)->limits->transform, (MeResponse::Usage{2, 9}));

    const std::optional<std::expected<OkResponse, ProxyFailure>> deleted =
        test::runTask(client.send<OkResponse>("DELETE", u"v1/me"_s));
    ASSERT_TRUE(deleted && *deleted);
    EXPECT_TRUE((*deleted)->ok);
    ASSERT_EQ(service.requests().size(), 2);
    // Index 1 is the DELETE, which shows that the client sends its token on a later call as well.
    EXPECT_EQ(service.requests().at(1).header("Authorization"), QByteArray("Bearer tok"));
}

} // namespace
