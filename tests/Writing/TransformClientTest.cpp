/*
 * Exercises the client that posts a text with instructions to a rewrite service and turns the
 * reply into trimmed text or a typed failure. The table tests up front need no network: they cover
 * the user-facing sentences, the mapping of status and body, and the request that is built. The
 * later tests run the whole transform against a local HTTP service through a shared fixture that
 * holds the consent store. They set consent and script the reply before calling run, because the
 * request is sent and finished within that call, and afterwards inspect both the result and what
 * the service recorded.
 */
#include "Writing/TransformClient.h"

#include "Shared/ClientSource.h"
#include "Shared/SharedStore.h"

#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "support/LocalHttpService.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "support/ServiceTestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora;
using talmora::test::LocalHttpService;
using talmora::test::RecordedRequest;
using talmora::test::ScriptedReply;

namespace {

using Kind = TransformError::Kind;
using Result = std::expected<QString, TransformFailure>;

struct MessageCase
{
    const char *name;
    Kind kind;
    const char *message;
    // True where trying again cannot help until the user's account changes: an expired sign-in or
    // a pending approval.
    bool needsAccountAction;
};

constexpr MessageCase kMessageCases[] = {
    {"badResponse", Kind::badResponse, "that didn't work. try again.", false},
    {"sessionExpired", Kind::sessionExpired, "your sign-in expired. sign in again.", true},
    {"pendingApproval", Kind::pendingApproval,
     "you're on the waitlist. the key unlocks when you're approved.", true},
    {"dailyQuota", Kind::dailyQuota, "daily limit reached. try again tomorrow.", false},
    {"tooLong", Kind::tooLong, "that's too long to rewrite. shorten it and try again.", false},
    {"truncated", Kind::truncated, "the draft was too long to finish. shorten it and try again.",
     false},
    {"timedOut", Kind::timedOut, "that took too long. try again.", false},
    {"unreachable", Kind::unreachable, "couldn't reach talmora. try again.", false},
    {"malformed", Kind::malformed, "that didn't come back right.", false},
};

class TransformErrorMessages : public testing::TestWithParam<MessageCase>
{
};

TEST_P(TransformErrorMessages, EveryCaseHasItsSentence)
{
    const MessageCase &row = GetParam();
    // badResponse carries a status, so it is built through its factory. The 500 does not show up
    // in the expected sentence.
    const TransformError error =
        row.kind == Kind::badResponse ? TransformError::badResponse(500) : TransformError{row.kind};
    EXPECT_EQ(message(error), QString::fromUtf8(row.message));
    EXPECT_EQ(error.needsAccountAction(), row.needsAccountAction);
}

INSTANTIATE_TEST_SUITE_P(TransformClient, TransformErrorMessages, testing::ValuesIn(kMessageCases),
                         [](const auto &info) { return info.param.name; });

struct StatusCase
{
    const char *name;
    int status;
    // A view over a string literal keeps the table constexpr; toByteArray makes the copy that the
    // calls under test take.
    QByteArrayView body;
    TransformError error;
};

// The status is decided first and the error code only refines it. A 401 means an expired session
// even with daily_quota in the body, and a 500 with that same code stays a bad response. For 403,
// 429 and 502 the code must be a JSON string the client knows: plain text, a number or an unknown
// code falls back to badResponse with the status kept.
constexpr StatusCase kStatusCases[] = {
    {"unauthorized", 401, R"({"error":"daily_quota"})", TransformError{Kind::sessionExpired}},
    {"pendingApproval", 403, R"({"error":"pending_approval"})",
     TransformError{Kind::pendingApproval}},
    {"forbiddenWithoutCode", 403, "", TransformError::badResponse(403)},
    {"forbiddenCodeOnlyAsText", 403, "pending_approval", TransformError::badResponse(403)},
    {"forbiddenOtherCode", 403, R"({"error":"banned"})", TransformError::badResponse(403)},
    {"payloadTooLarge", 413, "", TransformError{Kind::tooLong}},
    {"dailyQuota", 429, R"({"error":"daily_quota","detail":"x"})",
     TransformError{Kind::dailyQuota}},
    {"tooManyWithoutBody", 429, "", TransformError::badResponse(429)},
    {"errorCodeNotText", 429, R"({"error":7})", TransformError::badResponse(429)},
    {"truncated", 502, R"({"error":"truncated_result"})", TransformError{Kind::truncated}},
    {"badGatewayOtherwise", 502, R"({"error":"upstream"})", TransformError::badResponse(502)},
    {"gatewayTimeout", 504, "", TransformError{Kind::timedOut}},
    {"serverError", 500, R"({"error":"daily_quota"})", TransformError::badResponse(500)},
    {"notHttp", 0, "", TransformError::badResponse(0)},
};

class StatusMap : public testing::TestWithParam<StatusCase>
{
};

TEST_P(StatusMap, MapsStatusAndErrorCode)
{
    const StatusCase &row = GetParam();
    EXPECT_EQ(TransformClient::mapError(row.status, row.body.toByteArray()), row.error);
    // The same row goes through decodeResponse as well, so a failing status must yield the same
    // error there and never be read as a rewrite.
    const auto decoded = TransformClient::decodeResponse(row.body.toByteArray(), row.status);
    ASSERT_FALSE(decoded);
    // decodeResponse can also fail with EmptyDraftError, so the expected error is wrapped in the
    // variant before comparing.
    EXPECT_EQ(decoded.error(), (std::variant<TransformError, EmptyDraftError>(row.error)));
}

INSTANTIATE_TEST_SUITE_P(TransformClient, StatusMap, testing::ValuesIn(kStatusCases),
                         [](const auto &info) { return info.param.name; });

// text and empty together select one of three outcomes: text set means success, a null text with
// empty true means EmptyDraftError, and a null text with empty false means a malformed reply.
struct SuccessCase
{
    const char *name;
    QByteArrayView body;
    // Absent when the reply is not a rewrite.
    const char16_t *text;
    bool empty;
};

// A text that trims to nothing, such as two spaces, a newline and a space, is an empty draft. A
// missing key, a number in place of the string or a body that is not JSON is malformed instead.
constexpr SuccessCase kSuccessCases[] = {
    {"trimmed", R"({"text":"  Hello there.\n","model":"x"})", u"Hello there.", false},
    {"onlySpaces", R"({"text":"  \n "})", nullptr, true},
    {"missingText", R"({"result":"Hello"})", nullptr, false},
    {"textNotString", R"({"text":3})", nullptr, false},
    {"notJson", "Hello", nullptr, false},
    {"emptyBody", "", nullptr, false},
};

class SuccessReplies : public testing::TestWithParam<SuccessCase>
{
};

TEST_P(SuccessReplies, GiveTrimmedTextOrTheirError)
{
    const SuccessCase &row = GetParam();
    const auto decoded = TransformClient::decodeResponse(row.body.toByteArray(), 200);
    // The pointer tells the cases apart, so a row that expects text returns here and never reaches
    // the failure checks below.
    if (row.text) {
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, QString::fromUtf16(row.text));
        return;
    }
    ASSERT_FALSE(decoded);
    if (row.empty)
        EXPECT_TRUE(std::holds_alternative<EmptyDraftError>(decoded.error()));
    else
        EXPECT_EQ(decoded.error(),
                  (std::variant<TransformError, EmptyDraftError>(TransformError{Kind::malformed})));
}

