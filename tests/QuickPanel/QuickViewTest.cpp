/*
 * Checks what the quick panel's card shows, and what it tells assistive technology, at each step
 * of a transform from choosing to the result or its undo. A test opens the panel on a fake
 * selection, then moves it on by calling the controller or by writing a result and a phase into
 * the fake operations, and finds the widgets again by object name. Changes reach the widgets
 * through the event loop, so a test runs events with settle or waitShown before it reads the card.
 * Render is a check as well as a picture, because it fails on cut or faint text.
 */
#include "QuickTestEnvironment.h"

#include "Brand/ClampedText.h"
#include "Brand/PulseDots.h"
#include "Pasteboard.h"
#include "QuickPanel/QuickPieces.h"
#include "fake/FakePasteboard.h"
#include "fake/FakeReducedMotion.h"
#include "support/ShownText.h"
#include "support/WindowPictures.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMap>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Stage = QuickTransformController::Stage;
using Phase = Operations::Phase;
using Q = QuickTransformController;

namespace {

class QuickView : public test::QuickFixture
{
protected:
    // Needs makeQuick to have run, since that creates the controller and the panel and view are
    // dereferenced at once.
    QuickTransformView &view() const { return *quick->panel()->view(); }
    QWidget *content() const { return view().content(); }

    // What the stage shows by that name: a stage holds its controls for every case and shows
    // those of the case at hand.
    template <typename T = QWidget> T *find(const QString &name) const
    {
        if (!content())
            return nullptr;
        // Visibility is asked relative to the content, so the answer does not depend on whether
        // the window itself is on screen. Controls kept hidden for another case are passed over.
        for (T *widget : content()->findChildren<T *>(name))
            if (widget->isVisibleTo(content()))
                return widget;
        return nullptr;
    }

    QString textOf(const QString &name) const
    {
        // The panel's wrapping texts are labels too.
        if (auto *label = find<QLabel>(name))
            return label->text();
        // A missing label becomes an ordinary mismatch in the comparison, so the test can go on to
        // its other checks.
        return u"<none>"_s;
    }

    // The names follow the order of the widget tree, so the expected lists in the tests fix the
    // order of the buttons as well as which ones can be used. Content must already exist here,
    // unlike in find.
    QStringList buttons() const
    {
        QStringList names;
        for (QuickButton *button : content()->findChildren<QuickButton *>())
            if (button->look() != QuickButton::Look::keyCap && button->isEnabled() &&
                button->isVisibleTo(content()))
                names.append(button->objectName());
        return names;
    }

