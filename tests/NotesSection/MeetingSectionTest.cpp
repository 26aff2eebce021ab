#include "Meeting/MeetingSession.h"
#include "NotesSection/AccountNotesView.h"
#include "NotesSection/MeetingBar.h"
#include "NotesSection/MeetingNoteView.h"
#include "NotesSection/MeetingNotesView.h"
#include "NotesSection/MeetingProblem.h"
#include "NotesSection/MeetingStage.h"
#include "NotesSection/NoteEditor.h"

#include "FakeMeetingRecording.h"
#include "NotesFixture.h"
#include "Views/StrandField.h"
#include "fake/FakeReducedMotion.h"
#include "fake/FakeWorkspace.h"
#include "support/WindowPictures.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeZone>
#include <QVariantAnimation>

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace talmora::test {
namespace {

using Phase = MeetingStage::Phase;

const QString kReply = u"Weekly sync\n\nSummary\nWe reviewed the budget.\n\nAction items\n"
                       u"- Ana sends the report"_s;

struct Shown
{
    Phase phase;
    QString title;
    QString phaseLine;
    bool cancel;
    bool stop;
    bool spinner;
    QString placeholder;
};

void PrintTo(const Shown &shown, std::ostream *out)
{
    *out << shown.title.toStdString();
}

MeetingStage::State stateOf(Phase phase, std::optional<QDateTime> since = std::nullopt,
                            QList<MeetingStage::Line> lines = {}, QString partial = {})
{
    MeetingStage::State state;
    state.phase = phase;
    state.since = std::move(since);
    state.lines = std::move(lines);
    state.partial = std::move(partial);
    state.source = u"source"_s;
    state.promise = u"promise"_s;
    return state;
}

class MeetingStageTest : public ::testing::TestWithParam<Shown>
{
protected:
    std::unique_ptr<MeetingStage> makeStage()
    {
        auto stage = std::make_unique<MeetingStage>(
            AccountNotesTheme::meetings(false), [this] { return m_level; }, u"mac.meeting.stop"_s,
            [this] { ++m_stops; }, [this] { ++m_cancels; }, false);
        stage->resize(720, 640);
        return stage;
    }

    double m_level = 0.5;
    int m_stops = 0;
    int m_cancels = 0;
};

// Each phase shows its title, its line or clock, its one control and its placeholder.
TEST_P(MeetingStageTest, EachPhaseShowsItsControl)
{
    const Shown shown = GetParam();
    auto stage = makeStage();
    stage->setState(stateOf(shown.phase));
    stage->show();
    EXPECT_EQ(stage->findChild<QLabel *>(u"talmora.meeting.phase"_s)->text(), shown.title);
    EXPECT_EQ(stage->findChild<QLabel *>(u"talmora.meeting.elapsed"_s)->isVisible(),
              shown.phase == Phase::listening);
    if (shown.phase != Phase::listening) {
        EXPECT_EQ(stage->phaseLine()->text(), shown.phaseLine);
    }
    EXPECT_EQ(stage->cancelButton()->isVisible(), shown.cancel);
    EXPECT_EQ(stage->stopButton()->isVisible(), shown.stop);
    EXPECT_EQ(stage->spinner()->isVisible(), shown.spinner);
    EXPECT_EQ(stage->placeholder()->text(), shown.placeholder);
    EXPECT_EQ(stage->stopButton()->objectName(), u"mac.meeting.stop"_s);
    EXPECT_EQ(stage->cancelButton()->objectName(), u"talmora.meeting.cancel"_s);
    if (shown.cancel)
        QTest::mouseClick(stage->cancelButton(), Qt::LeftButton);
    if (shown.stop)
        QTest::mouseClick(stage->stopButton(), Qt::LeftButton);
    EXPECT_EQ(m_cancels, shown.cancel ? 1 : 0);
    EXPECT_EQ(m_stops, shown.stop ? 1 : 0);
}

const QString placeholder = u"what is said appears here, a few words behind."_s;

INSTANTIATE_TEST_SUITE_P(
    Phases, MeetingStageTest,
    ::testing::Values(Shown{Phase::starting, u"getting ready"_s, u"one moment"_s, true, false,
                            false, placeholder},
                      Shown{Phase::listening, u"listening"_s, {}, false, true, false, placeholder},
                      Shown{Phase::writing,
                            u"writing notes"_s,
                            u"summary, decisions, action items"_s,
                            false,
                            false,
                            true,
                            {}}),
    [](const auto &info) { return std::to_string(int(info.param.phase)); });

// The clock reads "00:00" before listening began, minutes and seconds below an hour, and
// hours from exactly one hour.
TEST_F(MeetingStageTest, TheClockCountsFromSince)
{
    auto stage = makeStage();
    const QDateTime now(QDate(2026, 12, 3), QTime(11, 0), QTimeZone::utc());
    stage->setClock([now] { return now; });
    stage->setState(stateOf(Phase::listening));
    stage->show();
    EXPECT_EQ(stage->findChild<QLabel *>(u"talmora.meeting.elapsed"_s)->text(), u"00:00"_s);
    for (const auto &[seconds, text] :
         {std::pair{59, u"00:59"_s}, std::pair{3599, u"59:59"_s}, std::pair{3600, u"1:00:00"_s}}) {
        stage->setState(stateOf(Phase::listening, now.addSecs(-seconds)));
        EXPECT_EQ(stage->findChild<QLabel *>(u"talmora.meeting.elapsed"_s)->text(), text);
    }
}

// Lines with their stamps, then the partial words without one; the placeholder goes.
TEST_F(MeetingStageTest, TheTranscriptShowsLinesThenThePartial)
{
    auto stage = makeStage();
    stage->show();
    stage->setState(stateOf(Phase::listening, std::nullopt, {}, u"and then"_s));
    EXPECT_FALSE(stage->placeholder()->isVisible());
    EXPECT_EQ(stage->shownRows(), (QList<std::pair<QString, QString>>{{{}, u"and then"_s}}));
    stage->setState(stateOf(Phase::listening, std::nullopt,
                            {{0, u"00:00"_s, u"hello"_s}, {1, u"00:04"_s, u"the budget"_s}},
                            u"next"_s));
    EXPECT_EQ(stage->shownRows(),
              (QList<std::pair<QString, QString>>{
                  {u"00:00"_s, u"hello"_s}, {u"00:04"_s, u"the budget"_s}, {{}, u"next"_s}}));
    ASSERT_TRUE(stage->findChild<QWidget *>(u"talmora.meeting.partial"_s));
}

// The strand and clock timers run only while the stage is shown; the dot breathes only while
// listening, and stays opaque under reduced motion.
TEST_F(MeetingStageTest, TimersRunOnlyWhileShown)
{
    auto stage = makeStage();
    stage->setState(stateOf(Phase::listening));
    EXPECT_FALSE(stage->timersRunning());
    stage->show();
    EXPECT_TRUE(stage->timersRunning());
    stage->hide();
    EXPECT_FALSE(stage->timersRunning());

    MeetingStage still(
        AccountNotesTheme::meetings(false), [] { return 0.0; }, u"stop"_s, [] {}, [] {}, true);
    still.setState(stateOf(Phase::listening));
    still.show();
    QTest::qWait(400);
    EXPECT_EQ(still.dotOpacity(), 1.0);
}

// How far a pixel stands out from the surface: the distance of its colour, 0 to 765.
int standsOutAt(const QImage &picture, int x, int y, const QColor &surface)
{
    const QColor found = picture.pixelColor(x, y);
    return std::abs(found.red() - surface.red()) + std::abs(found.green() - surface.green()) +
           std::abs(found.blue() - surface.blue());
}

// A part of the stage as drawn on it, in the part's own coordinates.
QImage drawnPart(QWidget &stage, const QWidget &part)
{
    return stage.grab(QRect(part.mapTo(&stage, QPoint()), part.size())).toImage();
}

// How much of each of two pictures a third one shows, 0 (none) to 1 (all of it), counted on the
// pixels where only that picture is drawn.
struct Blend
{
    double before = 0;
    double after = 0;
};

Blend blendOf(const QImage &shown, const QImage &before, const QImage &after, const QColor &surface)
{
    double beforeInk = 0, beforeShown = 0, afterInk = 0, afterShown = 0;
    const int width = std::min({shown.width(), before.width(), after.width()});
    const int height = std::min({shown.height(), before.height(), after.height()});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int inBefore = standsOutAt(before, x, y, surface);
            const int inAfter = standsOutAt(after, x, y, surface);
            const int inShown = standsOutAt(shown, x, y, surface);
            if (inBefore > 150 && inAfter < 10) {
                beforeInk += inBefore;
                beforeShown += inShown;
            } else if (inAfter > 150 && inBefore < 10) {
                afterInk += inAfter;
                afterShown += inShown;
            }
        }
    }
    return {beforeInk > 0 ? beforeShown / beforeInk : 0, afterInk > 0 ? afterShown / afterInk : 0};
}

