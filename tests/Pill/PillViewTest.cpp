/*
 * Drives a pill controller on fake operations and a fake meeting, and checks the cards that
 * PillRootView builds from it. A test sets the fakes first, then moves the phase through the model
 * or the controller, and reads the card's child widgets by object name; clicks come back as counts
 * and ids recorded in the fakes. The card() helper resizes and refreshes the view before it
 * answers, while tests about animation or in-place updates hold the root view themselves. Further
 * tests cover the brand widgets, the clamped text, the shadow, the hover area and the transition
 * curve, and many cards are also drawn to pictures.
 */
#include "Brand/Brand.h"
#include "Brand/ClampedText.h"
#include "Brand/PulseDots.h"
#include "Brand/StageMotion.h"
#include "Brand/Symbol.h"
#include "Brand/WaveBars.h"
#include "Meter/LevelMeter.h"
#include "Pill/PillKit.h"
#include "Pill/PillRootView.h"

#include "PillTestEnvironment.h"
#include "fake/FakeReducedMotion.h"
#include "support/Eventually.h"
#include "support/WindowPictures.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Phase = PillController::Phase;
using Step = Operations::Phase;

namespace {

// Draws the view on a light and on a dark window backdrop and checks that no text is cut or too
// faint to read; scripts/pictures keeps the pictures under <pictures>/pill.
void renderToPng(QWidget &view, const QString &name)
{
    // Adds the picture's name to a failure inside this helper, which would otherwise point at the
    // same lines for every card.
    SCOPED_TRACE(name.toStdString());
    // Checked once, outside the loop, because it takes the widget alone and no backdrop; faintness
    // is judged from the drawn image and so has to be checked on both.
    EXPECT_EQ(test::cutTexts(view), QStringList());
    for (const bool dark : {false, true}) {
        const QImage image =
            test::drawnImage(view, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEA));
        EXPECT_EQ(test::faintTexts(view, image), QStringList());
        test::keepPicture(image, u"pill"_s, name + (dark ? u"-dark"_s : u"-light"_s));
    }
}

// The texts a user sees on the card: a card keeps the pieces its current values do not show,
// hidden.
QStringList texts(const QWidget *card)
{
    QStringList found;
    // isVisibleTo asks whether the label would show if the card did. isVisible would be false for
    // labels in a view that was never shown, as in most of these tests.
    for (const QLabel *label : card->findChildren<QLabel *>()) {
        if (label->isVisibleTo(card))
            found.append(label->text());
    }
    return found;
}

// A hidden button gives null just as a missing one does, so EXPECT_FALSE on the result covers
// both. The name must be Latin-1.
QAbstractButton *button(const QWidget *card, const char *name)
{
    auto *found = card->findChild<QAbstractButton *>(QLatin1StringView(name));
    return found && found->isVisibleTo(card) ? found : nullptr;
}

// Adds a root view of its own to the pill environment. m_view refers to the controller, which the
// environment base owns; members of the derived class are destroyed before those of its bases, so
// the view goes before the pill does.
class PillViewTest : public testing::Test, public test::PillTestEnvironment
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on an
        // environment that did not come up.
        ASSERT_TRUE(environmentReady());
        makePill();
        pill->onOpen = [this] { ++opened; };
        pill->onOpenMeeting = [this] { ++meetingOpened; };
        // A fresh id stands for the current operation. result() copies it, so a result built there
        // belongs to this operation unless a test gives it another id.
        pillOperations.operationID = QUuid::createUuid();
    }

    // The root view as the panel shows it, sized like the panel.
    PillRootView &view()
    {
        // Built on first use, so a test can set the placement or the phase before the view exists.
        if (!m_view) {
            m_view = std::make_unique<PillRootView>(*pill);
            m_view->resize(pillPanelSize(pill->canvas(), pill->layoutPlacement()));
        }
        // The canvas depends on what the pill shows, and no panel holds this view to resize it.
        // Every call therefore sizes it again, and then refreshes it to the controller's current
        // state.
        m_view->resize(pillPanelSize(pill->canvas(), pill->layoutPlacement()));
        m_view->refresh();
        return *m_view;
    }
    // Goes through view(), so each call brings the card up to date first. Ask again after a change
    // of phase instead of keeping the old pointer, since another phase may have another card. Null
    // when the pill shows no card.
    QWidget *card() { return view().card(); }

    // The least a reviewable result needs. Tests that care about retry, insertion or a receipt set
    // those fields on the returned copy.
    OperationResult result(const QString &text)
    {
        OperationResult result;
        result.id = pillOperations.operationID;
        result.kind = OperationKind::dictation;
        result.raw = text;
        result.text = text;
        result.message = u"ready to review."_s;
        return result;
    }

    int opened = 0;
    int meetingOpened = 0;
    std::unique_ptr<PillRootView> m_view;
};

TEST_F(PillViewTest, TheCollapsedIdlePillShowsNoCardAndHoveringShowsTheIdleCard)
{
    // Idle without hover is the state makePill leaves behind, and it has no card at all, not an
    // empty one.
    EXPECT_FALSE(card());
    renderToPng(view(), u"idle-collapsed"_s);

    pill->applyHover(true);
    ASSERT_TRUE(card());
    EXPECT_EQ(card()->objectName(), u"mac.pill.idleCard");
    ASSERT_TRUE(button(card(), "mac.pill.dictate"));
    // Just the start is compared, since what follows depends on the key that is bound.
    EXPECT_TRUE(button(card(), "mac.pill.dictate")->toolTip().startsWith(u"press and hold "_s));
    EXPECT_TRUE(texts(card()).contains(u"double-tap to start or stop hands-free"_s));
    ASSERT_TRUE(card()->findChild<QWidget *>(u"mac.pill.route"_s));
    EXPECT_TRUE(texts(card()).contains(u"local cleanup · no AI rewrite wait"_s));
    renderToPng(view(), u"idle-expanded"_s);

    button(card(), "mac.pill.dictate")->click();
    EXPECT_EQ(toggles, 1);
    // Starting a meeting from the pill does two things: it starts the meeting and calls
    // onOpenMeeting, so both counts go up from one click.
    button(card(), "mac.pill.meeting.start")->click();
    EXPECT_EQ(meeting.starts, 1);
    EXPECT_EQ(meetingOpened, 1);
}

