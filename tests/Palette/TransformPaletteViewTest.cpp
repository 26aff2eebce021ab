/*
 * Drives the rewrite palette in a real window over the fixture's model and fake pipeline, then
 * checks what its widgets show. open() builds the model, starts a session on a selection and shows
 * the window. A test then acts through state() or through real mouse and key events. phase(),
 * finish() and setResult() play the pipeline's part. Widgets are found by object name, so renaming
 * one in the view breaks the lookups here. Shortcut clicks and fades finish later than the event
 * that starts them, which is why such checks wait with qWaitFor().
 */
#include "PaletteTestEnvironment.h"
#include "support/ShownText.h"

#include "Brand/Brand.h"
#include "Model/AppModel.h"
#include "Palette/InstructionField.h"
#include "Palette/PaletteChip.h"
#include "Palette/PaletteKit.h"
#include "Palette/PaletteWindow.h"
#include "Palette/TransformPaletteView.h"
#include "Shared/SharedStore.h"
#include "WritingChoices/FormatWritingPreferences.h"
#include "WritingChoices/OutputShape.h"
#include "support/WindowPictures.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Phase = Operations::Phase;

namespace {

// The palette in its window, on the fixture's model and fake pipeline, as the delegate makes it.
class PaletteView : public test::PaletteFixture
{
protected:
    // The window goes first, while the model and operations it was given still exist. The
    // application's palette is shared by all tests in the process, so it returns to the style's
    // standard one even when a test stopped early.
    void TearDown() override
    {
        window.reset();
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    // Makes the model, starts the session on the selection and only then builds the window around
    // both. A second call in one test replaces the window, so references and widget pointers from
    // the first call are dead afterwards. Reduced motion is the default, which spares the tests a
    // wait for fades.
    PaletteWindow &open(const QString &selection = u"we should meet on thursday"_s,
                        bool reduceMotion = true, bool signedIn = true)
    {
        makePalette(signedIn);
        openOn(selection);
        TransformPalette::Environment environment;
        environment.operations = &operations;
        // Undo is recorded in undos instead of being carried out.
        environment.undo = [this](const QUuid &id) { undos.append(id); };
        window = std::make_unique<PaletteWindow>(*model, environment, reduceMotion);
        // Gives the window a palette for the session that openOn() started, so it has to come
        // after that call.
        window->renew();
        window->show();
        window->activateWindow();
        // Qt delivers shortcuts and reports a focus widget only for an active window, so the key
        // and Tab tests depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        return *window;
    }

    // Goes through the window at each call, because renew() replaces the palette; a reference kept
    // across renew() would refer to the old one. Needs open() first, as window is null until then.
    TransformPalette &state() const { return *window->palette(); }
    TransformPaletteView &view() const { return *window->view(); }

    // Searches the whole tree under the view. Gives null when no child has both the name and the
    // type T, so a wrong T looks the same as a missing widget.
    template <typename T = QWidget> T *find(const QString &name) const
    {
        return view().findChild<T *>(name);
    }

    // The footer's buttons that show and can be pressed, in order.
    QStringList buttons() const
    {
        QStringList names;
        // The order comes from this list and not from positions on screen. A hidden, disabled or
        // absent button is left out alike, so an expected list also proves that the others cannot
        // be pressed.
        for (const char *name : {"generate", "cancel", "copy", "undo", "done", "use"}) {
            auto *button = find<BrandButton>(u"mac.transform."_s + QLatin1StringView(name));
            if (button && button->isVisible() && button->isEnabled())
                names.append(QLatin1StringView(name));
        }
        return names;
    }

    // A hidden label and a missing one both read as <hidden>, which keeps them apart from a label
    // that shows an empty text.
    QString shownText(const QString &name) const
    {
        const auto *label = find<QLabel>(name);
        return label && label->isVisible() ? label->text() : u"<hidden>"_s;
    }

    // The labels that show in the result card, top to bottom.
    QStringList resultTexts() const
    {
        QStringList texts;
        const auto *body = find<QWidget>(u"mac.transform.result"_s);
        // findChildren() follows the object tree, so the order is the one in which the labels were
        // added to their parents. Hidden and empty labels are skipped because the card keeps
        // widgets for states other than the current one.
        for (const QLabel *label : body->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }

    void preview(const QString &text)
    {
        state().selectAction(TransformAction::polish);
        state().generate();
        phase(Phase::processing);
        finish(text);
    }

    // The palette in the light and the dark appearance: no text cut or too faint to read;
    // scripts/pictures keeps the pictures under <pictures>/palette.
    void render(const QString &name)
    {
        // Names the picture in failure messages, since one test may render several states.
        SCOPED_TRACE(name.toStdString());
        for (const bool dark : {false, true}) {
            const QPalette palette = test::desktopPalette(dark);
            QApplication::setPalette(palette);
            // Lets the widgets take over the new palette before they are measured and drawn;
            // otherwise the checks could see the previous appearance.
            settle();
            // Comparing with an empty list, rather than testing for emptiness, makes a failure
            // print the texts that are cut.
            EXPECT_EQ(test::cutTexts(view()), QStringList());
            const QImage image = test::drawnImage(view(), palette.color(QPalette::Window));
            EXPECT_EQ(test::faintTexts(view(), image), QStringList());
            test::keepPicture(image, u"palette"_s, name + (dark ? u"-dark"_s : u"-light"_s));
        }
        // The calling test goes on after its pictures, so it gets the standard palette back here
        // and not just in TearDown().
        QApplication::setPalette(QApplication::style()->standardPalette());
        settle();
    }

    // Null until open(), and reset in TearDown().
    std::unique_ptr<PaletteWindow> window;
};

TEST_F(PaletteView, TheWindowIsTheFloatingRewritePanelAtItsSize)
{
    open();
    EXPECT_EQ(window->windowTitle(), u"rewrite"_s);
    EXPECT_EQ(window->size(), QSize(740, 650));
    // The opening size leaves room to shrink by 40 in width and 10 in height.
    EXPECT_EQ(window->minimumSize(), QSize(700, 640));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->sessionID(), model->transformSessionID());

    // A new session gets a fresh palette: choices start again.
    state().setInstruction(u"warmer"_s);
    // Kept for its address alone; it is compared after renew() and not dereferenced again.
    TransformPalette *first = window->palette();
    window->renew();
    EXPECT_NE(window->palette(), first);
    // state() now reads the new palette, where the instruction set above must not appear.
    EXPECT_TRUE(state().instruction().isEmpty());
}

TEST_F(PaletteView, ChipsComeInOrderAndOnlyTheSelectedOneShowsItsDetail)
{
    open();
    QStringList order;
    for (const PaletteChip *chip : view().findChildren<PaletteChip *>())
        order.append(chip->objectName());
    EXPECT_EQ(order, (QStringList{u"mac.transform.polish"_s, u"mac.transform.shorten"_s,
                                  u"mac.transform.bullets"_s, u"mac.transform.formal"_s,
                                  u"mac.transform.casual"_s, u"mac.transform.translate"_s,
                                  u"mac.transform.custom"_s, u"mac.transform.writingChoices"_s}));
    // The accessible name joins title and detail, so a screen reader hears the detail even while
    // its line is hidden. The tooltip carries the detail alone.
    PaletteChip *polish = view().chip(TransformAction::polish);
    EXPECT_EQ(polish->accessibleName(), u"polish, fix grammar, drop the filler"_s);
    EXPECT_EQ(test::shownText(polish->toolTip()), u"fix grammar, drop the filler"_s);
    // A new palette starts with writing choices selected, so polish is still without its detail
    // line when its height is taken below.
    EXPECT_TRUE(view().chip(TransformAction::writingChoices)->detailShown());

    const int before = polish->height();
    QTest::mouseClick(polish, Qt::LeftButton);
    settle();
    EXPECT_EQ(state().action(), TransformAction::polish);
    // Going through all chips also proves that the chip selected at the start has closed its
    // detail again.
    for (const PaletteChip *chip : view().findChildren<PaletteChip *>())
        EXPECT_EQ(chip->detailShown(), chip == polish) << chip->objectName().toStdString();
    EXPECT_GT(polish->height(), before) << "the detail takes a line under the title";
    EXPECT_EQ(find<BrandButton>(u"mac.transform.generate"_s)->text(), u"preview polish"_s);
}

// Screen readers hear the selected chip as checked, and with reduced motion its fill is
// there at once; otherwise it fades in.
TEST_F(PaletteView, ChipsFollowTheAccessibilitySettings)
{
    // Each round opens a new window, because the motion setting is handed over when the window is
    // made.
    for (const bool reduceMotion : {true, false}) {
        SCOPED_TRACE(reduceMotion ? "reduced motion" : "motion");
        open(u"hello"_s, reduceMotion);
        PaletteChip *casual = view().chip(TransformAction::casual);
        QTest::mouseClick(casual, Qt::LeftButton);
        settle();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(casual);
        ASSERT_TRUE(accessible);
        EXPECT_TRUE(accessible->state().checked);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(view().chip(TransformAction::polish))
                         ->state()
                         .checked);
        // A screen reader toggles the chip rather than clicking it.
        PaletteChip *formal = view().chip(TransformAction::formal);
        // Asks the chip through the accessibility interface, a different way in than the mouse
        // click above; both have to end in the same selected action.
        QAccessibleInterface *formalAccessible = QAccessible::queryAccessibleInterface(formal);
        ASSERT_TRUE(formalAccessible->actionInterface());
        formalAccessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        settle();
        EXPECT_EQ(state().action(), TransformAction::formal);
        EXPECT_TRUE(formal->isChecked());
        EXPECT_FALSE(casual->isChecked());
        // An ordinary checkable button would become unchecked here. The chips stand for one
        // choice, so a second toggle must leave the selection as it is.
        formalAccessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        settle();
        EXPECT_TRUE(formal->isChecked()) << "toggling the selected chip keeps it selected";
        // Formal is selected by now, so casual starts unselected and its fill has to build up
        // again; that gives the check below something to observe.
        QTest::mouseClick(casual, Qt::LeftButton);
        settle();
        if (reduceMotion)
            EXPECT_EQ(casual->fill(), 1.0);
        else {
            // Read right after the click has been handled, while the fade is still under way. The
            // wait then allows up to two seconds for the fill to arrive at exactly 1.0.
            EXPECT_LT(casual->fill(), 1.0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return casual->fill() == 1.0; }, 2000));
        }
    }
}

