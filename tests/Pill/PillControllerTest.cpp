/*
 * Feeds capture steps, outcomes, pointer moves and settings to the pill controller through a fake
 * environment, then checks its phase, timers, canvas and panel. Two tables cover the plain cases
 * of one input and its expected state; the single tests cover sequences where order or timing
 * matters. Timers are found by name, and expire() ends one without the real wait. Settings and
 * screens that matter at launch must be in place before makePill(), which reads them. The pill
 * keeps two sizes: canvasSize() for the present state and canvas(), which follows a shrink late.
 */
#include "Pill/PillController.h"
#include "Vocabulary/NotificationCenter.h"

#include "PillTestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Phase = PillController::Phase;
using Kind = PillController::Phase::Kind;
using Step = Operations::Phase;

namespace {

// Mixed in beside a gtest base class, so that parameterised and plain tests share one environment.
// The fixtures below override gtest's SetUp() and forward to this one. A failed ASSERT in it makes
// gtest skip the test's body.
class PillFixture : public test::PillTestEnvironment
{
public:
    void SetUp() { ASSERT_TRUE(environmentReady()); }
};

// One row: what happens, then the phase and the two timers of the card that it leads to.
struct PhaseCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits or underscores.
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture and reach the pill only
    // through their argument.
    void (*events)(test::PillTestEnvironment &);
    Kind kind;
    // Compared with the phase's text; empty for the phases that carry none.
    const char16_t *text;
    // The automatic dismissal's wait in milliseconds, 0 when none runs.
    int dismissal;
    // The delayed return to idle after a capture ended.
    bool hidePending;
};

class PillPhaseTest : public testing::TestWithParam<PhaseCase>, public PillFixture
{
protected:
    void SetUp() override { PillFixture::SetUp(); }
};

TEST_P(PillPhaseTest, EventsLeadToThePhaseAndItsTimers)
{
    const PhaseCase &row = GetParam();
    makePill();

    // Comes after makePill(), because the events act on the existing pill.
    row.events(*this);

    EXPECT_EQ(pill->phase(), (Phase{row.kind, QString::fromUtf16(row.text)}));
    // Whether the timer runs is checked first and its interval only when it should: a stopped
    // QTimer still reports its last interval.
    EXPECT_EQ(running("dismissTask"), row.dismissal != 0);
    if (row.dismissal != 0) {
        EXPECT_EQ(timer("dismissTask")->interval(), row.dismissal);
    }
    EXPECT_EQ(running("hideTask"), row.hidePending);
}

// Used in its row both as the failure and as the text the card should show. With this message the
// error stays, whereas "copy failed." is dismissed after 7000 ms.
const char16_t *const microphonePane =
    u"microphone access is off. allow talmora in System Settings → Privacy & Security → "
    u"Microphone.";