TEST_F(PillViewTest, GettingReadyOffersCancelThatKeepsTheWordsAndDropsTheScreenshot)
{
    capture(Step::preparing);
    ASSERT_EQ(card()->objectName(), u"mac.pill.preparingCard");
    EXPECT_TRUE(texts(card()).contains(u"getting ready"_s));
    renderToPng(view(), u"preparing"_s);

    // The bytes need not be a real picture; the model just has to hold something that cancelling
    // can drop.
    model->setScreenshotData(QByteArray("jpeg"));
    button(card(), "mac.pill.cancel")->click();
    // The fake records the argument of each cancel call. One entry holding false means a single
    // click made a single call.
    EXPECT_EQ(pillOperations.cancels, (QList<bool>{false}));
    EXPECT_FALSE(model->screenshotData());
}

TEST_F(PillViewTest, TheListeningCardShowsTheNewestWordsTheHintAndStop)
{
    // The fake's state and the phase given to the model are separate, and neither sets the other.
    // Set the state first, so the card is never built from a mismatched pair.
    pillOperations.currentState = OperationState::listening;
    capture(Step::listening);
    // The spaces and the line break around the words must not reach the title, which reads "hello
    // there".
    model->handlePartial(u"  hello there\n"_s);
    ASSERT_EQ(card()->objectName(), u"mac.pill.listeningCard");
    EXPECT_EQ(card()->findChild<QWidget *>(u"mac.pill.title"_s)->accessibleName(), u"hello there");
    auto *hint = card()->findChild<QLabel *>(u"mac.pill.gestureHint"_s);
    ASSERT_TRUE(hint);
    // Right Ctrl comes from the default bindings, so a change to those changes this text too.
    EXPECT_EQ(hint->text(), u"double-tap Right Ctrl to stop");
    EXPECT_TRUE(card()->findChild<WaveBars *>());
    EXPECT_TRUE(
        card()->accessibleName().startsWith(u"listening. double-tap Right Ctrl to stop. "_s));
    model->meter().setLevel(0.7f);
    renderToPng(view(), u"listening"_s);

    button(card(), "mac.pill.stop")->click();
    EXPECT_EQ(pillOperations.stops, 1);
    // A click near the card's left edge toggles dictation. The total of 1 after both clicks also
    // shows that the click on "stop" did not pass through to the card, which would have made it 2.
    QTest::mouseClick(card(), Qt::LeftButton, {}, QPoint(5, 60));
    EXPECT_EQ(toggles, 1);
}

// A partial transcript and a hover update the card on show in place: the card, its title and the
// control with the focus are the same objects after them, the focus stays, and assistive
// technology keeps the card it was on.
TEST_F(PillViewTest, APartialTranscriptUpdatesTheListeningCardInPlace)
{
    pillOperations.currentState = OperationState::listening;
    capture(Step::listening);
    // Held directly from here on. Calling view() or card() again would force a refresh, and the
    // test would no longer show that the changes arrive by themselves.
    PillRootView &root = view();
    root.show();
    root.activateWindow();
    // A widget has the focus only in the active window, so without this wait the hasFocus checks
    // would fail whatever the card did.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    // A QPointer turns null when its widget is deleted. If an update rebuilt the card, the later
    // assertion would fail cleanly and not read a dead object.
    const QPointer<QWidget> listening = root.card();
    ASSERT_TRUE(listening);
    ASSERT_EQ(listening->objectName(), u"mac.pill.listeningCard");
    const QPointer<QAbstractButton> stop = button(listening, "mac.pill.stop");
    ASSERT_TRUE(stop);
    stop->setFocus();
    ASSERT_TRUE(stop->hasFocus());
    const QPointer<QWidget> title = listening->findChild<QWidget *>(u"mac.pill.title"_s);
    // The id belongs to the registered accessible interface. A rebuilt card would get another one,
    // and a screen reader would lose its place.
    const QAccessible::Id accessible =
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(listening));

    // Two partials in a row and then a hover: the title must end at the later text, and neither
    // kind of change may swap the widgets.
    model->handlePartial(u"hello"_s);
    model->handlePartial(u"hello there"_s);
    pill->applyHover(true);

    ASSERT_TRUE(listening);
    EXPECT_EQ(root.card(), listening.data());
    EXPECT_TRUE(listening->isVisible());
    ASSERT_TRUE(title);
    EXPECT_EQ(listening->findChild<QWidget *>(u"mac.pill.title"_s), title.data());
    EXPECT_EQ(title->accessibleName(), u"hello there");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->hasFocus());
    EXPECT_EQ(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(listening)), accessible);
}

TEST_F(PillViewTest, AHeldDictationSaysReleaseToFinish)
{
    // Holding the key changes the hint from "double-tap … to stop" to "release … to finish". No
    // partial has arrived, so the title falls back to "listening".
    model->setDictationHeld(true);
    capture(Step::listening);
    auto *hint = card()->findChild<QLabel *>(u"mac.pill.gestureHint"_s);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), u"release Right Ctrl to finish");
    EXPECT_EQ(card()->findChild<QWidget *>(u"mac.pill.title"_s)->accessibleName(), u"listening");
}

struct FinishingCase
{
    const char *name;
    OperationState state;
    const char16_t *title;
};

// Uses WithParamInterface and not TestWithParam, because PillViewTest already derives from
// testing::Test and a second copy of that base would be ambiguous.
class PillFinishingTitleTest : public testing::WithParamInterface<FinishingCase>,
                               public PillViewTest
{
};