// The format and language pickers are drawn in both appearances too.
TEST_F(PaletteView, TheOptionsFollowTheChip)
{
    open();
    // Lists the option controls that show. The pointer is used unchecked, so the three controls
    // must exist in the view even while they are hidden.
    const auto shown = [&] {
        QStringList names;
        for (const char *name : {"instruction", "format", "language"})
            if (find(u"mac.transform."_s + QLatin1StringView(name))->isVisible())
                names.append(QLatin1StringView(name));
        return names;
    };
    // No chip has been clicked yet; the format picker belongs to writing choices, the action a
    // palette starts with.
    EXPECT_EQ(shown(), QStringList{u"format"_s});
    EXPECT_EQ(shownText(u"mac.transform.formatSummary"_s), view().formatSummary());
    EXPECT_TRUE(view().formatSummary().startsWith(u"natural · "_s));
    render(u"format-options"_s);
    state().selectAction(TransformAction::custom);
    EXPECT_EQ(shown(), QStringList{u"instruction"_s});
    state().selectAction(TransformAction::translate);
    EXPECT_EQ(shown(), QStringList{u"language"_s});
    render(u"language-options"_s);
    auto *language = find<QComboBox>(u"mac.transform.language"_s);
    // The first entry is a prompt and not a language, so the languages start at index 1.
    EXPECT_EQ(language->itemText(0), u"choose a language…"_s);
    language->setCurrentIndex(3);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex(), so the test
    // sends the signal itself, after the index is set.
    Q_EMIT language->activated(3);
    EXPECT_EQ(state().language(), TargetLanguage::hindi);
    state().selectAction(TransformAction::shorten);
    // Shorten has no options, so the controls of the previous chips must be gone.
    EXPECT_TRUE(shown().isEmpty());
}

