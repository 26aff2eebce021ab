/*
 * Checks when the model lets text go out for rewriting and what becomes of answers that arrive too
 * late. Tests start from an active account with sharing allowed; from there a case takes something
 * away and looks at the refusal, the request or the dropped answer. Readiness is judged before a
 * request is made, while a validity check captures the state at that time and is asked again
 * later. Requests go to a scripted service that records them and can delay a reply, which lets a
 * test act while one is under way.
 */
#include "Model/AppModel.h"

#include "ModelTestEnvironment.h"

#include "Shared/SharedStore.h"
#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::RecordedRequest;
using talmora::test::ScriptedReply;

namespace {

using Form = AppModel::InstructionForm;
using Rewritten = std::expected<QString, TransformFailure>;

class Rewrite : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on an environment
    // that is not ready.
    void SetUp() override { ASSERT_TRUE(environmentReady()); }

    // Signed in as an active u-1 with AI sharing allowed.
    AppModel &readyModel()
    {
        AppModel &model = makeModel();
        // The session comes first, so that consent is given with u-1 already signed in.
        model.setSession(account(u"u-1"_s, u"tok-1"_s));
        model.setConsent(true);
        return model;
    }

    static AuthSession withStatus(const std::optional<QString> &userID, AccountStatus status)
    {
        return AuthSession(userID, u"tok-1"_s, u"ada@example.com"_s, status, false);
    }
};

struct ReadinessCase
{
    const char *name;
    // Gets a model that is ready, so it only has to break the condition its row is about.
    std::function<void(AppModel &)> arrange;
    std::optional<QString> problem;
};

const ReadinessCase kReadiness[] = {
    {"signedOut", [](AppModel &model) { model.finishSignOut(false); }, u"sign in to rewrite."_s},
    {"noUserIdWhateverItsStatus",
     [](AppModel &model) {
         model.setSession(
             AuthSession(std::nullopt, u"tok-1"_s, QString(), AccountStatus::active, false));
         // Given again after the session is replaced, so that missing consent cannot be the reason
         // for the refusal.
         model.setConsent(true);
     },
     u"connect and sign in again to verify your account before opening saved content."_s},
    {"pendingAccount",
     [](AppModel &model) {
         model.setSession(
             AuthSession(u"u-1"_s, u"tok-1"_s, QString(), AccountStatus::pending, false));
         model.setConsent(true);
     },
     u"your account is not active. check your account before rewriting."_s},
    {"sharingNotAllowed", [](AppModel &model) { model.setConsent(false); },
     u"allow sharing with OpenAI to rewrite."_s},
    {"sharingWithdrawnInTheStoreOnly",
     [](AppModel &model) { model.store()->setAISharingConsent(false); },
     u"allow sharing with OpenAI to rewrite."_s},
    {"ready", [](AppModel &) {}, std::nullopt},
};

class Readiness : public Rewrite, public testing::WithParamInterface<ReadinessCase>
{
};