INSTANTIATE_TEST_SUITE_P(TransformClient, SuccessReplies, testing::ValuesIn(kSuccessCases),
                         [](const auto &info) { return info.param.name; });

struct BodyCase
{
    const char *name;
    std::optional<QString> context;
    std::optional<QByteArray> jpeg;
    // Keys expected on top of text and instructions, which are present in each body.
    QJsonObject extraKeys;
    std::chrono::seconds timeout;
};

// A context that is blank after trimming leaves its key out, but an image that is present and
// empty still sends the bare prefix. The presence of an image, not its size, also raises the
// timeout from 25 to 50 seconds. In the image row the bytes FF D8 FF encode to "/9j/" and the
// single E0 that is left over to "4A==".
const BodyCase kBodyCases[] = {
    {"textOnly", std::nullopt, std::nullopt, {}, 25s},
    {"contextTrimmed",
     u"\n  before | after \t\n"_s,
     std::nullopt,
     {{"context"_L1, u"before | after"_s}},
     25s},
    {"blankContextLeftOut", u" \n\t "_s, std::nullopt, {}, 25s},
    {"imageAsDataURL",
     std::nullopt,
     QByteArray("\xff\xd8\xff\xe0", 4),
     {{"image"_L1, u"data:image/jpeg;base64,/9j/4A=="_s}},
     50s},
    {"emptyImageKeepsThePrefix",
     std::nullopt,
     QByteArray(""),
     {{"image"_L1, u"data:image/jpeg;base64,"_s}},
     50s},
};