TEST_P(PillFinishingTitleTest, TheFinishingCardNamesWhatTheOperationDoes)
{
    pillOperations.currentState = GetParam().state;
    // Every row uses the same phase, so a difference in title can come from the operation's state
    // alone.
    capture(Step::processing);
    ASSERT_EQ(card()->objectName(), u"mac.pill.finishingCard");
    EXPECT_EQ(card()->findChild<QWidget *>(u"mac.pill.title"_s)->accessibleName(),
              QString::fromUtf16(GetParam().title));
    EXPECT_FALSE(button(card(), "mac.pill.stop"));
    EXPECT_TRUE(button(card(), "mac.pill.cancel"));
    EXPECT_TRUE(card()->findChild<PulseDots *>());
}

// The processing rows show the state's own words as the title, inserting has a fixed one, and the
// last row checks the fallback: idle has no words for this card, so it reads "transcribing".
const FinishingCase kFinishing[] = {
    {"Retrying", OperationState::processingWith(u"retrying"_s), u"retrying"},
    {"Transcribing", OperationState::processingWith(u"transcribing"_s), u"transcribing"},
    {"Inserting", OperationState::inserting, u"inserting"},
    {"AnyOtherState", OperationState::idle, u"transcribing"},
};

INSTANTIATE_TEST_SUITE_P(States, PillFinishingTitleTest, testing::ValuesIn(kFinishing),
                         [](const auto &info) { return std::string(info.param.name); });

// Without a key for dictation the hint closes up around the missing name.
TEST_F(PillViewTest, AHintWithoutAKeyHasNoDoubleSpace)
{
    Shortcuts::Bindings bindings = shortcuts->bindings();
    // The bindings are a copy, so the erased key counts only once the whole set is handed back.
    bindings.erase(Shortcuts::Action::dictate);
    shortcuts->setBindings(bindings);
    capture(Step::listening);
    auto *hint = card()->findChild<QLabel *>(u"mac.pill.gestureHint"_s);
    ASSERT_TRUE(hint);
    // With a key the hint is "double-tap Right Ctrl to stop". Putting an empty name in its place
    // would leave two spaces between "double-tap" and "to".
    EXPECT_EQ(hint->text(), u"double-tap to stop");
}

// The bars and dots are decoration to assistive technology; the capture card offers "stop",
// which only the listening card acts on.
TEST_F(PillViewTest, AssistiveTechnologySkipsTheIndicatorsAndFindsStop)
{
    pillOperations.currentState = OperationState::listening;
    capture(Step::listening);
    QAccessibleInterface *bars =
        QAccessible::queryAccessibleInterface(card()->findChild<WaveBars *>());
    ASSERT_TRUE(bars);
    EXPECT_TRUE(bars->state().invisible);
    EXPECT_TRUE(bars->text(QAccessible::Name).isEmpty());
    QAccessibleInterface *listening = QAccessible::queryAccessibleInterface(card());
    ASSERT_TRUE(listening && listening->actionInterface());
    EXPECT_TRUE(listening->actionInterface()->actionNames().contains(u"stop"_s));
    listening->actionInterface()->doAction(u"stop"_s);
    EXPECT_EQ(pillOperations.stops, 1);

    // Only the phase moves on; the fake's state stays at listening. The action is still listed on
    // the new card, but doing it must leave stops at the 1 from before.
    capture(Step::processing);
    QAccessibleInterface *dots =
        QAccessible::queryAccessibleInterface(card()->findChild<PulseDots *>());
    ASSERT_TRUE(dots);
    EXPECT_TRUE(dots->state().invisible);
    QAccessibleInterface *finishing = QAccessible::queryAccessibleInterface(card());
    ASSERT_TRUE(finishing && finishing->actionInterface());
    ASSERT_TRUE(finishing->actionInterface()->actionNames().contains(u"stop"_s));
    finishing->actionInterface()->doAction(u"stop"_s);
    EXPECT_EQ(pillOperations.stops, 1);
}

TEST_F(PillViewTest, TheFinishingCardIsDrawn)
{
    // A longer title than those in the table above, which gives the check for cut text more to
    // catch.
    pillOperations.currentState = OperationState::processingWith(u"rewriting with OpenAI"_s);
    capture(Step::processing);
    renderToPng(view(), u"finishing"_s);
}