// The summary reads the chosen format's own saved preferences at once.
TEST_F(PaletteView, ChoosingAnotherFormatUpdatesItsSummary)
{
    open();
    const QString other = OutputShape::builtIns()[1].id;
    // Starts from the format's defaults and changes three of them, so that each change can be
    // recognised in the summary.
    FormatWritingPreferences preferences = FormatWritingPreferences::defaults(other);
    preferences.casing = Casing::lowercase;
    preferences.punctuation = PunctuationStyle::minimal;
    preferences.outputLanguageOverride = TargetLanguage::hinglish;
    // Saved after the palette was opened: a summary built from values read at opening would miss
    // it.
    model->store()->setFormatPreferences(preferences, other);

    auto *format = find<QComboBox>(u"mac.transform.format"_s);
    // findData() gives -1 for an unknown id; the check stops the test before that would clear the
    // picker's selection.
    const int index = format->findData(other);
    ASSERT_GE(index, 0);
    format->setCurrentIndex(index);
    Q_EMIT format->activated(index);
    EXPECT_EQ(state().formatID(), other);
    // The three changes appear in order: lowercase gives "lowercase caps", minimal gives "minimal
    // punctuation" and the language override gives "Hinglish". The start of the text is left open,
    // and the whole summary is printed on failure.
    EXPECT_TRUE(shownText(u"mac.transform.formatSummary"_s)
                    .endsWith(u" · lowercase caps · minimal punctuation · Hinglish"_s))
        << shownText(u"mac.transform.formatSummary"_s).toStdString();
}