class RequestBodies : public testing::TestWithParam<BodyCase>
{
};

TEST_P(RequestBodies, CarryTheTextUntrimmedAndOnlyWhatIsThere)
{
    const BodyCase &row = GetParam();
    // No network manager or consent store is needed, since makeRequest only builds the request.
    // The base address has a path without a trailing slash, which checks that "api" survives when
    // the endpoint path is joined on.
    const TransformClient client{{QUrl(u"https://service.test/api"_s), u"token-9"_s}, {}, {}};
    const TransformRequest request{u"  hello  "_s, u" rewrite it\n"_s, row.context, row.jpeg,
                                   false};

    const ServiceRequest http = client.makeRequest(request);
    EXPECT_EQ(http.request.url(), QUrl(u"https://service.test/api/v1/transform"_s));
    EXPECT_EQ(http.method, "POST");
    EXPECT_EQ(http.timeout, row.timeout);
    EXPECT_EQ(http.request.rawHeader("Content-Type"), "application/json");
    EXPECT_EQ(http.request.rawHeader("Authorization"), "Bearer token-9");
    EXPECT_EQ(http.request.rawHeader("X-Talmora-Source"),
              ClientSource::current().toRaw().toLatin1());
    // Manual keeps Qt from attaching cookies out of the manager's jar, and the save attribute
    // below keeps it from storing those in a reply. The bearer token is then the only credential
    // sent.
    EXPECT_EQ(http.request.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt(),
              QNetworkRequest::Manual);
    EXPECT_EQ(http.request.attribute(QNetworkRequest::CookieSaveControlAttribute).toInt(),
              QNetworkRequest::Manual);

    // Text and instructions keep their outer spaces and newline, unlike the context. Comparing
    // parsed objects leaves key order out of the test but still fails on an unexpected extra key.
    QJsonObject expected{{"text"_L1, u"  hello  "_s}, {"instructions"_L1, u" rewrite it\n"_s}};
    for (auto key = row.extraKeys.begin(); key != row.extraKeys.end(); ++key)
        expected.insert(key.key(), key.value());
    EXPECT_EQ(QJsonDocument::fromJson(http.body).object(), expected);
    // The newline in the instructions is escaped inside the JSON string, so a raw one could only
    // come from indented output. This pins the compact form.
    EXPECT_FALSE(http.body.contains('\n'));
}

INSTANTIATE_TEST_SUITE_P(TransformClient, RequestBodies, testing::ValuesIn(kBodyCases),
                         [](const auto &info) { return info.param.name; });

// ServiceTestEnvironment supplies the local service and the network session. GoogleTest builds a
// new fixture for each test, so scripted replies, recorded requests and consent do not carry over.
class Transforms : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // environment that did not come up.
        ASSERT_TRUE(environmentReady());
        store = consentingStore();
    }

    // The client shares the store with the fixture, so a consent change made through the fixture
    // during a request is visible to the client.
    TransformClient client(std::shared_ptr<SharedStore> consentStore)
    {
        return {{service.url(), u"token-9"_s}, &session, std::move(consentStore)};
    }

    Result run(const TransformRequest &request, std::stop_token cancel = {})
    {
        return run(client(store), request, std::move(cancel));
    }

    // runTask gives back no value when the task yields none. That becomes a bad response with
    // status -1, which is no HTTP status and so cannot be mistaken for an outcome a test expects.
    static Result run(const TransformClient &client, const TransformRequest &request,
                      std::stop_token cancel = {})
    {
        return test::runTask(client.transform(request, std::move(cancel)))
            .value_or(std::unexpected(TransformError::badResponse(-1)));
    }

    void answer(ScriptedReply reply) { service.script("POST", u"/v1/transform"_s, reply); }

    // "hello" in the text is also what the log test searches for, so changing this wording would
    // hollow out that check.
    static TransformRequest textRequest() { return {u"hello wrld"_s, u"fix it"_s, {}, {}, false}; }

    std::shared_ptr<SharedStore> store;
};

