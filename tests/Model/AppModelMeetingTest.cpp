/*
 * Runs a real MeetingSession inside an AppModel, from the first words heard to the note in the
 * store. A fake recorder supplies the transcript, a scripted service answers the rewrite request,
 * and the audio devices and workspace are fakes installed around each test. Most of the checks
 * look at what the model contributes: the account, the sharing consent, the chosen microphone and
 * the sign-out guard. The last two tests skip the session and call the rewrite function it would
 * be given.
 */
#include "Model/AppModel.h"

#include "Model/AppModelTexts.h"
#include "ModelTestEnvironment.h"

#include "Audio/AudioCapture.h"
#include "FakeMeetingRecording.h"
#include "Meeting/MeetingSession.h"
#include "Model/LiveMeetingSession.h"
#include "Shared/SharedStore.h"
#include "Workspace.h"
#include "fake/FakeAudioInput.h"
#include "fake/FakeWorkspace.h"
#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::ScriptedReply;

namespace {

// The device's name as the audio input lists it. The model is given Microphone::number of it, and
// the recorder must be started with this name again.
const QByteArray kUsbMicrophone = "alsa_input.usb-Yeti.analog-stereo";
// The service's answer as plain text. Its first line, "Weekly sync", becomes the title of the
// saved note.
const QString kNotes = u"Weekly sync\n\nSummary\nWe reviewed the budget.\n\nAction items\n"
                       u"- Ana sends the report"_s;

// The model makes its meeting session with the application's own collaborators; only the
// recorder is the test's, so what the session asks of the model is real.
class LiveMeeting : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        AudioInput::install(&input);
        Workspace::install(&workspace);
        input.setDevices({{"mic", u"Virtual"_s}, {kUsbMicrophone, u"Yeti"_s}});
    }
    void TearDown() override
    {
        // The model is a member of the base class, so without this reset it would outlive the
        // fakes declared here. It has to go while they are still installed.
        model.reset();
        Workspace::install(nullptr);
        AudioInput::install(nullptr);
    }

    AppModel &meetingModel()
    {
        // Starts from the shared environment and replaces two entries. The lambdas capture the
        // fixture, which therefore has to outlive the model.
        AppModel::Environment given = environment();
        given.inputDevices = [this] { return AppModel::InputDevice::present(input); };
        given.makeMeeting = [this](AppModel &owner) {
            MeetingSession::Environment live = LiveMeetingSession::environment(owner);
            live.makeRecorder = [this](MeetingRecording::UpdateHandler onUpdate,
                                       MeetingRecording::EndHandler onEnded) {
                // Shared between the session, which drives it, and the fixture's list, through
                // which a test feeds it words and reads what it was started with.
                auto recorder =
                    std::make_shared<FakeMeetingRecording>(std::move(onUpdate), std::move(onEnded));
                recorders.append(recorder);
                return std::shared_ptr<MeetingRecording>(recorder);
            };
            return std::make_unique<MeetingSession>(live);
        };
        model = std::make_unique<AppModel>(given);
        // The model is built here directly, so the operations fake has to be pointed at it by hand
        // before a test uses either.
        operations.model = model.get();
        return *model;
    }

    // Signed in as an active u-1, with AI sharing as given.
    AppModel &signedInModel(bool sharing)
    {
        AppModel &signedIn = meetingModel();
        signedIn.setSession(account(u"u-1"_s, u"tok-1"_s));
        signedIn.setConsent(sharing);
        return signedIn;
    }

    // Leaves the meeting recording with one line heard. Starting is asynchronous, so the words are
    // fed only once the recording phase is reached. A failed assertion ends just this helper, and
    // the calling test goes on.
    void recordWords(MeetingSession &meeting)
    {
        meeting.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return meeting.phase() == MeetingSession::Phase::recording; }, 10'000));
        recorders.back()->update({{0, u"we reviewed the budget"_s}}, QString());
        // Gives queued work a turn, so that the line is counted only after the update has had the
        // chance to arrive.
        QCoreApplication::processEvents();
        ASSERT_EQ(meeting.lines().size(), 1);
    }

    QList<SyncedNote> notes() const
    {
        return model->store()->accountData().records<SyncedNote>(u"note"_s);
    }

    FakeAudioInput input;
    FakeWorkspace workspace;
    QList<std::shared_ptr<FakeMeetingRecording>> recorders;
};

TEST_F(LiveMeeting, IsMadeOnceOnFirstUseAndThenAnswersForTheAccount)
{
    AppModel &model = signedInModel(true);
    // Asking for the account's meeting must not make one; only meeting() does.
    EXPECT_EQ(model.accountMeeting(), nullptr);

    MeetingSession &meeting = model.meeting();

    EXPECT_EQ(&model.meeting(), &meeting);
    EXPECT_EQ(model.accountMeeting(), &meeting);
    // A cancelled meeting with words is kept unsaved, and the sign-out guard sees it.
    recordWords(meeting);
    meeting.cancel();
    ASSERT_TRUE(meeting.hasUnsavedWork());
    model.signOut();
    EXPECT_TRUE(model.session());
    EXPECT_EQ(model.accountProblem(), QString(saveMeetingFirstText));
}