TEST_F(PillViewTest, AnActionableResultOffersInsertCopyAndEdit)
{
    // The result and its validity go into the fake before transcribed() moves the phase, because
    // the card takes its buttons from the fake. transcribed() gives the model's result a random
    // id, so the ids checked below are the operation's and not the model's.
    pillOperations.currentResult = result(u"hello world, this is the dictated text."_s);
    pillOperations.valid = true;
    transcribed(u"hello world, this is the dictated text."_s);
    ASSERT_EQ(card()->objectName(), u"mac.pill.resultCard");
    EXPECT_EQ(card()->findChild<QLabel *>(u"mac.pill.resultText"_s)->text(),
              u"hello world, this is the dictated text.");
    // Dictated words may look like markup. As plain text, "<b>" stays three characters on the
    // card.
    EXPECT_EQ(card()->findChild<QLabel *>(u"mac.pill.resultText"_s)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(texts(card()).contains(u"dictation"_s));
    EXPECT_TRUE(button(card(), "mac.pill.insert"));
    EXPECT_FALSE(button(card(), "mac.pill.retry"));
    EXPECT_FALSE(button(card(), "mac.pill.undo"));
    renderToPng(view(), u"result"_s);
    // A short result leaves no empty band: the card is as high as its content.
    EXPECT_LT(view().cardSize().height(), 204);
    // The card's height follows from its content at a width of 440, so the height the view reports
    // and the one the layout computes must agree.
    EXPECT_EQ(view().cardSize().height(), card()->heightForWidth(440));
    EXPECT_EQ(card()->mapTo(&view(), QPoint()).y(), pillScreenGap);

    // A dismissal is set for 6 seconds ahead to show that pressing insert cancels it; otherwise
    // the card could vanish while the insertion is still under way.
    pill->scheduleDismiss(std::chrono::seconds(6));
    button(card(), "mac.pill.insert")->click();
    EXPECT_EQ(pillOperations.insertions, (QList<QUuid>{pillOperations.operationID}));
    EXPECT_FALSE(running("dismissTask"));

    button(card(), "mac.pill.copy")->click();
    EXPECT_EQ(copies, (QList<QUuid>{pillOperations.operationID}));
    // The label changes because the environment's copy reports success, which copySucceeds makes
    // the default.
    EXPECT_EQ(button(card(), "mac.pill.copy")->text(), u"copied");

    button(card(), "mac.pill.edit")->click();
    // Editing closes the card and calls onOpen, so the words are taken up in the main window and
    // not in the pill.
    EXPECT_EQ(pill->phase(), Phase::idle());
    EXPECT_EQ(opened, 1);
}

// One combination of the flags the action row depends on, with the button texts it must show,
// joined by commas.
struct ResultCase
{
    const char *name;
    bool valid;
    // False gives the result a new id, so it no longer matches the current operation.
    bool sameID;
    bool retryTransform;
    bool inserted;
    bool uncertain;
    bool receipt;
    const char *buttons;
};

class PillResultActionsTest : public testing::WithParamInterface<ResultCase>, public PillViewTest
{
};

// The action row shows each button only when its condition holds, in the card's order.
TEST_P(PillResultActionsTest, TheActionRowFollowsTheResult)
{
    const ResultCase &row = GetParam();
    OperationResult current = result(u"some words"_s);
    if (!row.sameID)
        current.id = QUuid::createUuid();
    current.retryTransform = row.retryTransform;
    current.inserted = row.inserted;
    current.uncertain = row.uncertain;
    if (row.receipt)
        current.receipt = std::make_shared<test::FakeReceipt>();
    pillOperations.currentResult = current;
    pillOperations.valid = row.valid;
    // Sets the phase on the controller and leaves the model out, so the fake's result and its
    // validity are what decide the buttons.
    pill->setPhase(Phase::result(u"some words"_s));

    QStringList shown;
    // The joined text takes its order from this list of names, so the expected strings in the
    // table must follow the same order.
    for (const char *name :
         {"mac.pill.insert", "mac.pill.retry", "mac.pill.copy", "mac.pill.undo", "mac.pill.edit"}) {
        if (QAbstractButton *found = button(card(), name))
            shown.append(found->text());
    }
    EXPECT_EQ(shown.join(u','), QString::fromLatin1(row.buttons));
}

// Copy and edit stay in every row; the others depend on the flags. In AnotherOperation the receipt
// alone would allow undo, but the id differs, so undo goes along with insert. A failed rewrite
// keeps the words as spoken, so insert becomes "insert original" and retry joins it. An uncertain
// insertion drops insert, as a second one could put the words in twice.
const ResultCase kResults[] = {
    {"Reviewable", true, true, false, false, false, false, "insert,copy,edit in talmora"},
    {"FailedRewrite", true, true, true, false, false, false,
     "insert original,retry,copy,edit in talmora"},
    {"InsertedWithReceipt", true, true, false, true, false, true, "copy,undo,edit in talmora"},
    {"UncertainInsertion", true, true, false, false, true, false, "copy,edit in talmora"},
    {"AnotherOperation", true, false, false, false, false, true, "copy,edit in talmora"},
    {"InvalidRequest", false, true, true, false, false, true, "copy,edit in talmora"},
};

INSTANTIATE_TEST_SUITE_P(Results, PillResultActionsTest, testing::ValuesIn(kResults),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PillViewTest, TheResultCardsButtonsCallTheOperations)
{
    OperationResult current = result(u"words"_s);
    // Retry needs this flag and undo needs the receipt. With both set, one card offers the two
    // buttons; the fake just records the clicks, so the card is still there for the next one.
    current.retryTransform = true;
    current.receipt = std::make_shared<test::FakeReceipt>();
    pillOperations.currentResult = current;
    pillOperations.valid = true;
    pill->setPhase(Phase::result(u"words"_s));

    button(card(), "mac.pill.retry")->click();
    EXPECT_EQ(pillOperations.retries, (QList<QUuid>{current.id}));
    button(card(), "mac.pill.undo")->click();
    EXPECT_EQ(pillOperations.undos, (QList<QUuid>{current.id}));
    button(card(), "mac.pill.dismiss")->click();
    EXPECT_EQ(pill->phase(), Phase::idle());
}

TEST_F(PillViewTest, TheDoneCardOffersUndoOnlyWithAReceipt)
{
    // Without a receipt the card says "pasted", since nothing confirms where the text went and
    // there is nothing to undo. With one it says "inserted" and offers undo.
    inserted(false);
    ASSERT_EQ(card()->objectName(), u"mac.pill.doneCard");
    EXPECT_EQ(card()->findChild<QLabel *>(u"mac.pill.doneLabel"_s)->text(), u"pasted");
    EXPECT_FALSE(button(card(), "mac.pill.undo"));
    renderToPng(view(), u"done-pasted"_s);

    inserted(true);
    EXPECT_EQ(card()->findChild<QLabel *>(u"mac.pill.doneLabel"_s)->text(), u"inserted");
    ASSERT_TRUE(button(card(), "mac.pill.undo"));
    renderToPng(view(), u"done-inserted"_s);
    button(card(), "mac.pill.undo")->click();
    // inserted() makes an id of its own and does not return it, so the number of undos is checked
    // and not the id.
    EXPECT_EQ(pillOperations.undos.size(), 1);
}

TEST_F(PillViewTest, AnErrorOffersTheFixItsWordsName)
{
    // The path under test runs from the words of the problem to a recovery action, its button
    // title, and the callback the click reaches.
    failed(u"microphone access is off. allow talmora in System Settings → Privacy & Security → "
           u"Microphone."_s);
    ASSERT_EQ(card()->objectName(), u"mac.pill.errorCard");
    QAbstractButton *fix = button(card(), "mac.pill.recovery");
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->text(), u"open microphone settings");
    renderToPng(view(), u"error-recovery"_s);
    EXPECT_LT(view().cardSize().height(), 112);
    // The view was never shown, so the body takes the card's size at once; on screen it would move
    // there over time.
    EXPECT_EQ(view().bodySize(), view().cardSize());
    fix->click();
    EXPECT_EQ(soundSettingsOpened, 1);
    EXPECT_EQ(pill->phase(), Phase::idle());

    failed(u"copy failed."_s);
    EXPECT_FALSE(button(card(), "mac.pill.recovery"));
}