// The rows of a picture that hold ink, top and bottom.
std::pair<int, int> inkRows(const QImage &picture, const QColor &surface)
{
    int top = picture.height();
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (standsOutAt(picture, x, y, surface) > 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return {top, bottom};
}

// The stage's motions as drawn, with the process set to reduced motion or not. The strands are
// hidden so that only the words are measured.
class StageMotionTest : public ::testing::TestWithParam<bool>
{
protected:
    std::unique_ptr<MeetingStage> makeStage(bool keepStill, const MeetingStage::State &state)
    {
        auto stage = std::make_unique<MeetingStage>(
            m_theme, [] { return 0.0; }, u"stop"_s, [] {}, [] {}, keepStill);
        stage->resize(720, 640);
        stage->setClock([this] { return m_now; });
        stage->setState(state);
        stage->strands()->hide();
        stage->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        return stage;
    }

    const AccountNotesTheme m_theme = AccountNotesTheme::meetings(false);
    const QDateTime m_now{QDate(2026, 12, 3), QTime(11, 0), QTimeZone::utc()};
};

// A new phase's title cross-fades with the old: a quarter of the way through, both show in
// part; at the end only the new one, as a stage that keeps still draws it. Under reduced motion
// the new title shows at once.
TEST_P(StageMotionTest, ThePhaseTitleCrossFades)
{
    const bool reduced = GetParam();
    const InstalledReducedMotion motion(reduced);
    auto still = makeStage(true, stateOf(Phase::listening));
    const QImage listening =
        drawnPart(*still, *still->findChild<QLabel *>(u"talmora.meeting.phase"_s));
    auto stage = makeStage(false, stateOf(Phase::starting));
    QLabel *title = stage->findChild<QLabel *>(u"talmora.meeting.phase"_s);
    const QImage starting = drawnPart(*stage, *title);

    stage->setState(stateOf(Phase::listening));
    QVariantAnimation *fade = stage->titleFade();
    EXPECT_EQ(fade->state() == QAbstractAnimation::Running, !reduced);
    if (!reduced) {
        fade->pause();
        fade->setCurrentTime(MeetingStage::phaseFadeMilliseconds / 4);
        const Blend midway =
            blendOf(drawnPart(*stage, *title), starting, listening, m_theme.surface);
        EXPECT_GT(midway.before, 0.2);
        EXPECT_LT(midway.before, 0.8);
        EXPECT_GT(midway.after, 0.2);
        EXPECT_LT(midway.after, 0.8);
        fade->setCurrentTime(MeetingStage::phaseFadeMilliseconds);
    }
    const Blend settled = blendOf(drawnPart(*stage, *title), starting, listening, m_theme.surface);
    EXPECT_LT(settled.before, 0.05);
    EXPECT_GT(settled.after, 0.95);
    EXPECT_EQ(title->text(), u"listening"_s);
}

// The clock's changed digits count up: a quarter of the way from "00:59" to "01:00" the old
// digits have risen above the line and the new ones come from below it, while the unchanged
// "0" stands; at the end the clock reads as a still one does. Under reduced motion the new
// time shows at once.
TEST_P(StageMotionTest, TheClocksDigitsCountUp)
{
    const bool reduced = GetParam();
    const InstalledReducedMotion motion(reduced);
    auto still = makeStage(true, stateOf(Phase::listening, m_now.addSecs(-60)));
    const QImage minute =
        drawnPart(*still, *still->findChild<QLabel *>(u"talmora.meeting.elapsed"_s));
    auto stage = makeStage(false, stateOf(Phase::listening, m_now.addSecs(-59)));
    QLabel *clock = stage->findChild<QLabel *>(u"talmora.meeting.elapsed"_s);
    ASSERT_EQ(clock->text(), u"00:59"_s);
    const QImage before = drawnPart(*stage, *clock);
    const auto [top, bottom] = inkRows(before, m_theme.surface);
    ASSERT_EQ(inkRows(minute, m_theme.surface), std::pair(top, bottom));

    // A second later.
    stage->setState(stateOf(Phase::listening, m_now.addSecs(-60)));
    EXPECT_EQ(clock->text(), u"01:00"_s);
    QVariantAnimation *count = stage->clockCount();
    EXPECT_EQ(count->state() == QAbstractAnimation::Running, !reduced);
    if (!reduced) {
        count->pause();
        count->setCurrentTime(MeetingStage::clockCountMilliseconds / 4);
        const QImage midway = drawnPart(*stage, *clock);
        const auto [midTop, midBottom] = inkRows(midway, m_theme.surface);
        EXPECT_LT(midTop, top - 4) << "the old digits rise";
        EXPECT_GT(midBottom, bottom + 4) << "the new digits come from below";
        // The first digit does not change: its cell is drawn as before.
        const int cell = clock->width() / 6;
        EXPECT_TRUE(midway.copy(0, 0, cell, midway.height()) ==
                    before.copy(0, 0, cell, before.height()));
        count->setCurrentTime(MeetingStage::clockCountMilliseconds);
    }
    const QImage settled = drawnPart(*stage, *clock);
    EXPECT_TRUE(settled == minute);
}

INSTANTIATE_TEST_SUITE_P(MeetingStage, StageMotionTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "reduced" : "moving"; });