    // Waits for the card's show animation, a running change of stage and pending refreshes.
    void waitShown() const
    {
        // Found by name among the view's children. The loop below reads its state on each pass, so
        // the view has to be built before this is called.
        const auto *stageChange = view().findChild<QVariantAnimation *>(u"mac.quick.stageChange"_s);
        QElapsedTimer clock;
        clock.start();
        // All three conditions can lag behind a change, so each is asked again after every round
        // of events. After three seconds the loop gives up and leaves the failure to the caller's
        // own expectations instead of hanging the run.
        while ((view().presence() < 1 || !content() ||
                stageChange->state() == QAbstractAnimation::Running) &&
               clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The last frame of an animation can queue further refreshes; these are run before the
        // caller reads anything.
        settle();
    }

    // Draws the panel under the desktop's light and dark palette and checks that no text is cut
    // or too faint to read; scripts/pictures keeps the pictures under <pictures>/quick-panel.
    void render(const QString &name) const
    {
        // Measuring during the show animation or a change of stage would judge a half-drawn card.
        waitShown();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(test::cutTexts(view()), QStringList());
        for (const bool dark : {false, true}) {
            QPalette palette = QApplication::style()->standardPalette();
            if (dark) {
                // QColor ignores the alpha byte of a plain number, so these six-digit values are
                // opaque.
                palette.setColor(QPalette::Window, QColor(0x050505));
                palette.setColor(QPalette::WindowText, QColor(0xF4F3EE));
            }
            // This changes the palette of the whole application, not just of the view, which is
            // why it is put back at the end.
            QApplication::setPalette(palette);
            const QImage image =
                test::drawnImage(view(), dark ? QColor(0x303030) : QColor(0xE8E8E8));
            EXPECT_EQ(test::faintTexts(view(), image), QStringList());
            test::keepPicture(image, u"quick-panel"_s, name + (dark ? u"-dark"_s : u"-light"_s));
        }
        // Without this the tests that run later would start with the dark palette. The checks
        // above are EXPECTs, which do not return early, so this line is reached even when they
        // fail.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // The common start of most tests: signed in, the second built-in format chosen, and a
    // selection with mixed white space.
    void openSignedIn(bool reduceMotion = false)
    {
        makeQuick(true, reduceMotion);
        // Set before the panel opens, so that the list starts with index 1 highlighted, the row
        // whose key is 2.
        model->setShapeID(OutputShape::builtIns()[1].id);
        openOn(u"we should  meet\n\non thursday\r\nafter the review"_s);
        waitShown();
    }
};

TEST_F(QuickView, ChoosingShowsTheSelectionTheFormatsAndTheirKeys)
{
    openSignedIn();
    // Each run of white space is shown as one space: the double space, the two newlines and the
    // CRLF of the selection all shrink to one.
    EXPECT_EQ(textOf(u"mac.quick.source"_s), u"we should  meet on thursday after the review"_s);
    EXPECT_EQ(textOf(u"mac.quick.place"_s), u"selection in Editor"_s);
    EXPECT_EQ(textOf(u"mac.quick.hint"_s), u"uses each format\u2019s preferences"_s);
    // Beside "more options" at the card's width the hint is whole or ends in "…", never cut.
    auto *hint = find<ClampedText>(u"mac.quick.hint"_s);
    ASSERT_TRUE(hint);
    // Asks for the lines at the width the label really has, so the check follows the layout and
    // not an assumed size.
    const QStringList hintLines = hint->lines(hint->width());
    // An ASSERT, because the next check reads the first line by index.
    ASSERT_EQ(hintLines.size(), 1);
    EXPECT_TRUE(hintLines[0] == hint->text() || hintLines[0].endsWith(u'\u2026'))
        << hintLines[0].toStdString();
    // Measured with the label's own font, so a shortened hint has to fit together with its
    // ellipsis.
    EXPECT_LE(hint->fontMetrics().horizontalAdvance(hintLines[0]), hint->width());
    EXPECT_EQ(view().cardRect().width(), 272);
    // The card keeps a margin of 44 inside the view. The corner test further down expects the same
    // margin at the opposite edges.
    EXPECT_EQ(view().cardRect().topLeft(), QPointF(44, 44));
    const OutputShape current = OutputShape::builtIns()[1];
    auto *row = find<QuickButton>(u"mac.quick.format."_s + current.id);
    ASSERT_TRUE(row);
    // The key is the row's index plus one: this is index 1 of the formats, so it is announced with
    // key 2.
    EXPECT_EQ(row->accessibleName(), current.name + u", press 2"_s);
    EXPECT_EQ(quick->highlighted(), 1);
    EXPECT_TRUE(find<QuickButton>(u"mac.quick.tab.formats"_s));
    EXPECT_EQ(find<QuickButton>(u"mac.quick.tab.actions"_s)->accessibleName(),
              u"edit, press tab to switch lists"_s);
    EXPECT_EQ(find<QuickButton>(u"mac.quick.more"_s)->accessibleName(), u"more options, press 0"_s);
    EXPECT_FALSE(find(u"mac.quick.status"_s));
    EXPECT_FALSE(find(u"mac.quick.notice"_s));
    // Every row and control reported its frame inside the card.
    for (const int id :
         {0, 4, int(Q::closeHint), int(Q::moreOptions), int(Q::formatsTab), int(Q::actionsTab)})
        EXPECT_TRUE(view().cardRect().contains(quick->frames().value(id))) << id;
    render(u"choosing-formats"_s);

    // The tab is switched on the controller, and settle carries the change to the labels and rows
    // read below.
    quick->selectTab(QuickTransformController::Tab::actions);
    settle();
    EXPECT_EQ(textOf(u"mac.quick.hint"_s), u"keeps the rest"_s);
    auto *translate = find<QuickButton>(u"mac.quick.action.translate"_s);
    ASSERT_TRUE(translate);
    EXPECT_EQ(translate->accessibleName(), u"translate, press 6"_s);
    EXPECT_EQ(find<QuickButton>(u"mac.quick.action.polish"_s)->accessibleName(),
              u"polish, press 1"_s);
    // The centre of a reported frame serves directly as the pointer's position, so "more options"
    // is drawn as hovered in the next picture.
    quick->pointerMoved(quick->frames().value(Q::moreOptions).center());
    render(u"choosing-actions-hover"_s);
}

TEST_F(QuickView, ABlockedTransformShowsTheNoticeInsteadOfTheLists)
{
    // Starts from a model that is not signed in; the selection itself is fine.
    makeQuick(false);
    openOn(u"hello"_s);
    waitShown();
    EXPECT_EQ(textOf(u"mac.quick.notice"_s), u"sign in to rewrite."_s);
    // Comparing the whole list also proves that no format row or tab is left usable beside the
    // notice.
    EXPECT_EQ(buttons(),
              (QStringList{u"mac.quick.close"_s, u"mac.quick.account"_s, u"mac.quick.more"_s}));
    EXPECT_EQ(find<QuickButton>(u"mac.quick.account"_s)->accessibleName(),
              u"account and privacy settings, press return"_s);
    render(u"choosing-signed-out"_s);

    // A problem with the selection itself offers no account button.
    model->closeTransform();
    // The model is still signed out here, yet the account button goes: a selection of nothing but
    // white space is reported ahead of the missing sign-in.
    openOn(u"  \n "_s);
    waitShown();
    EXPECT_EQ(buttons(), (QStringList{u"mac.quick.close"_s, u"mac.quick.more"_s}));
}

TEST_F(QuickView, WorkingShowsTheLabelOrWhatTheInsertionDoes)
{
    openSignedIn();
    quick->selectTab(QuickTransformController::Tab::actions);
    // The index counts from zero within the current tab, so 2 is the third action, the one that
    // makes bullets.
    quick->run(2);
    settle();
    EXPECT_EQ(textOf(u"mac.quick.working"_s), u"making bullets"_s);
    EXPECT_EQ(view().cardRect().width(), 272);
    render(u"working"_s);
    finish(u"- one\n- two"_s);
    // A result is already there, so the inserting phase brings the working label back, now worded
    // for the insertion and no longer for the action.
    phase(Phase::inserting);
    EXPECT_EQ(textOf(u"mac.quick.working"_s), u"replacing the selection"_s);
}

// The working stage is built with the panel, while the desktop may still ask for reduced motion:
// its dots follow the desktop's setting as it changes, not the one at the build.
TEST_F(QuickView, TheWorkingDotsFollowTheDesktopsMotionSettingAfterTheBuild)
{
    // Installed before the panel is made, so the stage is built while reduced motion is asked for.
    // The setting is lifted only after that.
    InstalledReducedMotion desktop(true);
    openSignedIn();
    desktop->setReduced(false);
    quick->selectTab(QuickTransformController::Tab::actions);
    quick->run(2);
    waitShown();
    auto *dots = content()->findChild<PulseDots *>();
    ASSERT_TRUE(dots);
    // Moving, the dots are drawn differently a moment later; kept still, the same.
    const QImage first = dots->grab().toImage();
    // qWaitFor runs the event loop between tries, so the dots can move on. It ends at the first
    // grab that differs and fails only after two seconds without one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dots->grab().toImage() != first; }, 2000));
}

TEST_F(QuickView, PreviewOffersReplaceCopyAndAnother)
{
    openSignedIn();
    // Runs the second format, whose name the preview then carries as its title.
    quick->run(1);
    finish(u"We should meet on Thursday after the review."_s);
    EXPECT_EQ(textOf(u"mac.quick.title"_s), OutputShape::builtIns()[1].name);
    EXPECT_EQ(buttons(), (QStringList{u"mac.quick.close"_s, u"mac.quick.replace"_s,
                                      u"mac.quick.copy"_s, u"mac.quick.another"_s}));
    EXPECT_EQ(find<QuickButton>(u"mac.quick.replace"_s)->accessibleName(),
              u"replace selection, press return"_s);
    // A PC keyboard's key for the Mac's delete is named as the keyboard names it.
    EXPECT_EQ(find<QuickButton>(u"mac.quick.another"_s)->accessibleName(),
              u"choose another style, press Backspace"_s);
    EXPECT_EQ(view().cardRect().width(), 340);
    // A short rewrite fits: nothing to scroll, no fade.
    EXPECT_EQ(quick->scroll().limit, 0);
    render(u"preview"_s);

    // Asks for a translation without a language. The earlier rewrite stays on the card with a
    // status beside it, replace is withdrawn, and the return key passes to copy.
    model->runTransform(TransformAction::translate, std::nullopt, {}, std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(textOf(u"mac.quick.status"_s), u"choose a language to translate into."_s);
    EXPECT_EQ(buttons(),
              (QStringList{u"mac.quick.close"_s, u"mac.quick.copy"_s, u"mac.quick.another"_s}));
    EXPECT_EQ(find<QuickButton>(u"mac.quick.copy"_s)->accessibleName(),
              u"copy the rewrite, press return"_s);
    render(u"preview-status"_s);
}

TEST_F(QuickView, ALongPreviewScrollsFromTheKeys)
{
    openSignedIn();
    quick->run(0);
    // Thirty copies of a 48-character sentence make 1440 characters, far more than the preview can
    // show at once.
    QString text;
    for (int i = 0; i < 30; ++i)
        text += u"A line of the rewrite that goes on for a while. "_s;
    finish(text);
    waitShown();
    auto *scroll = find<QScrollArea>(u"mac.quick.preview"_s);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->height(), 190);
    // The limit is how far the text can still be scrolled; it was 0 for the short rewrite in the
    // test above.
    EXPECT_GT(quick->scroll().limit, 0);
    // The rewrite is laid out whole in the scrolling area, not at one line's height.
    auto *body = scroll->widget()->findChild<ClampedText *>();
    ASSERT_TRUE(body);
    EXPECT_GT(body->lines(body->width()).size(), 10);
    // The body must have the full height its wrapped text needs, since the scrolling area can only
    // reveal what has been laid out.
    EXPECT_EQ(body->height(), body->heightForWidth(body->width()));
    render(u"preview-long"_s);
    // The card's hairline border runs unbroken down both sides past the preview and its fade.
    const QImage image = test::drawnImage(view(), QColor(0xE8E8E8));
    // As a whole-number rectangle its right() is the last column inside the card, so both columns
    // sampled below lie on the border.
    const QRect card = view().cardRect().toRect();
    const QRect preview(scroll->mapTo(&view(), QPoint(0, 0)), scroll->size());
    for (const int x : {card.left(), card.right()}) {
        // A point on the same side, 20 below the card's top and beside the header, gives the
        // colour the border should keep all the way down.
        const QColor header = test::colourAt(image, {x, card.top() + 20});
        // Collects each differing row instead of stopping at the first, so a failure shows where
        // the border breaks.
        std::vector<int> cut;
        for (int y = preview.top(); y <= preview.bottom(); ++y)
            if (!test::sameColour(test::colourAt(image, {x, y}), header))
                cut.push_back(y);
        EXPECT_EQ(cut, std::vector<int>()) << x;
    }
    // Sent through the fake hot keys, so it also fails if the preview has not claimed the down
    // key.
    press(Q::downKey);
    QElapsedTimer clock;
    clock.start();
    // The scroll bar may take several rounds of events to arrive, so the loop waits up to two
    // seconds for the value. The expectation after it reports a scroll that never got there.
    while (scroll->verticalScrollBar()->value() != 57 && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 57);
    // The controller's offset and the scroll bar must agree, whichever of them a later step reads.
    EXPECT_EQ(quick->scroll().offset, 57);
}

TEST_F(QuickView, ProblemOffersRetryCopyOrOnlyAnother)
{
    openSignedIn();
    quick->run(0);
    // A finished operation without text leads to the problem card instead of the preview.
    finish(u""_s);
    setResult([](OperationResult &result) {
        result.retryTransform = true;
        result.message = u"the rewrite service is busy. try again in a moment."_s;
    });
    EXPECT_EQ(textOf(u"mac.quick.message"_s),
              u"the rewrite service is busy. try again in a moment."_s);
    EXPECT_EQ(buttons(),
              (QStringList{u"mac.quick.close"_s, u"mac.quick.retry"_s, u"mac.quick.another"_s}));
    EXPECT_EQ(view().cardRect().width(), 340);
    render(u"problem-retry"_s);

    // Each setResult edits the same stored result, so a field keeps its value until a later step
    // changes it. That is why the retry flag has to be cleared here.
    setResult([](OperationResult &result) {
        result.retryTransform = false;
        result.uncertain = true;
        result.text = u"Hello."_s;
    });
    EXPECT_EQ(buttons(),
              (QStringList{u"mac.quick.close"_s, u"mac.quick.copy"_s, u"mac.quick.another"_s}));
    // The result is still marked uncertain from the step before. Only its text goes, and with it
    // the copy button.
    setResult([](OperationResult &result) { result.text.clear(); });
    EXPECT_EQ(buttons(), (QStringList{u"mac.quick.close"_s, u"mac.quick.another"_s}));
}

// Assistive technology hears the current tab and the highlighted row as selected, and passes
// over the caps that only repeat a key or a word beside them (the "tab" cap, the done ✓).
TEST_F(QuickView, SelectionIsHeardAndRepeatingCapsAreHidden)
{
    openSignedIn();
    // A widget without an accessible interface gives a state with no flags set, so the check for
    // "selected" fails instead of crashing.
    const auto stateOf = [](QWidget *widget) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->state() : QAccessible::State();
    };
    // Looks a row up by id, and also by look and visibility, because a stage keeps hidden controls
    // among its children.
    const auto row = [&](int id) -> QWidget * {
        for (QuickButton *button : content()->findChildren<QuickButton *>())
            if (button->look() == QuickButton::Look::row && button->controlId() == id &&
                button->isVisibleTo(content()))
                return button;
        return nullptr;
    };
    EXPECT_TRUE(stateOf(find(u"mac.quick.tab.formats"_s)).selected);
    EXPECT_FALSE(stateOf(find(u"mac.quick.tab.actions"_s)).selected);
    // The row checks on both sides of the move depend on this starting point, so the test stops
    // here if it differs.
    ASSERT_EQ(quick->highlighted(), 1);
    EXPECT_TRUE(stateOf(row(1)).selected);
    EXPECT_FALSE(stateOf(row(0)).selected);
    EXPECT_TRUE(stateOf(row(0)).selectable);
    // The argument is a step, not a row: from row 1 the highlight moves to row 2.
    quick->moveHighlight(1);
    settle();
    EXPECT_TRUE(stateOf(row(2)).selected);
    EXPECT_FALSE(stateOf(row(1)).selected);

    QAccessibleInterface *cap = QAccessible::queryAccessibleInterface(find(u"mac.quick.tabCap"_s));
    ASSERT_TRUE(cap);
    // Being marked invisible and having no name are checked separately; the cap is still drawn on
    // the card, as find returns only shown widgets.
    EXPECT_TRUE(cap->state().invisible);
    EXPECT_EQ(cap->text(QAccessible::Name), QString());
    QAccessibleInterface *more = QAccessible::queryAccessibleInterface(find(u"mac.quick.more"_s));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(QAccessible::Name), u"more options, press 0"_s);
    EXPECT_FALSE(more->state().invisible);