// The rows are independent, as each runs as a test with its own pill. Where the order of events
// decides the outcome, the lambda lists them in that order.
const PhaseCase kPhaseCases[] = {
    {"PreparingShowsGettingReady", [](auto &t) { t.capture(Step::preparing); }, Kind::preparing,
     u"", 0, false},
    {"ListeningShowsTheListeningCard",
     [](auto &t) {
         t.capture(Step::preparing);
         t.capture(Step::listening);
     },
     Kind::listening, u"", 0, false},
    {"ProcessingShowsFinishing",
     [](auto &t) {
         t.capture(Step::listening);
         t.capture(Step::processing);
     },
     Kind::finishing, u"", 0, false},
    {"InsertingShowsFinishing", [](auto &t) { t.capture(Step::inserting); }, Kind::finishing, u"",
     0, false},
    {"CaptureEndKeepsTheCardForAMoment",
     [](auto &t) {
         // The card stays up with the hide timer running, because the outcome of a capture may
         // arrive just after its end.
         t.capture(Step::listening);
         t.capture(Step::atRest);
     },
     Kind::listening, u"", 0, true},
    {"AnOutcomeWithinTheMomentGoesStraightToItsCard",
     [](auto &t) {
         // The outcome arrives while the hide timer runs and has to stop it, or the timer would
         // take the new result card away.
         t.capture(Step::listening);
         t.capture(Step::atRest);
         t.transcribed(u"hello world"_s);
     },
     Kind::result, u"hello world", 0, false},
    {"CaptureEndUnderAResultKeepsTheResult",
     [](auto &t) {
         // The reverse order: the result is already there when the capture ends, so no hide timer
         // may start.
         t.capture(Step::processing);
         t.transcribed(u"hello"_s);
         t.capture(Step::atRest);
     },
     Kind::result, u"hello", 0, false},
    {"ATranscriptionShowsTheResultWithoutDismissal",
     [](auto &t) { t.transcribed(u"hello world"_s); }, Kind::result, u"hello world", 0, false},
    {"AnEmptyTranscriptionShowsTheResultsMessage",
     [](auto &t) {
         // The result is put in place before the empty transcription, which looks there for its
         // message. Without one the next row's general text is used.
         OperationResult result;
         result.message = u"nothing usable was heard."_s;
         t.pillOperations.currentResult = result;
         t.transcribed(QString());
     },
     Kind::error, u"nothing usable was heard.", 7000, false},
    {"AnEmptyTranscriptionWithoutAResultHeardNoWords", [](auto &t) { t.transcribed(QString()); },
     Kind::error, u"no words were heard. try again.", 7000, false},
    {"AFailureWithoutAFixDismissesItself", [](auto &t) { t.failed(u"copy failed."_s); },
     Kind::error, u"copy failed.", 7000, false},
    {"AFailureWithASettingsFixStays", [](auto &t) { t.failed(QString::fromUtf16(microphonePane)); },
     Kind::error, microphonePane, 0, false},
    {"AFailureWhileTheOperationRunsIsIgnored",
     [](auto &t) {
         // The operation still counts as transcribing when the failure comes, so the finishing
         // card stays and no dismissal starts.
         t.capture(Step::processing);
         t.pillOperations.currentState =
             OperationState::processingWith(QString(OperationState::transcribing));
         t.failed(u"copy failed."_s);
     },
     Kind::finishing, u"", 0, false},
    {"AConfirmedInsertionIsInserted", [](auto &t) { t.inserted(true); }, Kind::done, u"inserted",
     6000, false},
    {"AnUnconfirmedInsertionIsPasted", [](auto &t) { t.inserted(false); }, Kind::done, u"pasted",
     6000, false},
    {"AnOutcomeWithTheWindowInFrontIsIdle",
     [](auto &t) {
         // The window comes to the front during the capture. The outcome then leads to idle and
         // not to a card, although there is a text to show.
         t.capture(Step::listening);
         t.windowFront = true;
         t.transcribed(u"hello"_s);
     },
     Kind::idle, u"", 0, false},
    {"AnErrorStaysWhileTheRouteCannotRewrite",
     [](auto &t) {
         // With AI processing set and no way to rewrite, the error stays up; other failures
         // without a fix get 7000 ms.
         t.setProcessing(DictationProcessingMode::ai);
         t.failed(u"no words were heard. try again."_s);
     },
     Kind::error, u"no words were heard. try again.", 0, false},
    {"NoOutcomeReturnsToIdle",
     [](auto &t) {
         // A result card has no dismissal of its own, so clearing the outcome is what takes it
         // away here.
         t.transcribed(u"hello"_s);
         t.clearOutcome();
     },
     Kind::idle, u"", 0, false},
    {"ACaptureAfterAnErrorStopsItsDismissal",
     [](auto &t) {
         // The failure has started a wait of 7000 ms. Left running, it would later dismiss the
         // card of the new capture.
         t.failed(u"copy failed."_s);
         t.capture(Step::preparing);
     },
     Kind::preparing, u"", 0, false},
};

INSTANTIATE_TEST_SUITE_P(Events, PillPhaseTest, testing::ValuesIn(kPhaseCases),
                         [](const auto &info) { return std::string(info.param.name); });

class PillControllerTest : public testing::Test, public PillFixture
{
protected:
    void SetUp() override { PillFixture::SetUp(); }
};

TEST_F(PillControllerTest, ACaptureThatEndsWithoutAnOutcomeReturnsToIdle)
{
    makePill();
    capture(Step::listening);
    // Made after listening began, so the one signal expected below is the change to idle; the end
    // of the capture itself must not announce a phase.
    QSignalSpy phases(pill.get(), &PillController::phaseChanged);

    capture(Step::atRest);

    // Lets the real hide timer run out. The ten seconds are a limit for slow machines and not the
    // expected time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->phase().kind == Kind::idle; }, 10000));
    EXPECT_EQ(phases.count(), 1);
}