TEST_P(Readiness, ReportsTheFirstProblemAsAFailureOrGivesTheInstructions)
{
    AppModel &model = readyModel();
    GetParam().arrange(model);

    // Both forms run on one model. With a problem each call has to refuse; without one the outcome
    // has to be empty after either call.
    for (const Form form : {Form::formatChoices, Form::dictation}) {
        // Despite the name, a returned value means success and holds the instructions. On a
        // problem nothing is returned, and the reason is read from message() and outcome().
        const std::optional<QString> instructions = model.aiReadinessProblem(form);
        if (const std::optional<QString> &problem = GetParam().problem) {
            EXPECT_FALSE(instructions);
            EXPECT_EQ(model.message(), problem);
            ASSERT_TRUE(model.outcome());
            EXPECT_EQ(model.outcome()->kind, AppModel::Outcome::Kind::failed);
            EXPECT_EQ(model.outcome()->text, problem);
        } else {
            ASSERT_TRUE(instructions);
            EXPECT_FALSE(instructions->isEmpty());
            EXPECT_FALSE(model.outcome());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Model, Readiness, testing::ValuesIn(kReadiness),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Rewrite, OnlyTheDictationFormRefusesInstructionsOverTheLimit)
{
    AppModel &model = readyModel();
    QList<WritingMode> tones = model.store()->modes();
    // The last argument is 8,100 characters long, so instructions that contain it exceed 8,000
    // whatever text is put around it.
    tones.append(WritingMode(u"long"_s, u"long"_s, QString(), {}, std::nullopt, QString(),
                             QString(8'100, u'x')));
    model.store()->saveModes(tones);
    model.setStyleID(u"long"_s);

    const std::optional<QString> choices = model.aiReadinessProblem(Form::formatChoices);
    ASSERT_TRUE(choices);
    EXPECT_GT(choices->size(), 8'000);
    // Still empty after the first call, so the text checked below can only come from the dictation
    // call.
    EXPECT_FALSE(model.outcome());

    EXPECT_FALSE(model.aiReadinessProblem(Form::dictation));
    EXPECT_EQ(model.outcome()->text, u"these style instructions are too long to send. shorten the "
                                     "style, then try again."_s);
}

struct ValidityCase
{
    const char *name;
    // Empty for a request that does not depend on sharing consent.
    std::optional<QString> instructions;
    // When true, the request also depends on the consent for cloud audio.
    bool onlineSpeech;
    OperationKind kind;
    std::function<void(AppModel &)> change;
    bool valid;
};

// Some permissions count only for requests that use them. Withdrawn sharing ends a request with
// instructions but leaves one without them valid, and withdrawn audio consent does the same by
// onlineSpeech. A changed session or account store ends a request that has neither. Several rows
// change the store directly, so the check cannot rely on the model being told.
const ValidityCase kValidity[] = {
    {"unchanged", u"rewrite"_s, true, OperationKind::dictation, [](AppModel &) {}, true},
    {"permissionEpochMoved", std::nullopt, false, OperationKind::dictation,
     [](AppModel &model) { model.prepareForTermination(); }, false},
    {"signedOut", std::nullopt, false, OperationKind::transform,
     [](AppModel &model) { model.finishSignOut(false); }, false},
    {"newToken", std::nullopt, false, OperationKind::transform,
     [](AppModel &model) {
         // The user stays the same and only the token changes, from tok-1 to tok-2; that alone
         // makes the earlier request invalid.
         AuthSession renewed = *model.session();
         renewed.token = u"tok-2"_s;
         model.setSession(renewed);
     },
     false},
    {"otherAccountData", std::nullopt, false, OperationKind::dictation,
     [](AppModel &model) { model.store()->accountData().activate(u"other"_s); }, false},
    {"sharingWithdrawnInTheStoreWithInstructions", u"rewrite"_s, false, OperationKind::dictation,
     [](AppModel &model) { model.store()->setAISharingConsent(false); }, false},
    {"sharingWithdrawnInTheStoreWithoutInstructions", std::nullopt, false, OperationKind::dictation,
     [](AppModel &model) { model.store()->setAISharingConsent(false); }, true},
    {"audioConsentWithdrawnWithOnlineSpeech", std::nullopt, true, OperationKind::dictation,
     [](AppModel &model) { model.setCloudAudioConsent(false); }, false},
    {"audioConsentWithdrawnWithoutOnlineSpeech", std::nullopt, false, OperationKind::dictation,
     [](AppModel &model) { model.setCloudAudioConsent(false); }, true},
    {"screenshotConsentWithdrawn", u"reply"_s, false, OperationKind::screenshotReply,
     [](AppModel &model) { model.store()->setScreenshotConsent(false); }, false},
    {"screenshotConsentKept", u"reply"_s, false, OperationKind::screenshotReply, [](AppModel &) {},
     true},
};

class Validity : public Rewrite, public testing::WithParamInterface<ValidityCase>
{
};

TEST_P(Validity, HoldsOnlyWhileWhatItCapturedHolds)
{
    AppModel &model = readyModel();
    // Adds the two consents that readyModel() does not give, so that the row's change is all that
    // can turn the check false.
    model.setCloudAudioConsent(true);
    model.store()->setScreenshotConsent(true);
    const ValidityCase &row = GetParam();
    // Has to be made before the change, since it compares what it captured here with what holds
    // when it is called.
    const std::function<bool()> isValid =
        model.requestValidity(row.instructions, row.onlineSpeech, row.kind);
    // A check that was false from the start would pass each row that expects false.
    ASSERT_TRUE(isValid());

    row.change(model);

    EXPECT_EQ(isValid(), row.valid);
}

INSTANTIATE_TEST_SUITE_P(Model, Validity, testing::ValuesIn(kValidity),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Rewrite, AValidityCheckOutlivingItsModelIsFalse)
{
    const std::function<bool()> isValid =
        readyModel().requestValidity(std::nullopt, false, OperationKind::dictation);
    // Destroys the model while the check is still held. The check then has to answer false without
    // reaching into the model it came from.
    model.reset();
    EXPECT_FALSE(isValid());
}

TEST_F(Rewrite, TheServiceRewriteSendsTheImageOnlyForScreenshotReplies)
{
    AppModel &model = readyModel();
    model.store()->setScreenshotConsent(true);
    // The replies are used in order, the first request getting "one" and the second "two", so each
    // result also shows which request it belongs to.
    service.script("POST", u"/v1/transform"_s,
                   QList<ScriptedReply>{ScriptedReply::json(200, {{"text"_L1, u"one"_s}}),
                                        ScriptedReply::json(200, {{"text"_L1, u"two"_s}})});

    const OperationRequest::Transform transform =
        model.serviceTransform(std::nullopt, OperationKind::transform);
    // The image is bound when the function is made, so the call itself takes the same three
    // arguments as a rewrite without one.
    const OperationRequest::Transform reply =
        model.serviceTransform(QByteArray("jpeg-bytes"), OperationKind::screenshotReply);
    ASSERT_TRUE(transform && reply);
    EXPECT_EQ(test::runTask(transform(u"text"_s, u"rules"_s, u"nearby"_s), test::kWatchdog),
              Rewritten(u"one"_s));
    EXPECT_EQ(test::runTask(reply(u"gist"_s, u"reply rules"_s, std::nullopt), test::kWatchdog),
              Rewritten(u"two"_s));

    ASSERT_EQ(service.requests().size(), 2);
    const RecordedRequest &first = service.requests().at(0);
    EXPECT_EQ(first.header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_EQ(first.json().value("text"_L1).toString(), u"text"_s);
    EXPECT_EQ(first.json().value("instructions"_L1).toString(), u"rules"_s);
    EXPECT_FALSE(first.json().contains("image"_L1));
    EXPECT_NE(service.requests().at(1).json(), first.json());
    // In base64 "jpeg-bytes" is anBlZy1ieXRlcw==, which has no character that JSON escapes, so it
    // can be looked for in the raw body.
    EXPECT_TRUE(service.requests().at(1).body.contains(QByteArray("jpeg-bytes").toBase64()));

    // Once signed out, the model returns an empty function, so a caller has to test the result
    // before calling it.
    model.finishSignOut(false);
    EXPECT_FALSE(model.serviceTransform(std::nullopt, OperationKind::transform));
}

struct NotesProblemCase
{
    const char *name;
    std::function<void(AppModel &)> arrange;
    std::optional<QString> problem;
};

// The signed-out and sharing texts speak of notes, while the two about the account itself are the
// same as for a rewrite.
const NotesProblemCase kNotesProblems[] = {
    {"signedOut", [](AppModel &model) { model.finishSignOut(false); },
     u"sign in to have notes written from it."_s},
    {"noUserId",
     [](AppModel &model) {
         model.setSession(
             AuthSession(std::nullopt, u"tok-1"_s, QString(), AccountStatus::active, false));
     },
     u"connect and sign in again to verify your account before opening saved content."_s},
    {"banned",
     [](AppModel &model) {
         model.setSession(
             AuthSession(u"u-1"_s, u"tok-1"_s, QString(), AccountStatus::banned, false));
     },
     u"your account is not active. check your account before rewriting."_s},
    {"noSharing", [](AppModel &model) { model.setConsent(false); },
     u"allow sharing with OpenAI to have notes written from it."_s},
    {"ready", [](AppModel &) {}, std::nullopt},
};

class NotesProblem : public Rewrite, public testing::WithParamInterface<NotesProblemCase>
{
};

TEST_P(NotesProblem, NamesWhyNotesCannotBeWrittenAndTheClientRefusesWithIt)
{
    AppModel &model = readyModel();
    GetParam().arrange(model);

    // Here a value means a problem and an empty result means ready, the reverse of
    // aiReadinessProblem().
    EXPECT_EQ(model.meetingNotesProblem(), GetParam().problem);
    const auto client = model.meetingNotesClient();
    EXPECT_EQ(client.has_value(), !GetParam().problem);
    if (!client) {
        EXPECT_EQ(client.error().message, GetParam().problem);
    }
}

INSTANTIATE_TEST_SUITE_P(Model, NotesProblem, testing::ValuesIn(kNotesProblems),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Rewrite, NotesAnsweredAfterTheAccountChangedAreDroppedAsCancelled)
{
    AppModel &model = readyModel();
    ScriptedReply late = ScriptedReply::json(200, {{"text"_L1, u"notes"_s}});
    // Leaves 300 ms between the request and its answer, in which the account changes.
    late.delay = std::chrono::milliseconds(300);
    service.script("POST", u"/v1/transform"_s, late);
    const auto client = model.meetingNotesClient();
    ASSERT_TRUE(client);

    QCoro::Task<Rewritten> writing = (*client)(u"transcript"_s, u"write notes"_s, std::nullopt, {});
    // Waits until the service has the request, so that the change falls between sending and
    // answering and not before sending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.requests().size() == 1; }, 20'000));
    // Signed out and in again as the same user, with a new token.
    model.finishSignOut(false);
    // The user ID is u-1 both times, so comparing IDs alone would let the old answer through.
    model.setSession(account(u"u-1"_s, u"tok-2"_s));

    const auto written = test::runTask(std::move(writing), test::kWatchdog);
    // No value here means that the task did not end within the watchdog time. Inside it is either
    // the text or a failure, and the failure has to be a cancellation.
    ASSERT_TRUE(written);
    ASSERT_FALSE(written->has_value());
    EXPECT_TRUE(std::holds_alternative<CancellationError>(written->error()));
}

// A meeting that stops mattering stops its notes request: the request itself ends, long
// before the service would have answered.
TEST_F(Rewrite, AStoppedNotesRequestIsAborted)
{
    AppModel &model = readyModel();
    ScriptedReply never = ScriptedReply::json(200, {{"text"_L1, u"notes"_s}});
    // With the answer two minutes away, an early end can only come from the stop.
    never.delay = std::chrono::minutes(2);
    service.script("POST", u"/v1/transform"_s, never);
    const auto client = model.meetingNotesClient();
    ASSERT_TRUE(client);
    std::stop_source stop;

    QCoro::Task<Rewritten> writing =
        (*client)(u"transcript"_s, u"write notes"_s, std::nullopt, stop.get_token());
    // Stopping before the request is under way would only show that it is never sent, not that a
    // running one is aborted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.requests().size() == 1; }, 20'000));
    stop.request_stop();

    const auto written = test::runTask(std::move(writing), test::kWatchdog);
    ASSERT_TRUE(written) << "the request ran on";
    ASSERT_FALSE(written->has_value());
    EXPECT_TRUE(std::holds_alternative<CancellationError>(written->error()));
}

TEST_F(Rewrite, NotesOfAnUnchangedAccountComeBack)
{
    AppModel &model = readyModel();
    service.script("POST", u"/v1/transform"_s, ScriptedReply::json(200, {{"text"_L1, u"notes"_s}}));
    const auto client = model.meetingNotesClient();
    ASSERT_TRUE(client);

    // The empty braces make a stop token with no source behind it, which can never ask for a stop.
    EXPECT_EQ(test::runTask((*client)(u"transcript"_s, u"write notes"_s, std::nullopt, {}),
                            test::kWatchdog),
              Rewritten(u"notes"_s));
    // Notes are made from the transcript text alone, so the request has no image field.
    EXPECT_FALSE(service.requests().first().json().contains("image"_L1));
}

} // namespace