TEST_F(PillViewTest, WhileTheRouteCannotRewriteTheErrorOffersTheRouteFixes)
{
    // AI rewriting is chosen while the test's route cannot do it. The message would normally earn
    // a "try again" button, but the two route fixes take the recovery button's place.
    setProcessing(DictationProcessingMode::ai);
    failed(u"no words were heard. try again."_s);
    ASSERT_TRUE(button(card(), "mac.pill.useLocal"));
    EXPECT_FALSE(button(card(), "mac.pill.recovery"));
    ASSERT_TRUE(button(card(), "mac.pill.account"));
    renderToPng(view(), u"error-route"_s);
    int accountShown = 0;
    // The handler refers to a local of this test, so it must not be called once the test body has
    // ended.
    model->showAccountSettings = [&] { ++accountShown; };
    button(card(), "mac.pill.account")->click();
    EXPECT_EQ(accountShown, 1);
    EXPECT_EQ(pill->phase(), Phase::idle());

    // The account button closed the card, so the same failure is reported again to bring the route
    // fixes back.
    failed(u"no words were heard. try again."_s);
    button(card(), "mac.pill.useLocal")->click();
    EXPECT_EQ(model->processingMode(), DictationProcessingMode::local);
    EXPECT_EQ(pill->phase(), Phase::idle());
}

TEST_F(PillViewTest, TheMeetingCardOffersItsPhasesControl)
{
    meeting.setPhase(PillMeeting::Phase::recording);
    // Lets the meeting's change reach the pill through the event loop before the card is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(card()->objectName(), u"mac.pill.meetingCard");
    EXPECT_TRUE(texts(card()).contains(u"Meeting"_s));
    renderToPng(view(), u"meeting-line"_s);
    // Kept to compare addresses: hovering must add the controls to the same card and not build a
    // new one.
    const QWidget *unhovered = card();

    pill->applyHover(true);
    view();
    EXPECT_EQ(card(), unhovered);
    EXPECT_TRUE(texts(card()).contains(u"Microphone · no computer audio heard yet"_s));
    renderToPng(view(), u"meeting-controls"_s);
    button(card(), "mac.pill.meeting.stop")->click();
    EXPECT_EQ(meeting.stops, 1);
    button(card(), "mac.pill.meeting.open")->click();
    EXPECT_EQ(meetingOpened, 1);

    // The meeting is idle again, yet its problem alone keeps a card on show until the user
    // dismisses it, which clears the problem.
    meeting.setPhase(PillMeeting::Phase::idle);
    meeting.setProblem(u"the meeting could not be saved."_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(texts(card()).contains(u"Meeting needs attention"_s));
    EXPECT_TRUE(texts(card()).contains(u"Check notes · attention needed"_s));
    button(card(), "mac.pill.meeting.dismiss")->click();
    EXPECT_FALSE(meeting.problem());
}

TEST_F(PillViewTest, ADictationDuringAMeetingCarriesTheMeetingLine)
{
    meeting.setPhase(PillMeeting::Phase::recording);
    QCoreApplication::processEvents();
    // Dictation takes over the card while the meeting goes on; the meeting shrinks to a line
    // within it.
    capture(Step::listening);
    EXPECT_EQ(card()->objectName(), u"mac.pill.listeningCard");
    ASSERT_TRUE(card()->findChild<QWidget *>(u"mac.pill.meetingLine"_s));
    // Finding the line is not enough, because a card also keeps hidden pieces as children.
    EXPECT_TRUE(card()->findChild<QWidget *>(u"mac.pill.meetingLine"_s)->isVisibleTo(card()));
    renderToPng(view(), u"listening-meeting"_s);
}

} // namespace