// In dark the instruction's placeholder took the desktop's near black on the dark field.
TEST_F(PaletteView, TheInstructionPlaceholderIsReadableInDark)
{
    QPalette dark = QApplication::style()->standardPalette();
    dark.setColor(QPalette::Window, QColor(0x050505));
    dark.setColor(QPalette::WindowText, QColor(0xF4F3EE));
    dark.setColor(QPalette::Base, QColor(0x0F0F0E));
    dark.setColor(QPalette::Text, QColor(0xF4F3EE));
    // Nearly the colour of the field: 0x08 for each channel against a base of 0x0F, so a
    // placeholder drawn in the desktop's colour could not be read.
    dark.setColor(QPalette::PlaceholderText, QColor(0x080808));
    QApplication::setPalette(dark);
    // Restores the palette on each way out, including an ASSERT that leaves the test early.
    const auto restore =
        qScopeGuard([] { QApplication::setPalette(QApplication::style()->standardPalette()); });
    // Opened after the dark palette is set, so the widgets are built under it.
    open();
    state().selectAction(TransformAction::custom);
    settle();
    auto *field = find<InstructionField>(u"mac.transform.instruction"_s);
    ASSERT_TRUE(field);
    // Qt draws a placeholder only in an empty field; with text in it the picture below would prove
    // nothing.
    ASSERT_TRUE(field->toPlainText().isEmpty());
    const QImage image = field->grab().toImage();
    const QColor expected = PaletteKit::colour(PaletteKit::Tone::muted);
    // Smoothed letters blend into the background at their edges, so the check counts pixels near
    // the colour and asks for more than 20 instead of an exact number.
    EXPECT_GT(test::pixelsNear(image, expected), 20)
        << "the placeholder is drawn in the kit's secondary colour";
}

TEST_F(PaletteView, ReturnSubmitsTheInstructionAndShiftReturnStartsANewLine)
{
    open();
    state().selectAction(TransformAction::custom);
    auto *field = find<InstructionField>(u"mac.transform.instruction"_s);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->accessibleName(), u"what to change"_s);
    EXPECT_EQ(field->placeholderText(), u"e.g. make this warmer and keep the dates"_s);
    field->setFocus();
    // The height of the still empty field, to compare with once it has grown.
    const int twoLines = field->height();

    QTest::keyClicks(field, u"  "_s);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(operations.processed.isEmpty()) << "blanks only: Return does nothing";

    QTest::keyClicks(field, u"warmer"_s);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, u"keep the dates"_s);
    // The two blanks typed for the first check are still in front; the instruction is kept as
    // typed, including the line break.
    EXPECT_EQ(state().instruction(), u"  warmer\nkeep the dates"_s);
    EXPECT_TRUE(operations.processed.isEmpty());
    EXPECT_EQ(field->shownLines(), 2);
    // Two more breaks make four lines of text: "  warmer", "keep the dates" and two empty ones.
    // The field shows three of them, and the fifth line added below changes nothing.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->shownLines(), 3) << "grows to three lines";
    EXPECT_GT(field->height(), twoLines);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->shownLines(), 3) << "and no further";

    // Return submits now that the text holds more than blanks. The count is asserted first,
    // because first() must not be called on an empty list.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(operations.processed.size(), 1);
    EXPECT_TRUE(operations.processed.first().instructions->contains(u"keep the dates"_s));
}