TEST_F(PillControllerTest, ListeningCountsFromTheLastStartOfRecording)
{
    makePill();
    EXPECT_FALSE(pill->listeningSince());
    // Taken before the capture starts, as the lower bound for the start time.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    capture(Step::listening);
    ASSERT_TRUE(pill->listeningSince());
    EXPECT_GE(*pill->listeningSince(), before);

    // The model repeats its state; a repeat is no new start.
    const QDateTime first = *pill->listeningSince();
    // Moves the clock on by a few milliseconds, so that a start time wrongly taken again would
    // differ from the first.
    QTest::qWait(5);
    capture(Step::listening);
    EXPECT_EQ(pill->listeningSince(), first);

    // The card is still up for its moment after the capture, so its start time has to stay as
    // well.
    capture(Step::atRest);
    EXPECT_EQ(pill->listeningSince(), first);
}

// A card under the pointer stays past its time, and goes once the pointer has left.
TEST_F(PillControllerTest, ADoneCardWaitsForThePointerToLeave)
{
    makePill();
    inserted(true);
    pill->setHoverIntent(true);
    ASSERT_TRUE(pill->hovering());

    // The wait is over but the pointer is on the card: the phase stays and the timer starts again
    // with a shorter wait of 1500 ms.
    expire("dismissTask");
    EXPECT_EQ(pill->phase(), Phase::done(u"inserted"_s));
    ASSERT_TRUE(running("dismissTask"));
    EXPECT_EQ(timer("dismissTask")->interval(), 1500);

    // No position means that the pointer is off the pill. Leaving does not close the card by
    // itself; the next expiry does.
    pill->pointerMoved(std::nullopt);
    EXPECT_FALSE(pill->hovering());
    expire("dismissTask");
    EXPECT_EQ(pill->phase(), Phase::idle());
}

TEST_F(PillControllerTest, TheSamePhaseAgainChangesNothingButAnOutcomeRestartsItsTime)
{
    makePill();
    inserted(true);
    // Shortened from 6000 ms to make a restart visible: untouched, at most 100 ms remain, while a
    // restart gives more than 5000.
    timer("dismissTask")->start(100);
    QSignalSpy phases(pill.get(), &PillController::phaseChanged);
    QSignalSpy canvas(pill.get(), &PillController::canvasChanged);

    pill->setPhase(Phase::done(u"inserted"_s));
    EXPECT_EQ(phases.count(), 0);
    EXPECT_EQ(canvas.count(), 0);
    EXPECT_LE(timer("dismissTask")->remainingTime(), 100);

    // The same text as before, so no phase signal, but a new outcome deserves its full time on
    // screen.
    inserted(true);
    EXPECT_EQ(phases.count(), 0);
    EXPECT_GT(timer("dismissTask")->remainingTime(), 5000);
}

TEST_F(PillControllerTest, TheShortcutHintShowsOnlyOnAnIdlePillAtRest)
{
    makePill();
    pill->showShortcutHint();
    EXPECT_TRUE(pill->shortcutHintVisible());
    EXPECT_EQ(timer("shortcutHintTask")->interval(), 2500);
    EXPECT_EQ(pill->canvas(), QSize(400, 104));

    // Any card hides it at once.
    capture(Step::preparing);
    EXPECT_FALSE(pill->shortcutHintVisible());
    EXPECT_FALSE(running("shortcutHintTask"));

    // The preparing card is still up, so the hint is refused.
    pill->showShortcutHint();
    EXPECT_FALSE(pill->shortcutHintVisible());

    pill->setPhase(Phase::idle());
    // The phase is idle but the operation is listening. The hint needs both at rest, so it is
    // refused again.
    pillOperations.currentState = OperationState::listening;
    pill->showShortcutHint();
    EXPECT_FALSE(pill->shortcutHintVisible());

    // A completed operation counts as being at rest.
    pillOperations.currentState = OperationState::completed;
    pill->showShortcutHint();
    ASSERT_TRUE(pill->shortcutHintVisible());
    expire("shortcutHintTask");
    EXPECT_FALSE(pill->shortcutHintVisible());
}