namespace {

using talmora::BrandButton;
using talmora::ClampedText;
using talmora::EmptyState;
using talmora::SymbolView;

// A button's kind and state, with whether its look has a fill and a border. The table fixes their
// presence and not their exact colours.
struct ButtonCase
{
    const char *name;
    BrandButton::Kind kind;
    bool enabled;
    bool pressed;
    bool hasFill;
    bool hasBorder;
};

class BrandButtonLookTest : public testing::TestWithParam<ButtonCase>
{
};

TEST_P(BrandButtonLookTest, EachKindAndStateHasItsColours)
{
    const ButtonCase &row = GetParam();
    // The appearance is fixed, so the result does not depend on the desktop's theme.
    const Brand::Palette palette = Brand::palette(false);
    const BrandButton::Look look = BrandButton::look(row.kind, row.enabled, row.pressed, palette);
    EXPECT_EQ(look.fill.has_value(), row.hasFill);
    EXPECT_EQ(look.border.has_value(), row.hasBorder);
    if (!row.enabled) {
        EXPECT_EQ(look.title, palette.secondaryText);
    }
}

// Pressing adds a fill without taking anything away: an outline button has its border in both
// states. A quiet button has neither at rest, while an accent one keeps its fill even when
// disabled.
const ButtonCase kButtons[] = {
    {"Accent", BrandButton::Kind::accent, true, false, true, false},
    {"AccentDisabled", BrandButton::Kind::accent, false, false, true, false},
    {"OutlinePressedKeepsItsRing", BrandButton::Kind::outline, true, true, true, true},
    {"Outline", BrandButton::Kind::outline, true, false, false, true},
    {"QuietDisabledHasNoCapsule", BrandButton::Kind::quiet, false, false, false, false},
    {"QuietPressed", BrandButton::Kind::quiet, true, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, BrandButtonLookTest, testing::ValuesIn(kButtons),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Brand, ThePaletteFollowsTheAppearance)
{
    // The first colour belongs to true and the second to false; the two lines would both fail if
    // the arguments were swapped.
    EXPECT_EQ(Brand::dynamicColor(0x050505, 0xF4F3EE, false), QColor(0xF4, 0xF3, 0xEE));
    EXPECT_EQ(Brand::dynamicColor(0x050505, 0xF4F3EE, true), QColor(0x05, 0x05, 0x05));
    EXPECT_EQ(Brand::palette(true).alert, QColor(0xFF, 0x8A, 0x7A));
    EXPECT_EQ(Brand::palette(false).alert, QColor(0xB3, 0x26, 0x1E));
}

// A ring of width 1 lies wholly inside its rectangle and leaves the middle open.
TEST(Brand, ThePillRingIsACapsuleRingInside)
{
    const QPainterPath ring = Brand::pillRing(QRectF(0, 0, 100, 30), 1);
    // With a width of 1 the top edge covers y from 0 to 1, so 0.5 is the middle of the stroke and
    // 15 is the open centre. A stroke centred on the outline would reach to -0.5, which the check
    // of the bounds catches.
    EXPECT_TRUE(ring.contains(QPointF(50, 0.5)));
    EXPECT_FALSE(ring.contains(QPointF(50, 15)));
    EXPECT_TRUE(QRectF(0, 0, 100, 30).contains(ring.boundingRect()));
}

TEST(Brand, StyledTextSetsTheLastWordInTheDisplayFace)
{
    const StyledText heading(u"no saved drafts yet"_s, 22);
    // The space stays with the head, so the two parts can be drawn one after the other without
    // adding a gap.
    EXPECT_EQ(heading.head(), u"no saved drafts ");
    EXPECT_EQ(heading.tail(), u"yet");
    EXPECT_TRUE(heading.tailFont().italic());
    // The display face is set slightly larger: 22 × 1.08 is 23.76, which rounds to 24 pixels.
    EXPECT_EQ(heading.tailFont().pixelSize(), qRound(22 * 1.08));
    // A single word is also the last word, so the head is empty and the whole heading uses the
    // display face.
    const StyledText word(u"history"_s, 22);
    EXPECT_TRUE(word.head().isEmpty());
    EXPECT_EQ(word.tail(), u"history");
}

// Narrower than its one line, a heading wraps at its words instead of being cut: at its least
// width each word takes a line of its own, and each line is drawn.
TEST(Brand, StyledTextWrapsAtItsWords)
{
    StyledText heading(u"every meeting, written down"_s, 24);
    const int line = heading.sizeHint().height();
    EXPECT_EQ(heading.heightForWidth(heading.sizeHint().width()), line);
    const int narrow = heading.minimumSizeHint().width();
    // Makes sure the narrow width really forces wrapping. The heading has four words, so it must
    // then be four lines high.
    ASSERT_LT(narrow, heading.sizeHint().width() / 2);
    ASSERT_EQ(heading.heightForWidth(narrow), 4 * line);

    heading.resize(narrow, 4 * line);
    const QImage picture = test::drawnImage(heading, Qt::white);
    // Looks through one line's band at a time and stops at its first dark pixel. A heading that
    // reserved the height but drew fewer lines would leave a band white.
    for (int index = 0; index < 4; ++index) {
        bool inked = false;
        for (int y = index * line; y < (index + 1) * line && !inked; ++y)
            for (int x = 0; x < narrow && !inked; ++x)
                inked = test::colourAt(picture, {x, y}).lightness() < 128;
        EXPECT_TRUE(inked) << "line " << index << " is not drawn";
    }
}

struct EmptySymbolCase
{
    const char *name;
    const char *symbol;
    bool drawn;
};

class EmptyStateSymbolTest : public testing::TestWithParam<EmptySymbolCase>
{
};

// The symbol is drawn in the secondary text colour, never written out as its name; a name the
// kit does not know leaves the place empty. The picture is passed over by assistive technology.
TEST_P(EmptyStateSymbolTest, TheSymbolIsDrawnNotNamed)
{
    const EmptySymbolCase &row = GetParam();
    const QString symbol = QString::fromLatin1(row.symbol);
    EmptyState empty(symbol, u"no saved drafts yet"_s, u"dictation appears here."_s, std::nullopt,
                     {});
    empty.resize(480, 360);
    // Guards against the symbol's name appearing as text, which is what a user would read if the
    // name were handed to a label.
    for (const QLabel *label : empty.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(symbol)) << label->text().toStdString();
    auto *view = empty.findChild<SymbolView *>(u"emptyState.symbol"_s);
    ASSERT_TRUE(view);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());

    const QColor colour = Brand::palette().secondaryText;
    const QImage drawn = talmora::Symbol::pixmap(symbol, 26, colour).toImage();
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            // Faint edge pixels are skipped, because colour recovered from a low alpha is too
            // coarse to compare.
            if (pixel.alpha() < 200)
                continue;
            ++inked;
            // Only rounding of the blended edges may differ from the one colour.
            EXPECT_NEAR(pixel.red(), colour.red(), 3);
            EXPECT_NEAR(pixel.green(), colour.green(), 3);
            EXPECT_NEAR(pixel.blue(), colour.blue(), 3);
        }
    }
    // More than 20 solid pixels shows that a shape was drawn and not a stray dot. For an unknown
    // name the count must be exactly zero, which holds for an empty picture as well as a
    // transparent one.
    if (row.drawn)
        EXPECT_GT(inked, 20);
    else
        EXPECT_EQ(inked, 0);
    renderToPng(empty, u"empty-"_s + symbol);
}

