/*
 * Runs ServiceTransport::send against small HTTP services in this program and checks what comes
 * back and what went over the wire. A test scripts a reply for a method and path, sends a POST
 * through sendNow, then looks at the reply or error and often at the requests the service
 * recorded. An HTTP status, even 429 or an unfollowed 307, is a reply; a time-out, a cancel or a
 * refused connection is an error. Scripts and signal connections must be in place before sendNow,
 * which gives control back only with a result. The joining of base URL and path is checked without
 * a network.
 */
#include "Shared/ServiceTransport.h"

#include "support/LocalHttpService.h"
#include "support/RunTask.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using talmora::test::LocalHttpService;
using talmora::test::RecordedRequest;
using talmora::test::ScriptedReply;

namespace {

using SendResult = std::expected<ServiceReply, TransportError>;

// Carries a token, a body and a content type, the three things a redirect may have to drop. The
// default time-out of 5 s is longer than the 3 s delay of the slow replies, so a cancel that did
// nothing would show up as a 200 and not as a time-out.
ServiceRequest postRequest(const QUrl &url, std::chrono::milliseconds timeout = 5s)
{
    ServiceRequest request;
    request.request = ServiceTransport::baseRequest(url);
    request.request.setRawHeader("Content-Type", "application/json");
    request.request.setRawHeader("Authorization", "Bearer secret-token");
    request.method = "POST";
    request.body = R"({"text":"hello"})";
    request.timeout = timeout;
    return request;
}

SendResult sendNow(QNetworkAccessManager &session, ServiceRequest request,
                   std::stop_token cancel = {})
{
    std::optional<SendResult> result =
        test::runTask(ServiceTransport::send(session, std::move(request), std::move(cancel)));
    // An empty optional means the task gave no result; it becomes a default TransportError, so the
    // caller sees a failed send and never reads an empty optional.
    return result.value_or(std::unexpected(TransportError{}));
}

// Plain C strings keep the rows usable in a constexpr table. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct PathCase
{
    const char *name;
    const char *base;
    const char *path;
    const char *expected;
};

constexpr PathCase kPathCases[] = {
    {"rootWithSlash", "https://service.test/", "v1/transform", "https://service.test/v1/transform"},
    {"rootWithoutPath", "https://service.test", "v1/me", "https://service.test/v1/me"},
    {"basePathStaysInFront", "https://service.test/api", "v1/me", "https://service.test/api/v1/me"},
    {"basePathWithSlash", "https://service.test/api/", "v1/realtime/token",
     "https://service.test/api/v1/realtime/token"},
    {"trailingSlashKept", "https://service.test/", "account/reset-password/",
     "https://service.test/account/reset-password/"},
};

class AppendingPath : public testing::TestWithParam<PathCase>
{
};

TEST_P(AppendingPath, AddsThePathAsSegmentsAfterTheBasePath)
{
    const PathCase &row = GetParam();
    const QUrl url = ServiceTransport::appendingPath(QUrl(QString::fromUtf8(row.base)),
                                                     QString::fromUtf8(row.path));
    EXPECT_EQ(url.toString(), QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(ServiceTransport, AppendingPath, testing::ValuesIn(kPathCases),
                         [](const auto &info) { return info.param.name; });

// An origin is scheme, host and port together, so a change of port alone already makes another
// origin.
enum class Target
{
    sameOrigin,
    otherPort,
    otherHost
};

// The expectations on token and body are checked only in rows that are followed. In the others,
// method still scripts the landing page, so a redirect followed by mistake would find a 200 there
// and fail the status check.
struct RedirectCase
{
    const char *name;
    int status;
    Target target;
    bool keepsAuthorization;
    const char *method;
    bool keepsBody;
    bool followed;
};

// 307 and 308 repeat the POST with its body, so towards another origin they are not followed. 301,
// 302 and 303 go on as a GET without the body; such a redirect may leave the origin, but then
// without the token.
constexpr RedirectCase kRedirectCases[] = {
    {"sameOriginKeepsTokenAndBody", 307, Target::sameOrigin, true, "POST", true, true},
    {"bodyNeverGoesToAnotherHost", 307, Target::otherHost, false, "POST", true, false},
    {"bodyNeverGoesToAnotherPort", 308, Target::otherPort, false, "POST", true, false},
    {"otherHostAfterFoundLosesToken", 302, Target::otherHost, false, "GET", false, true},
    {"seeOtherTurnsIntoGet", 303, Target::sameOrigin, true, "GET", false, true},
    {"movedPostTurnsIntoGet", 301, Target::sameOrigin, true, "GET", false, true},
};

class Redirects : public testing::TestWithParam<RedirectCase>
{
};

TEST_P(Redirects, FollowOnlyWithTheTokenOfTheSameOrigin)
{
    const RedirectCase &row = GetParam();
    LocalHttpService service;
    LocalHttpService otherPort;
    LocalHttpService otherHost(QHostAddress(u"127.0.0.2"_s));
    ASSERT_TRUE(service.isListening() && otherPort.isListening() && otherHost.isListening());

    LocalHttpService &destination = row.target == Target::sameOrigin  ? service
                                    : row.target == Target::otherPort ? otherPort
                                                                      : otherHost;
    service.script("POST", u"/start"_s,
                   ScriptedReply::redirectTo(destination.url(u"landing"), row.status));
    destination.script(row.method, u"/landing"_s, ScriptedReply::text(200, "landed"));

    QNetworkAccessManager session;
    const SendResult reply = sendNow(session, postRequest(service.url(u"start")));
    ASSERT_TRUE(reply);
    if (!row.followed) {
        EXPECT_EQ(reply->status, row.status);
        // This holds because the rows that are not followed point at another service; with
        // sameOrigin the list would already contain the request for /start.
        EXPECT_TRUE(destination.requests().isEmpty());
        return;
    }
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "landed");

    ASSERT_FALSE(destination.requests().isEmpty());
    // The last request, not the first: with sameOrigin one service records both /start and
    // /landing.
    const RecordedRequest &landed = destination.requests().last();
    EXPECT_EQ(landed.path, u"/landing"_s);
    EXPECT_EQ(landed.method, row.method);
    EXPECT_EQ(landed.header("Authorization").has_value(), row.keepsAuthorization);
    EXPECT_EQ(landed.body.isEmpty(), !row.keepsBody);
    // The content type describes the body, so it has to go when the body goes.
    EXPECT_EQ(landed.header("Content-Type").has_value(), row.keepsBody);
    EXPECT_FALSE(landed.header("Cookie"));
}

INSTANTIATE_TEST_SUITE_P(ServiceTransport, Redirects, testing::ValuesIn(kRedirectCases),
                         [](const auto &info) { return info.param.name; });

TEST(ServiceTransport, EndlessRedirectsStopAndGiveTheLastReply)
{
    LocalHttpService service;
    // A 307 keeps the POST, so this single script entry answers every round of the loop.
    service.script("POST", u"/loop"_s, ScriptedReply::redirectTo(service.url(u"loop"), 307));
    QNetworkAccessManager session;

    const SendResult reply = sendNow(session, postRequest(service.url(u"loop")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 307);
    // The first request plus one for each redirect followed; the 307 that answers the last of them
    // is handed back as the reply.
    EXPECT_EQ(service.requests().size(), ServiceTransport::maxRedirects + 1);
}

TEST(ServiceTransport, CookiesAreNeitherSentNorStored)
{
    LocalHttpService service;
    ScriptedReply setsCookie = ScriptedReply::text(200, "ok");
    setsCookie.headers = {{"Set-Cookie", "session=abc; Path=/"}};
    service.script("POST", u"/first"_s, setsCookie);
    service.script("POST", u"/second"_s, ScriptedReply::text(200, "ok"));

    QNetworkAccessManager session;
    // Matches the service's host and every path, so a request that used the jar would carry it.
    QNetworkCookie planted("planted", "1");
    planted.setDomain(u"127.0.0.1"_s);
    planted.setPath(u"/"_s);
    session.cookieJar()->insertCookie(planted);

    ASSERT_TRUE(sendNow(session, postRequest(service.url(u"first"))));
    // The second request shows whether the cookie set by the first reply comes back.
    ASSERT_TRUE(sendNow(session, postRequest(service.url(u"second"))));

    ASSERT_EQ(service.requests().size(), 2);
    for (const RecordedRequest &request : service.requests())
        EXPECT_FALSE(request.header("Cookie")) << request.path.toStdString();
    // Finding the planted cookie for this URL also proves that it did match, so its absence from
    // the requests is the transport's doing.
    EXPECT_EQ(session.cookieJar()->cookiesForUrl(service.url(u"second")).size(), 1)
        << "only the planted cookie; the service's was not stored";
}

TEST(ServiceTransport, ErrorStatusesAreRepliesWithTheirBody)
{
    LocalHttpService service;
    ScriptedReply quota = ScriptedReply::text(429, R"({"error":"daily_quota"})");
    quota.headers = {{"Server-Timing", "upstream;dur=12"}};
    service.script("POST", u"/limited"_s, quota);
    QNetworkAccessManager session;

    const SendResult reply = sendNow(session, postRequest(service.url(u"limited")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 429);
    EXPECT_EQ(reply->body, R"({"error":"daily_quota"})");
    // Asked for in lower case although the service sent "Server-Timing": header names do not
    // depend on case.
    EXPECT_EQ(reply->header("server-timing"), QByteArray("upstream;dur=12"));
}

TEST(ServiceTransport, NoDataWithinTheTimeOutIsATimeOut)
{
    LocalHttpService service;
    ScriptedReply slow = ScriptedReply::text(200, "late");
    slow.delay = 3s;
    service.script("POST", u"/slow"_s, slow);
    QNetworkAccessManager session;

    // 100 ms against a delay of 3 s leaves a wide margin, so a slow machine does not change the
    // outcome.
    const SendResult reply = sendNow(session, postRequest(service.url(u"slow"), 100ms));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, TransportError::Kind::timedOut);
}

TEST(ServiceTransport, AStopRequestInFlightIsACancel)
{
    LocalHttpService service;
    ScriptedReply slow = ScriptedReply::text(200, "late");
    slow.delay = 3s;
    service.script("POST", u"/slow"_s, slow);
    std::stop_source stop;
    // Stopping on the service's signal, not after a fixed wait, makes sure that the request has
    // arrived while its reply is still held back.
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [&stop] { stop.request_stop(); });
    QNetworkAccessManager session;

    const SendResult reply = sendNow(session, postRequest(service.url(u"slow")), stop.get_token());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, TransportError::Kind::cancelled);
}

// The session deletes its replies when it goes; a request still waiting then ends as a
// cancel instead of waiting for ever with its frames.
TEST(ServiceTransport, ARequestWhoseSessionGoesFirstEndsAsACancel)
{
    LocalHttpService service;
    ScriptedReply slow = ScriptedReply::text(200, "late");
    slow.delay = 3s;
    service.script("POST", u"/slow"_s, slow);
    auto session = std::make_unique<QNetworkAccessManager>();
    // Queued, so that the session is deleted from the event loop and not in the middle of the
    // service's signal. The reference given to sendNow dangles from then on, so the send must end
    // without using the session again.
    QObject::connect(
        &service, &LocalHttpService::requestReceived, &service, [&session] { session.reset(); },
        Qt::QueuedConnection);

    const SendResult reply = sendNow(*session, postRequest(service.url(u"slow")));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, TransportError::Kind::cancelled);
    // Proves that the deletion ran, and so that the cancel came from it.
    EXPECT_FALSE(session);
}

TEST(ServiceTransport, NobodyListeningIsUnreachable)
{
    // Port 0 lets the system pick a free port. The number is read before the close, because a
    // closed server reports 0; after it, connections to that port are refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QNetworkAccessManager session;

    const SendResult reply =
        sendNow(session, postRequest(QUrl(u"http://127.0.0.1:%1/v1/me"_s.arg(port))));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind, TransportError::Kind::unreachable);
}

} // namespace