TEST_F(PillControllerTest, WithoutTheIdlePillThePanelLeavesLateAndStaysForANewCard)
{
    // Written before makePill(), as the pill reads its settings at launch. Without an idle pill
    // there is no panel until the first card needs one.
    localDefaults()->setValue(u"pill.idle"_s, false);
    makePill();
    EXPECT_FALSE(pill->panel());

    transcribed(u"hello"_s);
    ASSERT_TRUE(pill->panel());
    EXPECT_TRUE(pill->panel()->isVisible());
    EXPECT_TRUE(pill->isPresented());

    // isPresented() turns false at once, while the panel stays visible for another 450 ms before
    // it is taken off the screen.
    pill->setPhase(Phase::idle());
    EXPECT_FALSE(pill->isPresented());
    EXPECT_TRUE(pill->panel()->isVisible());
    EXPECT_EQ(timer("orderOutTask")->interval(), 450);

    // The new card has to stop that timer, which would otherwise hide the panel under it.
    capture(Step::preparing);
    EXPECT_FALSE(running("orderOutTask"));
    EXPECT_TRUE(pill->panel()->isVisible());

    capture(Step::atRest);
    // The two timers follow one another: the first brings the phase to idle, which starts the
    // second, and that one hides the panel.
    expire("hideTask");
    expire("orderOutTask");
    EXPECT_FALSE(pill->panel()->isVisible());
}

TEST_F(PillControllerTest, TheIdlePillShowsAtLaunchWhenWanted)
{
    makePill();
    ASSERT_TRUE(pill->panel());
    EXPECT_TRUE(pill->panel()->isVisible());
    EXPECT_FALSE(pill->isPresented());
    EXPECT_EQ(pill->canvas(), QSize(40, 6));
    // The panel is larger than the canvas: 40 + 32 = 72 wide and 6 + 26 = 32 high. Its middle, 684
    // + 36 = 720, is that of a screen 1440 wide.
    EXPECT_EQ(pill->panel()->geometry(), QRect(684, 32, 72, 32));
}

TEST_F(PillControllerTest, TheWindowInFrontHidesThePillUnlessAMeetingShows)
{
    makePill();
    windowFront = true;
    capture(Step::preparing);
    EXPECT_FALSE(pill->isPresented());
    EXPECT_FALSE(pill->panel()->isVisible());

    // The window is still in front; a meeting outweighs that. The panel follows the meeting's
    // change a little later, hence the wait.
    meeting.setPhase(PillMeeting::Phase::recording);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->panel()->isVisible(); }, 10000));
    EXPECT_TRUE(pill->isPresented());
}

TEST_F(PillControllerTest, AMeetingShapesTheIdlePillAndLengthensEveryCard)
{
    makePill();
    // An empty text is still a problem that is set, so the meeting shows; std::nullopt below is
    // what clears it.
    meeting.setProblem(QString());
    EXPECT_TRUE(pill->meetingShowing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->canvas() == QSize(400, 42); }, 10000));
    meeting.setProblem(std::nullopt);

    meeting.setPhase(PillMeeting::Phase::recording);
    EXPECT_EQ(pill->meetingPhase(), PillMeeting::Phase::recording);
    pill->applyHover(true);
    // canvasSize() gives the size for the present state at once, whereas canvas() may still hold a
    // larger one until its shrink timer ends.
    EXPECT_EQ(pill->canvasSize(), QSize(400, 84));

    capture(Step::listening);
    // 114 for the listening card and 26 that the meeting adds to it.
    EXPECT_EQ(pill->canvasSize(), QSize(400, 114 + 26));
}

TEST_F(PillControllerTest, ThePillGrowsAtOnceAndShrinksLate)
{
    makePill();
    transcribed(u"hello"_s);
    EXPECT_EQ(pill->canvas(), QSize(440, 204));

    inserted(true);
    // The done card needs only 300 by 40, but the canvas keeps the result's size until the shrink
    // timer has run out.
    EXPECT_EQ(pill->canvas(), QSize(440, 204));
    EXPECT_EQ(timer("shrinkTask")->interval(), 520);
    expire("shrinkTask");
    EXPECT_EQ(pill->canvas(), QSize(300, 40));

    // Wider but lower: the larger of each side for the moment.
    failed(u"copy failed."_s);
    EXPECT_EQ(pill->canvas(), QSize(380, 112));
    capture(Step::preparing);
    // From 380 by 112 to a card of 400 by 92: the width grows to 400 at once, and the height stays
    // at 112 until the timer ends.
    EXPECT_EQ(pill->canvas(), QSize(400, 112));
    expire("shrinkTask");
    EXPECT_EQ(pill->canvas(), QSize(400, 92));
}