const EmptySymbolCase kEmptySymbols[] = {
    {"Clock", "clock", true},
    {"MagnifyingGlass", "magnifyingglass", true},
    {"ClosedBook", "text.book.closed", true},
    {"Quote", "text.quote", true},
    {"UnknownSymbol", "not.a.symbol", false},
};

INSTANTIATE_TEST_SUITE_P(Symbols, EmptyStateSymbolTest, testing::ValuesIn(kEmptySymbols),
                         [](const auto &info) { return std::string(info.param.name); });

// A long result is cut at four lines and never outgrows its canvas; at the bottom the card
// sits on the screen edge.
TEST_F(PillViewTest, ALongResultIsCutAtItsCanvasAndSitsOnTheEdge)
{
    pill->setPlacement(PillPlacement::bottom);
    // Twelve repeats of 45 characters make 540, far more than four lines can hold at the card's
    // width.
    const QString words = QString(u"a long dictated sentence that goes on and on "_s).repeated(12);
    pillOperations.currentResult = result(words);
    pillOperations.valid = true;
    transcribed(words);
    ASSERT_EQ(card()->objectName(), u"mac.pill.resultCard");
    EXPECT_EQ(view().cardSize().height(), card()->heightForWidth(440));
    EXPECT_LE(view().cardSize().height(), 204);
    renderToPng(view(), u"result-long"_s);
    // Laid out as on screen: four whole lines, descenders included, the fourth ending in an
    // ellipsis.
    PillRootView &root = view();
    // Shown for real, because the line and height checks below need the layout the widgets get on
    // screen.
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    const auto *text = root.card()->findChild<ClampedText *>(u"mac.pill.resultText"_s);
    ASSERT_TRUE(text);
    // Asks for the lines at the width inside the margins, which is the width the text is really
    // broken at.
    const QStringList lines = text->lines(text->contentsRect().width());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().endsWith(u'…')) << lines.last().toStdString();
    EXPECT_FALSE(lines.first().endsWith(u'…'));
    // An exact multiple of the line spacing means that no sliver of a fifth line can show and the
    // fourth is not cut through.
    EXPECT_EQ(text->height(), 4 * text->fontMetrics().lineSpacing());
    // The card's lower edge must leave exactly the strip reserved for the shadow between itself
    // and the bottom of the panel.
    EXPECT_EQ(root.card()->mapTo(&root, QPoint(0, root.card()->height())).y(),
              root.height() - pillShadowRoom);

    // A message of three lines' worth is cut at the error card's third, with an ellipsis too.
    failed(QString(u"the service could not finish the rewrite because "_s).repeated(5));
    // The error card has another canvas, and root is held directly here, so it has to be resized
    // by hand as the panel would do it.
    root.resize(pillPanelSize(pill->canvas(), pill->layoutPlacement()));
    QCoreApplication::processEvents();
    renderToPng(root, u"error-long"_s);
    const auto *message = root.card()->findChild<ClampedText *>(u"mac.pill.errorMessage"_s);
    ASSERT_TRUE(message);
    const QStringList messageLines = message->lines(message->contentsRect().width());
    ASSERT_EQ(messageLines.size(), 3);
    EXPECT_TRUE(messageLines.last().endsWith(u'…'));
    EXPECT_EQ(message->height(), 3 * message->fontMetrics().lineSpacing());
}

// A short text is shown whole, without an ellipsis.
TEST(PillClampedText, AShortTextIsShownWhole)
{
    // The 4 is the limit on lines; a text that fits in one must take the height of one and not
    // reserve the rest.
    const ClampedText text(u"hello there"_s, PillKit::font(13), PillKit::ink(), 4);
    EXPECT_EQ(text.lines(400), QStringList{u"hello there"_s});
    EXPECT_EQ(text.heightForWidth(400), text.fontMetrics().lineSpacing());
}

// Below the body there is room for the whole shadow, which darkens smoothly and is gone before
// the panel's edge.
TEST_F(PillViewTest, TheShadowIsSoftAndEndsInsideThePanel)
{
    pill->setPlacement(PillPlacement::bottom);
    inserted(false);
    PillRootView &root = view();
    QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so the alpha read later is what the view itself painted.
    image.fill(Qt::transparent);
    // Empty flags leave out the window background and the child widgets, so neither can cover or
    // add to the shadow.
    root.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QRect body = root.bodyRect();
    const int x = body.center().x();
    // 255 marks that no shadow row has been read yet. The drop from the solid body to the first
    // row is an edge and not part of the fade, so it counts as 0: rows of 60, 55 and 48 would give
    // steps of 0, 5 and 7.
    int previous = 255;
    int largestStep = 0;
    for (int y = body.bottom() + 1; y < image.height(); ++y) {
        const int alpha = qAlpha(image.pixel(x, y));
        EXPECT_LE(alpha, previous) << "row " << y;
        largestStep = std::max(largestStep, previous == 255 ? 0 : previous - alpha);
        previous = alpha;
    }
    // Without a lower bound, a view that painted no shadow at all would pass the smoothness
    // checks.
    EXPECT_GT(qAlpha(image.pixel(x, body.bottom() + 3)), 20);
    EXPECT_LE(largestStep, 12);
    EXPECT_EQ(qAlpha(image.pixel(x, image.height() - 1)), 0);
    // The picture is there to be looked at; whether it could be saved does not affect the test.
    image.save(QCoreApplication::applicationDirPath() + u"/pill-cards/shadow.png"_s);
}