// Takes one palette through its life: empty, running, finished, inserting, inserted and failed.
// Each step builds on the state the previous one left, so the order of the blocks matters.
TEST_F(PaletteView, TheFooterOffersWhatThePhaseAllows)
{
    open();
    EXPECT_EQ(buttons(), QStringList{u"generate"_s});
    EXPECT_EQ(resultTexts(),
              (QStringList{u"preview"_s, u"make it sound right"_s,
                           u"pick a change on the left. the result shows up here."_s}));
    EXPECT_EQ(shownText(u"mac.transform.status"_s), u"<hidden>"_s);
    render(u"empty"_s);

    state().selectAction(TransformAction::polish);
    state().generate();
    phase(Phase::processing);
    // While a run is under way cancel is the one button left, and the result card and the chips
    // are disabled with it.
    EXPECT_EQ(buttons(), QStringList{u"cancel"_s});
    EXPECT_FALSE(find(u"mac.transform.result"_s)->isEnabled());
    EXPECT_FALSE(view().chip(TransformAction::shorten)->isEnabled());
    EXPECT_TRUE(resultTexts().contains(u"working on your text…"_s));
    render(u"running"_s);

    finish(u"We should meet on Thursday. 👍🏽"_s);
    // Copy and use need a result to work on, so they appear now. Generate stays for another try
    // but steps back to an outline.
    EXPECT_EQ(buttons(), (QStringList{u"generate"_s, u"copy"_s, u"use"_s}));
    EXPECT_EQ(find<BrandButton>(u"mac.transform.use"_s)->text(), u"replace selection"_s);
    EXPECT_EQ(find<BrandButton>(u"mac.transform.generate"_s)->kind(), BrandButton::Kind::outline);
    // The characters are counted as seen: 27 up to the full stop, one space and one emoji make 29.
    // The emoji with its skin tone takes four UTF-16 units, so QString::size() would give 32.
    EXPECT_EQ(resultTexts(), (QStringList{u"preview · polish"_s, u"29 characters"_s,
                                          u"We should meet on Thursday. 👍🏽"_s}));
    render(u"result"_s);

    phase(Phase::inserting);
    EXPECT_TRUE(resultTexts().contains(u"replacing the selection…"_s));
    phase(Phase::atRest);
    // Marks the finished result as inserted and gives it a receipt. Undo and done then take the
    // place of generate and use, and the card's title changes to "replacement".
    setResult([](OperationResult &result) {
        result.inserted = true;
        result.receipt = std::make_shared<test::PaletteReceipt>();
    });
    EXPECT_EQ(buttons(), (QStringList{u"copy"_s, u"undo"_s, u"done"_s}));
    EXPECT_EQ(resultTexts().first(), u"replacement"_s);

    // Turns the same result into one that was not inserted and may be retried, so undo and done
    // have to go again.
    setResult([](OperationResult &result) {
        result.inserted = false;
        result.retryTransform = true;
    });
    // Asks the model directly for a translation without naming a language. This is refused with a
    // message, which gives the status line an error to show in the alert colour.
    model->runTransform(TransformAction::translate, std::nullopt, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(buttons(), QStringList{u"generate"_s});
    EXPECT_TRUE(resultTexts().contains(u"your original is safe"_s));
    const auto *status = find<QLabel>(u"mac.transform.status"_s);
    EXPECT_EQ(status->text(), u"choose a language to translate into."_s);
    EXPECT_EQ(status->palette().color(QPalette::WindowText), Brand::palette().alert);
}

TEST_F(PaletteView, ASignedOutUserIsSentToAccountAndPrivacyWithoutAMnemonic)
{
    open(u"hello"_s, true, false);
    int opened = 0;
    model->showAccountSettings = [&] { ++opened; };
    // The sign-in request has its own label, so the status line stays hidden and the message does
    // not appear twice.
    EXPECT_EQ(shownText(u"mac.transform.status"_s), u"<hidden>"_s);
    EXPECT_EQ(shownText(u"mac.transform.problem"_s), u"sign in to rewrite."_s);
    auto *account = find<BrandButton>(u"mac.transform.account"_s);
    ASSERT_TRUE(account && account->isVisible());
    // In a button's text Qt reads a single ampersand as the mark of a mnemonic. The title as shown
    // is therefore compared, while the accessible name holds the plain text.
    EXPECT_EQ(test::shownTitle(account->text()), u"account & privacy"_s);
    EXPECT_EQ(account->accessibleName(), u"account & privacy"_s);
    // With "& " taken as a mnemonic the button would answer to Alt+Space; an empty shortcut shows
    // that it was not.
    EXPECT_TRUE(account->shortcut().isEmpty());
    EXPECT_FALSE(find<BrandButton>(u"mac.transform.generate"_s)->isEnabled());

    QTest::keyClick(window.get(), Qt::Key_Space, Qt::AltModifier);
    // A shortcut clicks its button a little later, so checking at once would pass even if the key
    // had reached it.
    QTest::qWait(300);
    EXPECT_EQ(opened, 0) << "Alt+Space is not the button's";
    QTest::mouseClick(account, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// Qt puts a button's mnemonic in place of its shortcut whenever its text changes.
TEST_F(PaletteView, ShortcutsSurviveTheirButtonsTextChanges)
{
    open();
    auto *generate = find<BrandButton>(u"mac.transform.generate"_s);
    auto *copy = find<BrandButton>(u"mac.transform.copy"_s);
    auto *use = find<BrandButton>(u"mac.transform.use"_s);
    state().selectAction(TransformAction::polish);
    // Selecting polish has just changed the button's text to "preview polish", so this reads the
    // shortcut after such a change.
    EXPECT_EQ(generate->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(generate->toolTip(), u"Ctrl+R"_s);
    QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return operations.processed.size() == 1; }, 2000));
    phase(Phase::processing);
    finish(u"Hello."_s);

    // Copying changes the button's text to "copied", the second text change that must leave a
    // shortcut in place.
    state().copy();
    ASSERT_EQ(copy->text(), u"copied"_s);
    EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    EXPECT_EQ(use->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));

    // The keys reach the buttons through the window (a shortcut clicks its button a moment
    // later).
    state().generate();
    phase(Phase::processing);
    finish(u"Hello again."_s);
    // The new result has reset the text. Without this the wait for "copied" below could succeed on
    // the earlier copy and prove nothing about the key.
    ASSERT_EQ(copy->text(), u"copy"_s);
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->text() == u"copied"_s; }, 2000));
    EXPECT_EQ(pasteboard.items(), FakePasteboard::text(u"Hello again."_s));
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !operations.insertedAgain.isEmpty(); }, 2000));
    // One entry with the finished result's id: the key inserted this result, and did so once.
    EXPECT_EQ(operations.insertedAgain, QList<QUuid>{operations.finished->id});
}