TEST_F(PillControllerTest, HoveringTheIdleBarExpandsItAndTellsTheApplication)
{
    makePill();
    QList<bool> told;
    pill->onIdleHover = [&](bool hovering) { told.append(hovering); };

    // The bar is 40 wide in the middle of a panel of 72, so it starts at 16. With 10 to spare it
    // reacts from 6 on: 3 is outside and 8 is inside.
    pill->pointerMoved(QPoint(3, 3));
    EXPECT_FALSE(pill->hovering());
    // 10 beyond the bar still counts.
    pill->pointerMoved(QPoint(8, 2));
    EXPECT_TRUE(pill->hovering());
    EXPECT_EQ(pill->canvas(), QSize(400, 104));

    pill->pointerMoved(std::nullopt);
    EXPECT_FALSE(pill->hovering());
    // The application hears of changes only; the first move, which missed the bar, is not
    // reported.
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

TEST_F(PillControllerTest, CopyingShowsItsFeedbackUntilAfterTheLastCopy)
{
    makePill();
    transcribed(u"hello"_s);
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();

    pill->copyResult(first);
    EXPECT_EQ(pill->copied(), first);
    // Shortened so that a restart by the second copy can be told from the first copy's time
    // running on.
    timer("copiedTask")->start(100);
    pill->copyResult(second);
    EXPECT_EQ(pill->copied(), second);
    EXPECT_GT(timer("copiedTask")->remainingTime(), 1000);
    EXPECT_EQ(copies, (QList<QUuid>{first, second}));
    // Copying marks the result as copied but leaves its card in place.
    EXPECT_EQ(pill->phase(), Phase::result(u"hello"_s));

    expire("copiedTask");
    EXPECT_FALSE(pill->copied());
}

TEST_F(PillControllerTest, AFailedCopyShowsTheModelsMessageForSixSeconds)
{
    makePill();
    transcribed(u"hello"_s);
    copySucceeds = false;
    pill->copyResult(QUuid::createUuid());
    EXPECT_EQ(pill->phase().kind, Kind::error);
    // A failed copy replaces the result card and stays for 6000 ms, less than the 7000 of a failed
    // operation.
    EXPECT_EQ(timer("dismissTask")->interval(), 6000);
    EXPECT_FALSE(pill->copied());
}

TEST_F(PillControllerTest, AFailedCopyWithoutAMessageSaysCopyFailed)
{
    makePill();
    // With no message in the model, the card falls back to a text of its own.
    model->setMessage(std::nullopt);
    copySucceeds = false;
    pill->copyResult(QUuid::createUuid());
    EXPECT_EQ(pill->phase(), Phase::error(u"copy failed."_s));
}

// One row: the action, how often each of the three places it can lead to must be reached, and the
// phase kind afterwards. The zeros matter too, as they prove that nothing else was opened.
struct RecoveryCase
{
    const char *name;
    PillRecoveryAction action;
    int soundSettings;
    int generalSettings;
    int toggles;
    Kind after;
};

class PillRecoveryTest : public testing::TestWithParam<RecoveryCase>, public PillFixture
{
protected:
    void SetUp() override { PillFixture::SetUp(); }
};

TEST_P(PillRecoveryTest, TheRecoveryActionOpensItsPlace)
{
    const RecoveryCase &row = GetParam();
    makePill();
    int general = 0;
    model->showGeneralSettings = [&] { ++general; };
    // Puts up an error card first, so that the row can tell whether the action closes it.
    failed(u"something went wrong."_s);

    pill->openPrivacySettings(row.action);

    EXPECT_EQ(soundSettingsOpened, row.soundSettings);
    EXPECT_EQ(general, row.generalSettings);
    EXPECT_EQ(toggles, row.toggles);
    // Opening a settings page returns the pill to idle. Trying again and doing nothing leave the
    // error card to the events that follow.
    EXPECT_EQ(pill->phase().kind, row.after);
}

const RecoveryCase kRecoveries[] = {
    {"MicrophoneOpensTheSoundSettings", PillRecoveryAction::microphoneSettings, 1, 0, 0,
     Kind::idle},
    {"SpeechOpensTheGeneralSettings", PillRecoveryAction::speechSettings, 0, 1, 0, Kind::idle},
    {"AccessibilityOpensTheGeneralSettings", PillRecoveryAction::accessibility, 0, 1, 0,
     Kind::idle},
    {"SettingsOpensTheGeneralSettings", PillRecoveryAction::settings, 0, 1, 0, Kind::idle},
    {"TryAgainTogglesDictationAndKeepsTheCard", PillRecoveryAction::tryAgain, 0, 0, 1, Kind::error},
    {"NoneDoesNothing", PillRecoveryAction::none, 0, 0, 0, Kind::error},
};

INSTANTIATE_TEST_SUITE_P(Actions, PillRecoveryTest, testing::ValuesIn(kRecoveries),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PillControllerTest, TheSettingsAreReadAtStartAndReloadedOnNotice)
{
    localDefaults()->setValue(u"pill.placement"_s, u"bottom"_s);
    makePill();
    EXPECT_EQ(pill->placement(), PillPlacement::bottom);
    EXPECT_TRUE(pill->idleVisible());
    EXPECT_EQ(pill->panel()->geometry(), QRect(684, 868, 72, 38));

    // As the settings page writes a setting and then posts the notice; another notice is not
    // for the pill.
    localDefaults()->setValue(u"pill.idle"_s, false);
    // The setting is already changed in the store, but the pill keeps its old value until its own
    // notice arrives.
    NotificationCenter::defaultCenter().post(u"talmora.mac.somethingElse"_s);
    EXPECT_TRUE(pill->idleVisible());
    NotificationCenter::defaultCenter().post(u"talmora.mac.pillPreferences"_s);
    EXPECT_FALSE(pill->idleVisible());

    // An unknown placement and a text where a boolean belongs. Both fall back to the defaults,
    // notch and true, and the store is corrected as well.
    localDefaults()->setValue(u"pill.placement"_s, u"sideways"_s);
    localDefaults()->setValue(u"pill.idle"_s, u"yes"_s);
    NotificationCenter::defaultCenter().post(u"talmora.mac.pillPreferences"_s);
    EXPECT_EQ(pill->placement(), PillPlacement::notch);
    EXPECT_TRUE(pill->idleVisible());
    EXPECT_EQ(localDefaults()->text(u"pill.placement"_s), u"notch"_s);
    EXPECT_EQ(localDefaults()->boolean(u"pill.idle"_s), true);
    // The idle panel has moved back to the top, so the reload changes its place and not just the
    // stored values.
    EXPECT_EQ(pill->panel()->geometry(), QRect(684, 32, 72, 32));
}

// A card keeps its place; the new placement applies once the pill is idle again.
TEST_F(PillControllerTest, APlacementChangeWaitsUntilTheCardIsGone)
{
    makePill();
    transcribed(u"hello"_s);
    const QRect atTop = pill->panel()->geometry();
    EXPECT_EQ(atTop.top(), 32);

    // The pointer goes to a second screen while the card is up; neither this nor the new placement
    // may move the card.
    pointer = QPoint(2000, 500);
    screens.append({QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040), false});
    pill->setPlacement(PillPlacement::bottom);
    EXPECT_EQ(pill->panel()->geometry(), atTop);

    pill->setPhase(Phase::idle());
    pill->setPlacement(PillPlacement::bottom);
    // On the second screen now: its middle is 1440 + 960 = 2400, and half the panel's 72 to the
    // left of that is 2364.
    EXPECT_EQ(pill->panel()->geometry(), QRect(2364, 1008, 72, 38));
}

// Leaving idle picks the screen under the pointer again; a card stays on its screen.
TEST_F(PillControllerTest, LeavingIdleMovesThePillToThePointersScreen)
{
    screens.append({QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040), false});
    makePill();
    EXPECT_EQ(pill->screen(), laptop);

    pointer = QPoint(2000, 500);
    capture(Step::preparing);
    EXPECT_EQ(pill->screen(), screens.at(1));
    // The preparing card's 400 by 92 becomes a panel of 432 by 118, and 2400 - 216 = 2184 centres
    // it on the second screen.
    EXPECT_EQ(pill->panel()->geometry(), QRect(2184, 0, 432, 118));

    // The pointer is back on the first screen, but going from preparing to listening does not
    // leave idle, so no new screen is picked.
    pointer = QPoint(700, 400);
    capture(Step::listening);
    EXPECT_EQ(pill->screen(), screens.at(1));
}

} // namespace