class MeetingSectionTest : public NotesFixture
{
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        activate(accountA);
        m_session = std::make_unique<MeetingSession>(environment());
    }
    void TearDown() override
    {
        m_view.reset();
        m_session.reset();
        NotesFixture::TearDown();
    }

    MeetingSession::Environment environment()
    {
        MeetingSession::Environment environment;
        environment.accountData = &data();
        environment.language = [] { return SpokenLanguage::english(); };
        environment.microphone = [] {
            return std::expected<std::optional<QByteArray>, QString>(std::nullopt);
        };
        environment.microphoneAccess = []() -> QCoro::Task<bool> { co_return true; };
        environment.makeRecorder = [this](MeetingRecording::UpdateHandler onUpdate,
                                          MeetingRecording::EndHandler onEnded) {
            auto recorder =
                std::make_shared<FakeMeetingRecording>(std::move(onUpdate), std::move(onEnded));
            m_recorders.append(recorder);
            return std::shared_ptr<MeetingRecording>(recorder);
        };
        environment.makeTransform = [this]() -> std::expected<MeetingSession::Transform, QString> {
            return [this](QString, QString, std::optional<QString>, std::stop_token stop)
                       -> QCoro::Task<std::expected<QString, MeetingNotes::WriteError>> {
                while (m_holdRequests && !stop.stop_requested())
                    co_await QCoro::sleepFor(10ms);
                if (m_failNotes)
                    co_return std::unexpected(
                        MeetingNotes::WriteError{false, u"the service is busy."_s});
                co_return kReply;
            };
        };
        environment.requestSync = [] {};
        environment.confirm = [](const QString &) {};
        environment.now = [] { return QDateTime::currentDateTimeUtc(); };
        environment.workspace = &m_workspace;
        return environment;
    }

    MeetingNotesView &makeView()
    {
        m_view = std::make_unique<MeetingNotesView>(MeetingNotesView::Parts{
            .meeting = *m_session,
            .store = store(),
            .sync = m_sync.get(),
            .transcriptOnly = [this] { return m_transcriptOnly; },
        });
        m_view->resize(900, 720);
        m_view->show();
        QCoreApplication::processEvents();
        return *m_view;
    }

    void waitFor(MeetingSession::Phase phase)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_session->phase() == phase; }, 10000));
    }

    void record()
    {
        m_session->start();
        waitFor(MeetingSession::Phase::recording);
    }

    FakeMeetingRecording &recorder() { return *m_recorders.back(); }

    std::unique_ptr<MeetingSession> m_session;
    std::unique_ptr<MeetingNotesView> m_view;
    FakeWorkspace m_workspace;
    QList<std::shared_ptr<FakeMeetingRecording>> m_recorders;
    std::optional<QString> m_transcriptOnly;
    bool m_holdRequests = false;
    bool m_failNotes = false;
};