// The pointer counts as on the card only where the card is drawn: a result card shorter than
// its canvas leaves the space below it to the windows underneath.
TEST_F(PillViewTest, HoverCountsOnlyOnTheCardDrawn)
{
    pillOperations.currentResult = result(u"short words"_s);
    transcribed(u"short words"_s);
    // Uses the view inside the controller's own panel and not the fixture's, because the
    // controller decides about hovering from what its panel shows.
    auto *root = qobject_cast<PillRootView *>(pill->panel()->content());
    ASSERT_TRUE(root);
    // The panel's view moves its body over time, so the rectangle is read only after the body has
    // reached the card's size.
    TALMORA_ASSERT_EVENTUALLY_EQ(root->bodySize(), root->cardSize(), 10000);
    const QRect body = root->bodyRect();
    const QRect canvas =
        pillContentRect(pill->panel()->size(), pill->canvas(), PillPlacement::notch);
    // The probe point 20 pixels below the body must still lie within the canvas; otherwise the
    // test would pass for a point that is outside anyway.
    ASSERT_LT(body.bottom() + 20, canvas.bottom());

    pill->pointerMoved(QPoint(body.center().x(), body.bottom() + 20));
    EXPECT_FALSE(pill->hovering());
    pill->pointerMoved(body.center());
    EXPECT_TRUE(pill->hovering());
    // The area that takes input is the body too, so clicks beside the card are not caught by the
    // panel.
    EXPECT_EQ(pill->panel()->inputRegion(), body);
}

struct MotionCase
{
    const char *name;
    bool reduced;
    int milliseconds;
    double atQuarter; // the eased progress a quarter of the way through
};

class StageMotionTest : public testing::TestWithParam<MotionCase>
{
};

TEST_P(StageMotionTest, EasesOutOrSprings)
{
    const MotionCase &row = GetParam();
    const StageMotion motion = StageMotion::forReducedMotion(row.reduced);
    EXPECT_EQ(motion.duration.count(), row.milliseconds);
    // Easing out with a square gives 1 − 0.75² = 0.4375 at a quarter. The spring is already past
    // three quarters by then, which is 150 of its 600 ms.
    EXPECT_NEAR(motion.curve.valueForProgress(0.25), row.atQuarter, 0.01);
    // Both ends are compared exactly, so a transition starts where the body is and stops on its
    // target size.
    EXPECT_EQ(motion.curve.valueForProgress(0), 0);
    EXPECT_EQ(motion.curve.valueForProgress(1), 1);
}

const MotionCase kMotions[] = {
    {"ReducedMotionEasesOut", true, 120, 0.4375},
    {"OtherwiseASpring", false, 600, 0.7577},
};

INSTANTIATE_TEST_SUITE_P(Motions, StageMotionTest, testing::ValuesIn(kMotions),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StageMotion, TheSpringOvershootsALittleAndSettles)
{
    double peak = 0;
    // Samples the spring once per millisecond over its 0.6 seconds; the function takes seconds.
    for (int step = 0; step <= 600; ++step)
        peak = std::max(peak, StageMotion::spring(step / 1000.0));
    EXPECT_GT(peak, 1.01);
    EXPECT_LT(peak, 1.03);
    // The value has to be this close to 1 when time runs out, or the body would jump as the
    // animation ends.
    EXPECT_NEAR(StageMotion::spring(0.6), 1, 0.001);
}

// On screen, a new phase's card fades in while the old one fades out and hides, and the body
// moves to the new size; under reduced motion in 0.12 s.
TEST_F(PillViewTest, OnScreenAPhaseChangeFadesAndMovesTheBody)
{
    PillRootView &root = view();
    root.setReducedMotion(true);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    capture(Step::listening);
    // Root is held directly, so the test gives it the size the panel would, without the refresh in
    // view().
    root.resize(pillPanelSize(pill->canvas(), pill->layoutPlacement()));
    QWidget *listening = root.card();
    ASSERT_TRUE(listening);
    EXPECT_EQ(root.sizeAnimation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(root.sizeAnimation().duration(), 120);
    // The graphics effect carries the fade. It is removed once the card is fully shown, which is
    // what the wait below looks for.
    EXPECT_TRUE(listening->graphicsEffect());

    TALMORA_ASSERT_EVENTUALLY_EQ(root.bodySize(), QSize(400, 114), 10000);
    TALMORA_ASSERT_EVENTUALLY(!listening->graphicsEffect(), 10000);

    // Follows the outgoing card: it must still be visible right after the change, and hidden once
    // the fade is over.
    const QPointer<QWidget> old(listening);
    capture(Step::processing);
    ASSERT_NE(root.card(), old.data());
    EXPECT_TRUE(old->isVisible());
    TALMORA_ASSERT_EVENTUALLY(old->isHidden(), 10000);
    TALMORA_ASSERT_EVENTUALLY_EQ(root.bodySize(), QSize(400, 96), 10000);
}

// The user switches the desktop's animations off while the pill is on screen: the next
// transition already eases out briefly instead of springing.
TEST_F(PillViewTest, TheTransitionsFollowTheDesktopsMotionSettingAsItChanges)
{
    // Installed before view() builds the root view, so the view starts from this setting and not
    // from the real desktop's.
    InstalledReducedMotion desktop(false);
    PillRootView &root = view();
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    capture(Step::listening);
    root.resize(pillPanelSize(pill->canvas(), pill->layoutPlacement()));
    EXPECT_EQ(root.sizeAnimation().duration(), 600);
    // Waits for the first transition to finish, so that the change of setting falls between two
    // transitions and not within one.
    TALMORA_ASSERT_EVENTUALLY_EQ(root.bodySize(), QSize(400, 114), 10000);

    desktop->setReduced(true);
    capture(Step::processing);
    // The duration is chosen when a transition starts, so it can be read at once without waiting
    // for the end.
    EXPECT_EQ(root.sizeAnimation().duration(), 120);
}

} // namespace
