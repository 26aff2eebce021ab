/*
 * Checks how the model starts a reply to a chosen screenshot, from the refusals to the finished
 * draft. The refusal rows and the two request tests use fake operations that collect the requests
 * they are given, so a test can inspect a request and run its transform by hand. The last suite
 * puts the real controller in their place and waits for the reply to end. All of them begin with a
 * page on which a reply would be accepted, and change a condition, the image or the service's
 * answer before asking for one.
 */
#include "Model/AppModel.h"

#include "StarterFixture.h"

#include "Desktop/Feedback.h"
#include "Model/OperationController.h"
#include "Model/OperationRequest.h"
#include "WritingChoices/Prompts.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::ScriptedReply;

namespace {

// Four rows share this text: busy, no image, an overlong draft and no account.
const QString kNotice = u"screenshot replies need a signed-in account and a chosen image. sign "
                        "in, pick a screenshot, then generate."_s;

class ScreenshotReply : public test::StarterFixture
{
protected:
    // Signed in, sharing and screenshot replies allowed, a screenshot chosen on the page.
    AppModel &pageWithScreenshot()
    {
        AppModel &model = readyModel();
        model.store()->setScreenshotConsent(true);
        // Not a picture that could be decoded. That is enough where only the bytes are compared;
        // the core request test puts a real JPEG in its place.
        model.setScreenshotData(QByteArray("jpeg-bytes"));
        model.setShowingScreenshot(true);
        return model;
    }
};

// Each row starts from a page that could generate and takes away one condition, so the expected
// problem belongs to that condition.
struct RefusalCase
{
    // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char *name;
    std::function<void(AppModel &, test::FakeOperations &)> arrange;
    QString problem;
};

const RefusalCase kRefusals[] = {
    {"busy",
     [](AppModel &, test::FakeOperations &operations) {
         operations.setPhase(Operations::Phase::processing);
     },
     kNotice},
    {"noImage",
     [](AppModel &model, test::FakeOperations &) {
         // The page keeps its data; only a missing one is refused.
         model.setScreenshotData(std::nullopt);
     },
     kNotice},
    {"draftTooLong",
     [](AppModel &model, test::FakeOperations &) { model.setDraft(QString(100'001, u'a')); },
     kNotice},
    {"signedOut",
     [](AppModel &model, test::FakeOperations &) {
         // Signing out closes the page; the user opened it again.
         model.finishSignOut(false);
         // A missing image is refused with the same text, so the image has to be back for this row
         // to be about the missing account.
         model.setScreenshotData(QByteArray("jpeg-bytes"));
         model.setShowingScreenshot(true);
     },
     kNotice},
    {"noScreenshotConsent",
     [](AppModel &model, test::FakeOperations &) { model.store()->setScreenshotConsent(false); },
     u"allow AI sharing and screenshot replies before generating."_s},
    {"accountNotActive",
     [](AppModel &model, test::FakeOperations &) {
         // Still a signed-in session, only with a pending account, which is why the problem
         // differs from the signed-out row's.
         model.setSession(
             AuthSession(u"u-1"_s, u"tok-1"_s, QString(), AccountStatus::pending, false));
     },
     u"your account is not active. check your account before rewriting."_s},
};

class ScreenshotRefusal : public ScreenshotReply, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(ScreenshotRefusal, ShowsWhyAndKeepsThePageOpen)
{
    AppModel &model = pageWithScreenshot();
    GetParam().arrange(model, operations);
    // Read after arrange, because the noImage row clears it: there nullopt must stay nullopt, and
    // in the other rows the bytes must survive the refusal.
    const std::optional<QByteArray> data = model.screenshotData();

    model.generateScreenshotReply(ReplyIntent::reply, u"say yes"_s);

    ASSERT_TRUE(model.outcome());
    EXPECT_EQ(model.outcome()->kind, AppModel::Outcome::Kind::failed);
    EXPECT_EQ(model.outcome()->text, GetParam().problem);
    EXPECT_TRUE(operations.processed.isEmpty());
    EXPECT_TRUE(model.showingScreenshot());
    EXPECT_EQ(model.screenshotData(), data);
}

INSTANTIATE_TEST_SUITE_P(Model, ScreenshotRefusal, testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScreenshotReply, StartsAReplyThatSendsTheImageAndClosesThePage)
{
    AppModel &model = pageWithScreenshot();
    service.script("POST", u"/v1/transform"_s, ScriptedReply::json(200, {{"text"_L1, u"sure!"_s}}));

    model.generateScreenshotReply(ReplyIntent::agree, u"say yes"_s);

    ASSERT_EQ(operations.processed.size(), 1);
    const OperationRequest &request = operations.processed.first();
    EXPECT_EQ(request.kind, OperationKind::screenshotReply);
    EXPECT_EQ(request.source,
              Prompts::replyMessage(u"say yes"_s, ReplyIntent::agree, std::nullopt));
    ASSERT_TRUE(request.instructions);
    EXPECT_TRUE(request.external);
    EXPECT_FALSE(request.automaticallyInsert);
    EXPECT_FALSE(model.showingScreenshot());
    // The model has let go of the image by now, yet the transform run below still sends
    // jpeg-bytes. The request therefore has to hold the image itself and not read it from the
    // model later.
    EXPECT_FALSE(model.screenshotData());
    ASSERT_TRUE(request.transform);
    EXPECT_EQ(test::runTask(request.transform(request.source, *request.instructions, std::nullopt),
                            std::chrono::seconds(20)),
              (std::expected<QString, TransformFailure>(u"sure!"_s)));
    ASSERT_EQ(replyInputs.size(), 1);
    EXPECT_EQ(replyInputs.first().image, QByteArray("jpeg-bytes"));
    EXPECT_EQ(replyInputs.first().intent, ReplyIntent::agree);
    EXPECT_EQ(replyInputs.first().gist, u"say yes"_s);
    EXPECT_TRUE(replyInputs.first().skipReading);
    EXPECT_TRUE(service.requests()
                    .first()
                    .json()
                    .value("image"_L1)
                    .toString()
                    .startsWith(u"data:image/jpeg;base64,"_s));

    // Withdrawing screenshot replies while the reply is drafted ends it at the next check.
    EXPECT_TRUE(request.isValid());
    model.store()->setScreenshotConsent(false);
    EXPECT_FALSE(request.isValid());
}

TEST_F(ScreenshotReply, WithoutABuilderTheCoreRequestSendsTheScreenshotAndTheReplyMessage)
{
    coreReplyRequest = true;
    AppModel &model = pageWithScreenshot();
    QImage picture(60, 120, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray jpeg;
    // The buffer writes straight into jpeg, so the array holds the whole picture once save() has
    // returned.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    model.setScreenshotData(jpeg);
    service.script("POST", u"/v1/transform"_s, ScriptedReply::json(200, {{"text"_L1, u"sure!"_s}}));

    model.generateScreenshotReply(ReplyIntent::agree, u"say yes"_s);

    ASSERT_EQ(operations.processed.size(), 1);
    const OperationRequest &request = operations.processed.first();
    ASSERT_TRUE(request.transform);
    ASSERT_TRUE(request.instructions);
    // The context is handed over as the transform's last argument, here with words in it, and has
    // to come out in the "context" field checked below.
    EXPECT_EQ(test::runTask(request.transform(request.source, *request.instructions,
                                              u"text near the cursor"_s),
                            std::chrono::seconds(20)),
              (std::expected<QString, TransformFailure>(u"sure!"_s)));
    ASSERT_EQ(service.requests().size(), 1);
    const QJsonObject sent = service.requests().first().json();
    // Read on this device it is not: the message without the conversation, and the image.
    EXPECT_EQ(sent.value("text"_L1).toString(),
              Prompts::replyMessage(u"say yes"_s, ReplyIntent::agree, std::nullopt));
    EXPECT_EQ(sent.value("instructions"_L1).toString(), *request.instructions);
    EXPECT_EQ(sent.value("context"_L1).toString(), u"text near the cursor"_s);
    // Built from the very bytes given to the model, so the picture must travel unchanged: scaling
    // it or encoding it again would fail here.
    EXPECT_EQ(sent.value("image"_L1).toString(),
              u"data:image/jpeg;base64,"_s + QString::fromLatin1(jpeg.toBase64()));
}

// The field and problem that earlier work left on the model when a reply starts.
enum class Earlier
{
    failedCapture,
    // The field also offers context, which a screenshot reply must not pick up.
    capturedField,
};

struct WiredReplyCase
{
    const char *name;
    Earlier earlier;
    // The HTTP status of the scripted answer. The body is the same for each row, so the 500 row
    // also shows that text in a failed answer never reaches the draft.
    int status;
    // Absent: the draft keeps its text.
    std::optional<QString> draft;
    bool failureCue;
};

const WiredReplyCase kWiredReplies[] = {
    {"replyAfterAFailedCapture", Earlier::failedCapture, 200, u"sure!"_s, false},
    {"replyAfterACapturedField", Earlier::capturedField, 200, u"sure!"_s, false},
    {"serviceFailure", Earlier::failedCapture, 500, std::nullopt, true},
};

// The reply run by the real controller: it ends in the draft with none of the earlier
// field's problem, context or words, and only what the user saw enters the history.
class WiredScreenshotReply : public ScreenshotReply,
                             public testing::WithParamInterface<WiredReplyCase>
{
protected:
    // The controller is a member of this class and is destroyed before the base fixture's members.
    // The model uses it, so the model has to go first.
    void TearDown() override { model.reset(); }

    int failureCues() const
    {
        int plays = 0;
        for (const auto &sound : sounds.made)
            if (sound->wav == Feedback::wavData(FeedbackCue::failure))
                plays += sound->plays;
        return plays;
    }

    OperationController controller;
};

TEST_P(WiredScreenshotReply, EndsInTheDraftWithoutTheEarlierField)
{
    const WiredReplyCase &row = GetParam();
    // Has to come before pageWithScreenshot(), which asks the fixture for the model.
    wiredOperations = &controller;
    AppModel &model = pageWithScreenshot();
    model.setDraft(u"my draft"_s);
    if (row.earlier == Earlier::capturedField) {
        field = std::make_shared<test::FakeDestination>();
        field->context = u"private words near the caret"_s;
    }
    // Run before the reply to leave something behind: a capture problem, or a captured field with
    // its context, depending on the row.
    model.captureTarget();
    service.script("POST", u"/v1/transform"_s,
                   ScriptedReply::json(row.status, {{"text"_L1, u"sure!"_s}}));
    const QString request = Prompts::replyMessage(u"say yes"_s, ReplyIntent::agree, std::nullopt);

    model.generateScreenshotReply(ReplyIntent::agree, u"say yes"_s);
    // Waiting this way keeps the event loop running, so the reply can progress. Both conditions
    // are needed before the draft, message and cues are read: the controller at rest and the model
    // no longer busy.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller.state().isAtRest() && !model.busy(); }, 20'000));

    EXPECT_EQ(model.draft(), row.draft.value_or(u"my draft"_s));
    EXPECT_NE(model.message(), QString(captureProblem));
    // After a failure the exact message is left open; it only must not be the earlier capture
    // problem.
    if (!row.failureCue) {
        EXPECT_EQ(model.message(), QString(OperationController::reviewText));
    }
    EXPECT_EQ(failureCues(), row.failureCue ? 1 : 0);
    ASSERT_EQ(replyInputs.size(), 1);
    EXPECT_EQ(replyInputs.first().context, std::nullopt);
    EXPECT_FALSE(service.requests().first().json().contains("context"_L1));
    // An empty history passes too. The rule is that the composed request, which the user never
    // saw, appears neither as a text nor as a raw transcript.
    for (const DictationResult &entry : model.history()) {
        EXPECT_NE(entry.text, request);
        EXPECT_NE(entry.rawTranscript, request);
    }
}

INSTANTIATE_TEST_SUITE_P(Model, WiredScreenshotReply, testing::ValuesIn(kWiredReplies),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