TEST_F(Transforms, ARewriteComesBackTrimmedAndOnlyItsTimingsAreLogged)
{
    ScriptedReply reply = ScriptedReply::json(200, {{"text"_L1, u" Hello world. "_s}});
    // The timing header gives the client something to log besides its own round trip measurement.
    reply.headers.append({QByteArray("Server-Timing"), QByteArray("openai;dur=840")});
    answer(reply);
    TransformRequest request = textRequest();
    request.jpeg = QByteArray("JPEGDATA");
    // The request carries an image, which needs screenshot consent on top of the sharing consent;
    // without it nothing would be sent.
    store->setScreenshotConsent(true);
    const test::LogCapture log;

    const Result result = run(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, u"Hello world."_s);

    // A fatal check, because first() below must not be called on an empty list.
    ASSERT_EQ(service.requests().size(), 1);
    const RecordedRequest &sent = service.requests().first();
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer token-9"));
    EXPECT_EQ(sent.header("X-Talmora-Source"), ClientSource::current().toRaw().toLatin1());
    EXPECT_FALSE(sent.header("Cookie"));

    const QStringList lines = log.lines();
    for (const QString &line : lines) {
        // Ignoring case covers both the request text "hello wrld" and the reply "Hello world.", so
        // neither may appear in a log line.
        EXPECT_FALSE(line.contains(u"hello"_s, Qt::CaseInsensitive)) << line.toStdString();
        // This is "JPEGDATA" in base64 without its trailing padding, the form in which the image
        // travels in the body.
        EXPECT_FALSE(line.contains(u"SlBFR0RBVEE"_s)) << line.toStdString();
    }
    const QStringList ours = lines.filter(u"com.kelvanor.talmora.proxy: "_s);
    ASSERT_EQ(ours.size(), 2);
    // Only the start is compared, since the measured milliseconds differ from run to run.
    EXPECT_TRUE(
        ours.at(0).startsWith(u"com.kelvanor.talmora.proxy: path=v1/transform round_trip_ms="_s));
    EXPECT_EQ(ours.at(1),
              u"com.kelvanor.talmora.proxy: path=v1/transform server_timing=openai;dur=840"_s);
}

TEST_F(Transforms, TheServiceErrorReachesTheCallerWithItsMessage)
{
    answer(ScriptedReply::json(429, {{"error"_L1, u"daily_quota"_s}}));

    const Result result = run(textRequest());
    ASSERT_FALSE(result);
    // Fatal, because std::get on another alternative would throw.
    ASSERT_TRUE(std::holds_alternative<TransformError>(result.error()));
    EXPECT_EQ(message(std::get<TransformError>(result.error())),
              u"daily limit reached. try again tomorrow."_s);
}

// The screenshot flag and the image are separate inputs, so the table can show that either one
// alone demands screenshot consent.
struct ConsentCase
{
    const char *name;
    bool sharing;
    bool screenshots;
    bool screenshotFlag;
    bool image;
    // Absent when the request goes out.
    std::optional<AIConsentError::Kind> refusal;
};

// Sharing is checked before screenshots: the last row lacks both consents and reports
// sharingRequired. An image needs screenshot consent even when the request's flag is false.
constexpr ConsentCase kConsentCases[] = {
    {"textWithSharing", true, false, false, false, std::nullopt},
    {"textWithoutSharing", false, false, false, false, AIConsentError::Kind::sharingRequired},
    {"screenshotReplyWithoutScreenshotConsent", true, false, true, false,
     AIConsentError::Kind::screenshotRequired},
    {"imageWithoutScreenshotFlagStillNeedsIt", true, false, false, true,
     AIConsentError::Kind::screenshotRequired},
    {"imageWithBoth", true, true, false, true, std::nullopt},
    {"imageWithoutSharing", false, false, true, true, AIConsentError::Kind::sharingRequired},
};

// Transforms already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TransformConsent : public Transforms, public testing::WithParamInterface<ConsentCase>
{
};