    quick->run(0);
    finish(u"Hello."_s);
    // Marking the result as inserted moves the card from the preview to done, where the check mark
    // is.
    setResult([](OperationResult &result) { result.inserted = true; });
    QAccessibleInterface *check = QAccessible::queryAccessibleInterface(find(u"mac.quick.check"_s));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->state().invisible);
    EXPECT_EQ(check->text(QAccessible::Name), QString());
}

TEST_F(QuickView, DoneShowsReplacedWithUndoThenTheUndosOutcome)
{
    openSignedIn();
    quick->run(0);
    finish(u"Hello."_s);
    // The receipt only has to be there for the card to offer undo. It has no live target and its
    // own undo is not what the test relies on.
    setResult([](OperationResult &result) {
        result.inserted = true;
        result.receipt = std::make_shared<test::QuickReceipt>();
    });
    EXPECT_EQ(textOf(u"mac.quick.replaced"_s), u"replaced"_s);
    EXPECT_EQ(buttons(), QStringList{u"mac.quick.undo"_s});
    // The done card hugs its content.
    EXPECT_LT(view().cardRect().width(), 272);
    render(u"done"_s);

    // The fixture records the request and sets the fake's phase to inserting. The phase call below
    // tells the model as well, so that the card changes.
    quick->undo();
    phase(Phase::inserting);
    EXPECT_EQ(textOf(u"mac.quick.working"_s), u"restoring the original"_s);
    // The receipt is dropped while the restoring is still under way, so no undo is left to offer
    // when the operation comes to rest.
    setResult([](OperationResult &result) {
        result.receipt.reset();
        result.message = u"original text restored."_s;
    });
    phase(Phase::atRest);
    EXPECT_EQ(textOf(u"mac.quick.message"_s), u"original text restored."_s);
    EXPECT_TRUE(buttons().isEmpty());
    render(u"done-undone"_s);
}