TEST_F(LiveMeeting, RecordsTheChosenMicrophoneAndWritesNotesThroughTheService)
{
    AppModel &model = signedInModel(true);
    model.setMicrophoneID(Microphone::number(kUsbMicrophone));
    model.setSpokenLanguage(SpokenLanguage::hindi());
    // Scripted before the meeting stops, because stopping is what sends the transcript to the
    // service.
    service.script("POST", u"/v1/transform"_s, ScriptedReply::json(200, {{"text"_L1, kNotes}}));
    MeetingSession &meeting = model.meeting();

    recordWords(meeting);
    EXPECT_EQ(recorders.back()->startedMicrophone, kUsbMicrophone);
    EXPECT_EQ(recorders.back()->language, SpokenLanguage::hindi());
    meeting.stop();
    // Waits for the note's id as well as for idle: a meeting whose notes were not written ends
    // idle too, as the test without sharing shows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return meeting.phase() == MeetingSession::Phase::idle && meeting.writtenNoteID(); },
        10'000));

    EXPECT_EQ(meeting.problem(), std::nullopt);
    EXPECT_EQ(model.message(), u"meeting notes saved."_s);
    const QList<SyncedNote> saved = notes();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].title, u"Weekly sync"_s);
    // Exactly one request: the rewrite is neither skipped nor sent twice.
    EXPECT_EQ(requestsTo("POST", u"/v1/transform"_s), 1);
}

TEST_F(LiveMeeting, WithoutSharingTheTranscriptIsSavedAndTheBannerSaysWhy)
{
    AppModel &model = signedInModel(false);
    MeetingSession &meeting = model.meeting();

    recordWords(meeting);
    meeting.stop();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return meeting.phase() == MeetingSession::Phase::idle; }, 10'000));

    ASSERT_TRUE(meeting.problem());
    // Only the end of the sentence is compared, the part that gives the reason. The whole text is
    // printed if it differs.
    EXPECT_TRUE(meeting.problem()->endsWith(u"allow sharing with OpenAI to have notes written "
                                            u"from it."_s))
        << meeting.problem()->toStdString();
    EXPECT_TRUE(meeting.canRetry());
    // The transcript is stored as a note although nothing was sent to the service, and the meeting
    // can still be retried for written notes.
    EXPECT_EQ(notes().size(), 1) << "the transcript is in notes";
    EXPECT_EQ(requestsTo("POST", u"/v1/transform"_s), 0);
}

TEST_F(LiveMeeting, AMicrophoneUnpluggedSinceItWasChosenStopsTheStart)
{
    AppModel &model = signedInModel(true);
    model.setMicrophoneID(Microphone::number(kUsbMicrophone));
    // The microphone is chosen while it is listed and disappears before the start. The session
    // must stop with a problem rather than record from the remaining device.
    input.setDevices({{"mic", u"Virtual"_s}});
    MeetingSession &meeting = model.meeting();

    meeting.start();

    EXPECT_EQ(meeting.phase(), MeetingSession::Phase::idle);
    EXPECT_EQ(meeting.problem(),
              u"the selected microphone is disconnected. choose an available input in settings."_s);
    // Passes whether no recorder was made or one was made and left unstarted; what counts is that
    // nothing recorded.
    for (const auto &recorder : recorders)
        EXPECT_EQ(recorder->starts, 0);
}

// The notes rewrite as the session calls it: an answer that no longer applies is a
// cancellation, which the session shows nowhere; a refusal is the user's sentence.
TEST_F(LiveMeeting, TheNotesRewriteTellsACancellationFromAFailure)
{
    AppModel &model = signedInModel(true);
    const MeetingSession::Environment live = LiveMeetingSession::environment(model);
    ScriptedReply late = ScriptedReply::json(200, {{"text"_L1, kNotes}});
    // Holds the answer back long enough for the account to change while the request is still open.
    late.delay = std::chrono::milliseconds(300);
    service.script("POST", u"/v1/transform"_s, late);
    const auto transform = live.makeTransform();
    ASSERT_TRUE(transform);

    auto writing = (*transform)(u"transcript"_s, u"write notes"_s, std::nullopt, {});
    // The request has to reach the service before the sign-out, or the test would cover a request
    // that was never sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.requests().size() == 1; }, 20'000));
    model.finishSignOut(false);
    // The same user comes back with a new token. The user id alone would still match, so the late
    // answer has to be dropped because its session ended.
    model.setSession(account(u"u-1"_s, u"tok-2"_s));
    const auto dropped = test::runTask(std::move(writing), test::kWatchdog);
    // The outer value says the task finished within the watchdog's time, the inner one whether
    // notes were written.
    ASSERT_TRUE(dropped);
    ASSERT_FALSE(dropped->has_value());
    // A cancellation carries true and no message, so there is nothing to show the user.
    EXPECT_EQ(dropped->error(), (MeetingNotes::WriteError{true, QString()}));

    service.script("POST", u"/v1/transform"_s, ScriptedReply::json(503, {{"error"_L1, u"busy"_s}}));
    // Made anew under the second session, so that the 503 is met by a request that still applies
    // and comes back as a failure with a message.
    const auto again = live.makeTransform();
    ASSERT_TRUE(again);
    const auto refused = test::runTask(
        (*again)(u"transcript"_s, u"write notes"_s, std::nullopt, {}), test::kWatchdog);
    ASSERT_TRUE(refused);
    ASSERT_FALSE(refused->has_value());
    EXPECT_FALSE(refused->error().cancelled);
    EXPECT_FALSE(refused->error().message.isEmpty());
}

TEST_F(LiveMeeting, SignedOutTheNotesRewriteIsRefusedWithItsReason)
{
    AppModel &model = meetingModel();
    // Without a session the refusal comes while the function is being made, so there is nothing to
    // call and the reason is the error itself.
    const auto transform = LiveMeetingSession::environment(model).makeTransform();
    ASSERT_FALSE(transform);
    EXPECT_EQ(transform.error(), u"sign in to have notes written from it."_s);
}

} // namespace