TEST_P(TransformConsent, IsCheckedBeforeAnythingIsSent)
{
    const ConsentCase &row = GetParam();
    // A good reply is scripted for refused rows too, so a failure there can only come from the
    // consent check and not from an unanswered request.
    answer(ScriptedReply::json(200, {{"text"_L1, u"ok"_s}}));
    store->setAISharingConsent(row.sharing);
    store->setScreenshotConsent(row.screenshots);
    TransformRequest request = textRequest();
    request.screenshot = row.screenshotFlag;
    if (row.image)
        request.jpeg = QByteArray("\xff\xd8", 2);

    const Result result = run(request);
    if (!row.refusal) {
        EXPECT_TRUE(result);
        EXPECT_EQ(service.requests().size(), 1);
        return;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), TransformFailure(AIConsentError{*row.refusal}));
    // The error alone would not prove the order; an empty request list shows that the refusal came
    // before sending.
    EXPECT_TRUE(service.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(TransformClient, TransformConsent, testing::ValuesIn(kConsentCases),
                         [](const auto &info) { return info.param.name; });

// A null store counts as no consent, so the client refuses instead of sending unchecked.
TEST_F(Transforms, WithoutAConsentStoreNothingIsSent)
{
    const Result result = run(client(nullptr), textRequest());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              TransformFailure(AIConsentError{AIConsentError::Kind::sharingRequired}));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(Transforms, ConsentWithdrawnWhileTheRequestIsOutDropsTheRewrite)
{
    answer(ScriptedReply::json(200, {{"text"_L1, u"rewritten"_s}}));
    // The signal fires once the request has arrived, after the check before sending has passed.
    // The refusal must therefore come from a second check once the reply is in, and the single
    // recorded request confirms that the text did go out.
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [this] { store->setAISharingConsent(false); });

    const Result result = run(textRequest());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              TransformFailure(AIConsentError{AIConsentError::Kind::sharingRequired}));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(Transforms, ScreenshotConsentWithdrawnWhileAnImageIsOutDropsTheReply)
{
    answer(ScriptedReply::json(200, {{"text"_L1, u"reply"_s}}));
    store->setScreenshotConsent(true);
    // Sharing consent stays on, so the check after the reply has to look at screenshot consent
    // again for a request with an image.
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [this] { store->setScreenshotConsent(false); });
    TransformRequest request = textRequest();
    request.jpeg = QByteArray("\xff\xd8", 2);

    const Result result = run(request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              TransformFailure(AIConsentError{AIConsentError::Kind::screenshotRequired}));
}

TEST_F(Transforms, CancelBeforeSendingAndInFlightAreCancellations)
{
    ScriptedReply slow = ScriptedReply::json(200, {{"text"_L1, u"late"_s}});
    // The delay keeps the reply back long enough for the stop request to land while the request is
    // still open.
    slow.delay = 3s;
    answer(slow);

    std::stop_source early;
    // Stopping before run covers a token that is already cancelled on entry: the call has to fail
    // without contacting the service.
    early.request_stop();
    const Result before = run(textRequest(), early.get_token());
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error(), TransformFailure(CancellationError{}));
    EXPECT_TRUE(service.requests().isEmpty());

    std::stop_source late;
    // Connected only after the first run, so this stop hits the second request while it waits for
    // its delayed reply.
    QObject::connect(&service, &LocalHttpService::requestReceived, &service,
                     [&late] { late.request_stop(); });
    const Result during = run(textRequest(), late.get_token());
    ASSERT_FALSE(during);
    EXPECT_EQ(during.error(), TransformFailure(CancellationError{}));
    // The count covers both runs, so one means that only the second reached the service.
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(Transforms, AServiceNobodyAnswersIsUnreachable)
{
    // Port 0 lets the system pick a free port. Closing the probe then leaves an address where
    // nothing listens, so the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QUrl closed(u"http://127.0.0.1:%1/"_s.arg(probe.serverPort()));
    probe.close();
    const TransformClient unreachable{{closed, u"token-9"_s}, &session, store};

    const Result result = run(unreachable, textRequest());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), TransformFailure(TransformError{Kind::unreachable}));
}

TEST_F(Transforms, ARedirectToAnotherHostCarriesNeitherTheTokenNorTheText)
{
    LocalHttpService otherHost(QHostAddress(u"127.0.0.2"_s));
    ASSERT_TRUE(otherHost.isListening());
    // A 307 keeps the method and the body, so a client that followed it would post the text again
    // to the other host.
    answer(ScriptedReply::redirectTo(otherHost.url(u"v1/transform"), 307));
    // The other host would answer with a valid rewrite, so a followed redirect would show up as a
    // success and fail the test.
    otherHost.script("POST", u"/v1/transform"_s, ScriptedReply::json(200, {{"text"_L1, u"ok"_s}}));

    const Result result = run(textRequest());
    EXPECT_FALSE(result);
    EXPECT_TRUE(otherHost.requests().isEmpty());
}

} // namespace