// The stage follows the phases of a meeting and fades out after it; a second meeting started
// while the stage is still fading out turns it around on the same widgets.
TEST_F(MeetingSectionTest, TheStageFadesInAndOutMeetingAfterMeeting)
{
    MeetingNotesView &view = makeView();
    EXPECT_FALSE(view.stage()->isVisible());
    m_holdRequests = true;
    record();
    EXPECT_TRUE(view.stage()->isVisible());
    EXPECT_EQ(view.stage()->state().phase, Phase::listening);
    EXPECT_EQ(view.stage()->findChild<QLabel *>(u"talmora.meeting.source"_s)->text(),
              u"microphone \u00B7 nothing heard from this computer yet"_s);
    recorder().update({{0, u"we reviewed the budget"_s}}, u"and"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.stage()->shownRows().size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.stageOpacity() == 1.0; }, 2000));
    EXPECT_FALSE(view.bar()->isVisible());

    m_session->stop();
    waitFor(MeetingSession::Phase::writing);
    EXPECT_EQ(view.stage()->state().phase, Phase::writing);
    EXPECT_EQ(view.stage()->findChild<QLabel *>(u"talmora.meeting.source"_s)->text(),
              u"the meeting has ended"_s);
    m_holdRequests = false;
    waitFor(MeetingSession::Phase::idle);
    // The fade-out is under way when the next meeting starts.
    EXPECT_TRUE(view.bar()->isVisible());
    record();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.stageOpacity() == 1.0; }, 2000));
    QTest::qWait(MeetingNotesView::fadeMilliseconds + 50);
    EXPECT_TRUE(view.stage()->isVisible());
    EXPECT_EQ(view.stage()->state().phase, Phase::listening);
    m_session->cancel();
    waitFor(MeetingSession::Phase::idle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.stage()->isVisible(); }, 2000));
    EXPECT_TRUE(view.bar()->isVisible());
}