// The texts the stage shows, by name.
QMap<QString, QString> shownTexts(const QWidget &content)
{
    QMap<QString, QString> texts;
    // Widgets without a name are left out, as they would all share the empty key and overwrite one
    // another.
    for (const QLabel *label : content.findChildren<QLabel *>())
        if (label->isVisibleTo(&content) && !label->objectName().isEmpty())
            texts.insert(label->objectName(), label->text());
    for (const QuickButton *button : content.findChildren<QuickButton *>())
        if (button->isVisibleTo(&content) && !button->objectName().isEmpty())
            texts.insert(button->objectName(), button->text());
    return texts;
}

// An update of the stage shown keeps its widgets, so that assistive technology keeps its place
// on them, and changes only the text it concerns.
TEST_F(QuickView, AnUpdateOfTheStageChangesOnlyWhatItConcernsInPlace)
{
    openSignedIn();
    QWidget *const choosing = content();
    // The list holds pointers in tree order, so comparing it later shows that no widget was added,
    // removed, replaced or moved.
    const QList<QWidget *> choosingWidgets = choosing->findChildren<QWidget *>();
    auto *formats = find<QuickButton>(u"mac.quick.tab.formats"_s);
    ASSERT_TRUE(formats);
    // The id belongs to the accessible interface, so a tab button that was built anew would come
    // back with a different one.
    const QAccessible::Id tabPlace =
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(formats));
    quick->selectTab(QuickTransformController::Tab::actions);
    settle();
    EXPECT_EQ(content(), choosing);
    EXPECT_EQ(choosing->findChildren<QWidget *>(), choosingWidgets);
    EXPECT_EQ(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(formats)), tabPlace);
    EXPECT_EQ(textOf(u"mac.quick.hint"_s), u"keeps the rest"_s);

    quick->run(1);
    finish(u"We should meet on Thursday after the review."_s);
    // The change of stage has to finish first; otherwise the list below could be taken while the
    // preview is still fading in.
    waitShown();
    QWidget *const preview = content();
    const QList<QWidget *> previewWidgets = preview->findChildren<QWidget *>();
    QMap<QString, QString> texts = shownTexts(*preview);
    ASSERT_EQ(texts.value(u"mac.quick.copy"_s), u"copy"_s);
    // Stands in for the desktop's clipboard, so the copy neither reads nor overwrites what the
    // user has there.
    FakePasteboard pasteboard;
    Pasteboard::install(&pasteboard);
    quick->copyResult();
    settle();
    // Uninstalled before the next ASSERT, which may leave the function: the fake is a local and
    // must not stay installed after it is gone.
    Pasteboard::install(nullptr);
    ASSERT_TRUE(quick->copied());
    EXPECT_EQ(content(), preview);
    EXPECT_EQ(preview->findChildren<QWidget *>(), previewWidgets);
    // Only this entry is changed in the earlier snapshot, so equality below proves that all the
    // other named texts stayed the same.
    texts[u"mac.quick.copy"_s] = u"copied"_s;
    EXPECT_EQ(shownTexts(*preview), texts);
}