TEST_F(PaletteView, TheSourceCardCountsCharactersAsTheUserSeesThem)
{
    // Six characters as seen: two letters, two spaces, the emoji with its skin tone and the flag.
    // In UTF-16 the same text has 12 units, as the emoji and the flag take four each.
    open(u"ok 👍🏽 🇮🇳"_s);
    QStringList texts;
    for (const QLabel *label : find(u"mac.transform.source"_s)->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts.append(label->text());
    EXPECT_EQ(texts,
              (QStringList{u"selection · Editor"_s, u"6 characters"_s, u"ok 👍🏽 🇮🇳"_s}));
}

// Tab stopped twice on unnamed, invisible elements (the scroll areas around the texts): every
// stop is a control that shows and has a name.
TEST_F(PaletteView, EveryTabStopIsANamedControlThatShows)
{
    open();
    QWidget *first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    QList<QWidget *> stops;
    // Follows Tab until a widget comes up again, which closes the round. The limit of 40 steps
    // ends the loop should no stop ever repeat.
    for (int step = 0; step < 40; ++step) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        if (stops.contains(focus))
            break;
        stops.append(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // Keeps the checks below from passing on next to nothing, for example when the focus is stuck
    // on one widget.
    EXPECT_GT(stops.size(), 3);
    for (const QWidget *stop : stops) {
        const auto *button = qobject_cast<const QAbstractButton *>(stop);
        // A button without an accessible name of its own is announced by its text, so that counts
        // as a name; other widgets have to set one.
        const QString name = !stop->accessibleName().isEmpty() ? stop->accessibleName()
                             : button                          ? button->text()
                                                               : QString();
        const std::string described =
            stop->metaObject()->className() + std::string(" ") + stop->objectName().toStdString();
        EXPECT_FALSE(name.isEmpty()) << "an unnamed stop: " << described;
        // QPlainTextEdit is itself a scroll area but takes typing, so it is a proper stop and is
        // excepted.
        EXPECT_FALSE(qobject_cast<const QAbstractScrollArea *>(stop) &&
                     !qobject_cast<const QPlainTextEdit *>(stop))
            << "a stop on a scroll area: " << described;
        EXPECT_TRUE(stop->isVisible()) << described;
    }
}

TEST_F(PaletteView, TheCloseButtonAndEscapeEndTheSession)
{
    open();
    state().selectAction(TransformAction::polish);
    state().generate();
    phase(Phase::processing);
    // Compared as a difference, so that cancels counted before Escape do not matter and exactly
    // one is added by it.
    const int cancels = operations.cancels;
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // The key works through a delayed click, so the session may still be showing when keyClick()
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->showingTransform(); }, 2000));
    EXPECT_EQ(operations.cancels, cancels + 1) << "the palette's own run is cancelled";
}

} // namespace