// Saved notes are revealed: the list opens the new meeting note in the reader, and the
// session's id is cleared.
TEST_F(MeetingSectionTest, SavedNotesOpenInTheReader)
{
    MeetingNotesView &view = makeView();
    record();
    recorder().update({{0, u"we reviewed the budget"_s}}, {});
    QCoreApplication::processEvents();
    m_session->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.notes()->reader() != nullptr; }, 10000));
    EXPECT_TRUE(view.notes()->reader()->note().text.contains(u"we reviewed the budget"_s));
    EXPECT_EQ(m_session->writtenNoteID(), std::nullopt);
}

// The banner shows the session's problem under a divider, "write notes" only when the notes
// can be tried again at rest (gone while they are written), and dismissing clears the problem;
// while a meeting runs the problem floats over the stage, whose source line follows what is
// heard. Without notes, the bar and the stage say so.
TEST_F(MeetingSectionTest, TheBarCarriesTheProblem)
{
    m_transcriptOnly = u"sign in to write notes."_s;
    MeetingNotesView &view = makeView();
    EXPECT_EQ(view.bar()->findChild<QLabel *>(u"mac.meeting.description"_s)->text(),
              u"talmora listens to your microphone and what this computer plays, and saves the "
              u"transcript here. sign in to write notes."_s);
    EXPECT_FALSE(view.bar()->divider()->isVisible());
    m_session->setProblem(u"the microphone stopped."_s);
    EXPECT_TRUE(view.bar()->divider()->isVisible());
    EXPECT_EQ(view.bar()->problem()->text()->text(), u"the microphone stopped."_s);
    EXPECT_FALSE(
        view.bar()->problem()->findChild<QAbstractButton *>(u"mac.meeting.retry"_s)->isVisible());
    QTest::mouseClick(view.bar()->problem()->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(m_session->problem(), std::nullopt);
    EXPECT_FALSE(view.bar()->divider()->isVisible());

    record();
    EXPECT_EQ(view.stage()->findChild<QLabel *>(u"talmora.meeting.promise"_s)->text(),
              u"only the transcript will be saved. sign in to write notes."_s);
    EXPECT_EQ(view.stage()->findChild<QLabel *>(u"talmora.meeting.source"_s)->text(),
              u"microphone \u00B7 nothing heard from this computer yet"_s);
    m_session->setProblem(u"nothing heard."_s);
    EXPECT_TRUE(view.floatingProblem()->isVisible());
    recorder().hears = true;
    recorder().update({{0, u"hello"_s}}, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(view.stage()->findChild<QLabel *>(u"talmora.meeting.source"_s)->text(),
              u"microphone + this computer's audio"_s);
    m_session->cancel();
    waitFor(MeetingSession::Phase::idle);
    EXPECT_FALSE(view.floatingProblem()->isVisible());

    // Notes that could not be written can be tried again, at rest only.
    m_failNotes = true;
    record();
    recorder().update({{0, u"we reviewed the budget"_s}}, {});
    QCoreApplication::processEvents();
    m_session->stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_session->phase() == MeetingSession::Phase::idle && m_session->canRetry(); },
        10000));
    QAbstractButton *retry =
        view.bar()->problem()->findChild<QAbstractButton *>(u"mac.meeting.retry"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.bar()->isVisible(); }, 2000));
    EXPECT_TRUE(view.bar()->divider()->isVisible());
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), u"write notes"_s);
    m_failNotes = false;
    m_holdRequests = true;
    QTest::mouseClick(retry, Qt::LeftButton);
    waitFor(MeetingSession::Phase::writing);
    EXPECT_FALSE(
        view.bar()->problem()->findChild<QAbstractButton *>(u"mac.meeting.retry"_s)->isVisible());
    m_holdRequests = false;
    waitFor(MeetingSession::Phase::idle);
}