struct StageChangeCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Given to the controller when it is made, unlike the desktop's setting, which changes after
    // the panel has opened.
    bool reduceMotion;
    // The desktop's animations are switched off while the panel is open.
    bool desktopReduces;
    // The expected length of the whole animation, from which the test also works out the quarter
    // it stops at.
    int milliseconds;
};

class QuickStageChange : public QuickView, public testing::WithParamInterface<StageChangeCase>
{
};

// From choosing to the preview the card moves from 272 to 340 wide while the list fades out
// and the rewrite fades in; at the end only the new content is left, drawn as it is.
TEST_P(QuickStageChange, MovesTheCardAndCrossFadesTheContent)
{
    const StageChangeCase &row = GetParam();
    InstalledReducedMotion desktop(false);
    openSignedIn(row.reduceMotion);
    // Changed after opening and before the stage changes, so the setting has to be read when the
    // animation starts.
    desktop->setReduced(row.desktopReduces);
    quick->run(1);
    finish(u"We should meet on Thursday after the review."_s);
    auto *motion = view().findChild<QVariantAnimation *>(u"mac.quick.stageChange"_s);
    ASSERT_TRUE(motion);
    ASSERT_EQ(motion->state(), QAbstractAnimation::Running);
    EXPECT_EQ(motion->duration(), row.milliseconds);
    // Paused and set by hand, the animation is checked at fixed moments, however slow the machine
    // is.
    motion->pause();
    motion->setCurrentTime(0);
    // The drawn rectangle follows the animation, while cardRect already gives the final place.
    // Layout code that needs the target must use the second.
    EXPECT_EQ(view().drawnCardRect().width(), 272);
    EXPECT_EQ(view().cardRect().width(), 340);
    // The new content has its final width from the start, so the mask keeps it within the narrower
    // card drawn so far.
    EXPECT_EQ(content()->mask().boundingRect().width(), 272);
    // The effect belongs to the content and is removed when the animation ends, so this pointer
    // must not be used after the resume below.
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(content()->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->opacity(), 0);

    // A quarter is 150 of 600 milliseconds or 30 of 120, early enough for the width to lie
    // strictly between 272 and 340 in all three cases.
    motion->setCurrentTime(row.milliseconds / 4);
    const double width = view().drawnCardRect().width();
    EXPECT_GT(width, 272);
    EXPECT_LT(width, 340);
    EXPECT_GT(fade->opacity(), 0);
    EXPECT_LT(fade->opacity(), 1);
    // Only the spring case keeps a picture, as all cases would use the same name. The waiting
    // inside render ends for a running animation only, so the paused frame stays as it is.
    if (row.milliseconds == 600)
        render(u"stage-change"_s);

    motion->resume();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return motion->state() == QAbstractAnimation::Stopped; }, 3000));
    // Both leftovers of the animation must go too: an effect or a mask that stayed would keep
    // changing how the content is drawn.
    EXPECT_EQ(view().drawnCardRect(), view().cardRect());
    EXPECT_FALSE(content()->graphicsEffect());
    EXPECT_TRUE(content()->mask().isEmpty());
}