// Ctrl+Shift+M in the section starts a meeting.
TEST_F(MeetingSectionTest, CtrlShiftMStartsAMeeting)
{
    MeetingNotesView &view = makeView();
    view.activateWindow();
    QTest::keyClick(&view, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    waitFor(MeetingSession::Phase::recording);
    m_session->cancel();
    waitFor(MeetingSession::Phase::idle);
}

// The pixel at a point of a picture is the colour, give or take a little for smoothing.
::testing::AssertionResult colourAt(const QImage &picture, QPoint point, const QColor &colour)
{
    const QColor found = picture.pixelColor(point);
    const int distance = std::abs(found.red() - colour.red()) +
                         std::abs(found.green() - colour.green()) +
                         std::abs(found.blue() - colour.blue());
    if (distance <= 6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << point.x() << ", " << point.y() << ") " << found.name().toStdString()
           << " instead of " << colour.name().toStdString();
}

// Switching between light and dark recolours the section at once: its surface, the bar's card
// and the rows of the notes list.
TEST_F(MeetingSectionTest, TheSectionFollowsLightAndDark)
{
    const QPalette original = QApplication::palette();
    saveNote(u"plain"_s, u"groceries"_s, u"milk, bread, the good coffee"_s);
    const auto paletteFor = [&](bool dark) { return test::appearancePalette(original, dark); };
    QApplication::setPalette(paletteFor(false));
    MeetingNotesView &view = makeView();
    for (const bool dark : {true, false}) {
        QApplication::setPalette(paletteFor(dark));
        QTest::qWait(50);
        const AccountNotesTheme theme = AccountNotesTheme::meetings(dark);
        const QImage picture = view.grab().toImage();
        EXPECT_TRUE(colourAt(picture, {5, 5}, theme.surface)) << dark;
        EXPECT_TRUE(colourAt(picture, {45, 27}, theme.editor)) << dark;
        ASSERT_EQ(view.notes()->rows().size(), 1);
        const QWidget *row = view.notes()->rows().front();
        EXPECT_TRUE(
            colourAt(picture, row->mapTo(&view, QPoint(row->width() - 12, 4)), theme.editor))
            << dark;
    }
    QApplication::setPalette(original);
}

// The section, the editor, the reader and the stage, light and dark, each in the theme's colours
// at fixed points (the pictures are kept under the build folder to be looked at), taken as they
// stand after their motions.
TEST_F(MeetingSectionTest, Pictures)
{
    // Each picture shows where its motions end.
    const InstalledReducedMotion still(true);
    const QString folder = QCoreApplication::applicationDirPath() + u"/notes-pictures"_s;
    QDir().mkpath(folder);
    const QPalette original = QApplication::palette();
    const SyncedNote meeting = saveSynced(meetingNote());
    saveNote(u"plain"_s, u"groceries"_s,
             u"milk, bread, the good coffee, and whatever else the week needs: apples, rice, "
             u"tea, soap, the small tomatoes, butter, eggs, oats and something for the weekend"_s);
    for (const bool dark : {false, true}) {
        QApplication::setPalette(test::appearancePalette(original, dark));
        const AccountNotesTheme theme = AccountNotesTheme::meetings(dark);
        const QString suffix = dark ? u"-dark.png"_s : u"-light.png"_s;
        MeetingNotesView &view = makeView();
        m_session->setProblem(u"the notes could not be written. try again."_s);
        QCoreApplication::processEvents();
        QImage picture = view.grab().toImage();
        picture.save(folder + u"/section"_s + suffix);
        EXPECT_TRUE(colourAt(picture, {5, 5}, theme.surface));
        // Inside the bar's card, left of its title.
        EXPECT_TRUE(colourAt(picture, {45, 27}, theme.editor));
        m_session->setProblem(std::nullopt);

        view.notes()->open(*stored(u"plain"_s));
        ASSERT_TRUE(view.notes()->editor());
        QCoreApplication::processEvents();
        picture = view.notes()->editor()->grab().toImage();
        picture.save(folder + u"/editor"_s + suffix);
        EXPECT_TRUE(colourAt(picture, {5, 5}, theme.surface));
        view.notes()->editor()->finish();
        QCoreApplication::processEvents();

        view.notes()->open(meeting);
        ASSERT_TRUE(view.notes()->reader());
        view.notes()->reader()->setShowTranscript(true);
        view.notes()->reader()->actionButtons()[0]->click();
        view.notes()->reader()->resize(660, 1200);
        QCoreApplication::processEvents();
        picture = view.notes()->reader()->grab().toImage();
        picture.save(folder + u"/reader"_s + suffix);
        EXPECT_TRUE(colourAt(picture, {5, 5}, theme.surface));
        view.notes()->reader()->actionButtons()[0]->click();
        view.notes()->reader()->accept();
        QCoreApplication::processEvents();

        record();
        recorder().update({{0, u"we reviewed the budget and the launch date"_s},
                           {64, u"ana will send the report by friday"_s}},
                          u"and the"_s);
        QTest::qWait(MeetingNotesView::fadeMilliseconds + 100);
        picture = view.grab().toImage();
        picture.save(folder + u"/stage"_s + suffix);
        EXPECT_TRUE(colourAt(picture, {5, 5}, theme.surface));
        m_session->cancel();
        waitFor(MeetingSession::Phase::idle);
        m_view.reset();
    }
    QApplication::setPalette(original);
}

} // namespace
} // namespace talmora::test