// Either source of reduced motion, the controller's flag or the desktop's setting, is enough to
// give the short 120 millisecond change.
const StageChangeCase kStageChanges[] = {
    {"ASpring", false, false, 600},
    {"UnderReducedMotionAShortEaseOut", true, false, 120},
    {"AShortEaseOutOnceTheDesktopAsksForReducedMotion", false, true, 120},
};

INSTANTIATE_TEST_SUITE_P(Stages, QuickStageChange, testing::ValuesIn(kStageChanges),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(QuickView, TheCardSitsInTheCornerBesideThePointer)
{
    makeQuick();
    // Set up by hand instead of with openOn, which would name the application "Editor".
    field = std::make_shared<test::FakeDestination>();
    field->selection = u"hello"_s;
    // The origin is at the bottom left, so the pointer is 700 down the 900-high screen. Only 140
    // is left to its right, less than the card's width of 272, so the card goes to the left of the
    // pointer and above it.
    quick->setAnchor({1300, 200});
    model->openTransformForSelection(false);
    waitShown();
    EXPECT_FALSE(quick->alignedLeading());
    EXPECT_FALSE(quick->alignedTop());
    // The view is 428 wide, which is the widest card, 340, with 44 on either side. The card's
    // right edge is expected at 384 and its bottom at 524.
    EXPECT_EQ(view().cardRect().right(), 428 - 44);
    EXPECT_EQ(view().cardRect().bottom(), 568 - 44);
    // The application has no name: the field names it "previous app".
    EXPECT_EQ(textOf(u"mac.quick.place"_s), u"selection in previous app"_s);
}

// The last two arguments are the ids of the hot and the fired control, and a button compares both
// with its own. With 102 in both places the fired colour is expected.
TEST(QuickPieces, FiredWinsOverHotOnActionFills)
{
    EXPECT_NEAR(QuickButton::actionFill(true, 102, 102, std::nullopt).alphaF(), 0.86, 0.01);
    EXPECT_EQ(QuickButton::actionFill(true, 102, 102, 102), QuickKit::pressed());
    EXPECT_EQ(QuickButton::actionFill(true, 102, std::nullopt, std::nullopt), QuickKit::paper());
    // With the first argument false the states differ in opacity: 0.28 fired, 0.2 hot and 0.12 at
    // rest. The tolerance allows for the rounding of a stored alpha.
    EXPECT_NEAR(QuickButton::actionFill(false, 107, 107, 107).alphaF(), 0.28, 0.01);
    EXPECT_NEAR(QuickButton::actionFill(false, 107, 107, std::nullopt).alphaF(), 0.2, 0.01);
    EXPECT_NEAR(QuickButton::actionFill(false, 107, std::nullopt, std::nullopt).alphaF(), 0.12,
                0.01);
}

// Every label of the card shows its text as it stands.
void expectQuickLabelsPlain(const QWidget &content)
{
    // There is no test for visibility here, so labels kept hidden for another case must hold to
    // this too.
    for (const QLabel *label : content.findChildren<QLabel *>())
        EXPECT_EQ(test::shownText(*label), label->text()) << label->objectName().toStdString();
}

class QuickViewHostile : public QuickView, public testing::WithParamInterface<test::HostileText>
{
};

// The selection, the application's name and the rewrite come from outside: the card shows them
// as their characters, through the choosing and the preview.
TEST_P(QuickViewHostile, TheCardShowsOutsideTextAsItIs)
{
    // The same text serves as name, selection, field and later as the rewrite, so each place that
    // quotes one of them is tried.
    const QString text = GetParam().text;
    makeQuick(true, false);
    field = std::make_shared<test::FakeDestination>();
    field->name = text;
    field->selection = text;
    field->field = text;
    quick->setAnchor({1000, 800});
    model->openTransformForSelection(false);
    settle();
    waitShown();
    ASSERT_TRUE(content());
    const auto *place = find<QLabel>(u"mac.quick.place"_s);
    ASSERT_TRUE(place);
    // The message on failure is cut to 80 characters, since the text may be long.
    EXPECT_TRUE(test::showsAsItIs(test::shownText(*place), u"selection in "_s + text))
        << test::shownText(*place).left(80).toStdString();
    expectQuickLabelsPlain(*content());

    quick->run(1);
    finish(text);
    waitShown();
    ASSERT_TRUE(content());
    // The content is now the preview's, with labels of its own, so the check is made a second
    // time.
    expectQuickLabelsPlain(*content());
}

INSTANTIATE_TEST_SUITE_P(Hostile, QuickViewHostile, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

} // namespace
