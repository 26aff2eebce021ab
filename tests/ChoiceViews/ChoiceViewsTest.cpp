/*
 * Checks the controls for format, tone, output language, capitals and punctuation against a real
 * model. A test builds a control on the fixture's model, opens its menu through opened(), finds
 * rows by object name or text and triggers them, then reads the model and the control back.
 * Control also runs the other way: some tests change the model or its store first and check that
 * the control follows. After a change the menu is opened again before its rows are checked, and
 * settle() comes before a button's title is read back.
 */
#include "Brand/PickerFace.h"
#include "ChoiceViews/ChoiceTexts.h"
#include "ChoiceViews/DictationProcessingPicker.h"
#include "ChoiceViews/FormatPreferencesView.h"
#include "ChoiceViews/OutputLanguageMenu.h"
#include "ChoiceViews/PickerButton.h"
#include "ChoiceViews/ToneMenu.h"
#include "Shared/SharedStore.h"

#include "Model/ModelTestEnvironment.h"
#include "support/CustomChoices.h"
#include "support/ShownText.h"
#include "support/WindowPictures.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Step = Operations::Phase;

namespace {

// The menu of a menu button as it is when it opens.
QMenu &opened(QToolButton &button)
{
    // Sends the signal Qt sends just before a menu appears, so handlers that fill the menu run
    // without a popup on the screen. Call it again after a change to the model, and look rows up
    // afresh from the menu it returns.
    QMenu *menu = button.menu();
    Q_EMIT menu->aboutToShow();
    return *menu;
}

// The texts of the rows a user can choose directly, in menu order. Section titles, submenus and
// disabled rows are left out, so a title in this list also proves that its row is enabled.
QStringList rowTitles(const QMenu &menu)
{
    QStringList titles;
    for (const QAction *action : menu.actions())
        if (!action->isSeparator() && !action->menu() && action->isEnabled())
            titles.append(action->text());
    return titles;
}

// The first action with exactly this text, or null. Separators are not skipped, so it finds
// section titles too, such as "preferences for" and a format's name.
QAction *row(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Matches by prefix because a submenu's title can go on with its current value, as "i speak ·
// English" does. Null means there is no such submenu, which some tests expect.
QMenu *submenu(const QMenu &menu, const QString &prefix)
{
    for (QAction *action : menu.actions())
        if (action->menu() && action->text().startsWith(prefix))
            return action->menu();
    return nullptr;
}

// Runs the check under the light and then the dark appearance, and restores the application's.
void inEachAppearance(const std::function<void(bool dark)> &check)
{
    const QPalette original = QApplication::palette();
    // Puts the palette back however the function is left, so that a dark palette does not leak
    // into later tests.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(test::appearancePalette(original, dark));
        // Delivers the palette change to the widgets before the check draws them.
        QCoreApplication::processEvents();
        check(dark);
    }
}

class ChoiceViewsTest : public testing::Test, public test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test's body, so no test runs without its
        // model.
        ASSERT_TRUE(environmentReady());
        makeModel();
    }
};

TEST_F(ChoiceViewsTest, AFormatRowSetsTheFormatAndTheMenuShowsIt)
{
    DictationProcessingPicker picker(*model);
    auto *format = picker.findChild<QToolButton *>(u"mac.format"_s);
    ASSERT_NE(format, nullptr);
    QMenu &menu = opened(*format);
    QAction *email = menu.findChild<QAction *>(u"mac.format.email"_s);
    ASSERT_NE(email, nullptr);
    email->trigger();
    settle();

    // The choice is checked in three places: the model's format ID, the button's visible and
    // spoken titles, and the check mark and preferences section of the menu opened anew.
    EXPECT_EQ(model->shapeID(), u"email"_s);
    const OutputShape chosen = model->store()->shape(u"email"_s);
    EXPECT_EQ(format->text(), chosen.chipLabel());
    EXPECT_EQ(format->accessibleName(), u"format, "_s + chosen.name);
    QMenu &again = opened(*format);
    EXPECT_TRUE(again.findChild<QAction *>(u"mac.format.email"_s)->isChecked());
    EXPECT_FALSE(again.findChild<QAction *>(u"mac.format.message"_s)->isChecked());
    EXPECT_NE(row(again, u"preferences for "_s + chosen.name), nullptr);
}

// The pickers wear the kit's face in both appearances: on a dark page no light face of the
// desktop's style, and after the title the kit's chevron in the title's ink.
TEST_F(ChoiceViewsTest, APickerWearsTheKitsFaceAndChevronInLightAndDark)
{
    DictationProcessingPicker picker(*model);
    picker.show();
    // One picker lives through both appearances, so it has to follow a palette that changes while
    // it is on the screen.
    inEachAppearance([&](bool dark) {
        for (auto *button : picker.findChildren<PickerButton *>()) {
            SCOPED_TRACE(button->objectName().toStdString());
            const QColor page = QApplication::palette().color(QPalette::Window);
            const QImage image = test::drawnImage(*button, page);
            // Inside the capsule, before the title: the page shows through the outlined face.
            const QColor face = test::colourAt(image, {6, button->height() / 2});
            EXPECT_TRUE(test::sameColour(face, page)) << face.name().toStdString();
            // The rectangle is widened to whole points so that no stroke is cut off, then doubled
            // because the picture has two pixels to a point: a chevron at (80, 10) of size 10 by 6
            // is copied from (160, 20) at 20 by 12.
            const QRect chevron = button->chevronRect().toAlignedRect();
            const QImage drawn = image.copy(QRect(chevron.topLeft() * 2, chevron.size() * 2));
            // Its thin antialiased strokes come near the ink, not onto it.
            EXPECT_GT(test::pixelsNear(drawn, Brand::palette(dark).ink, 64), 8);
        }
    });
}

// The combo boxes wear the same face: on a dark page no light face of the desktop's style, the
// kit's chevron in the title's ink at the trailing end, and on the one with the keyboard focus
// the kit's ring in the desktop's highlight.
TEST_F(ChoiceViewsTest, AComboBoxWearsTheKitsFaceChevronAndRingInLightAndDark)
{
    FormatPreferencesView view(*model);
    view.show();
    // Keyboard focus takes effect only in an active window, so the test waits for that before it
    // relies on the ring around the focused box.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto *casing = view.findChild<QComboBox *>(u"mac.casing"_s);
    ASSERT_NE(casing, nullptr);
    casing->setFocus();
    inEachAppearance([&](bool dark) {
        for (const QString name : {u"mac.casing"_s, u"mac.punctuation"_s}) {
            SCOPED_TRACE(name.toStdString());
            auto *box = view.findChild<QComboBox *>(name);
            ASSERT_NE(box, nullptr);
            const QColor page = QApplication::palette().color(QPalette::Window);
            const QImage image = test::drawnImage(*box, page);
            const QColor face = test::colourAt(image, {8, box->height() / 2});
            EXPECT_TRUE(test::sameColour(face, page)) << face.name().toStdString();
            const QRect chevron = PickerFace::chevronRect(box->rect()).toAlignedRect();
            const QImage drawn = image.copy(QRect(chevron.topLeft() * 2, chevron.size() * 2));
            EXPECT_GT(test::pixelsNear(drawn, Brand::palette(dark).ink, 64), 8);
            // The ring runs along the capsule's leading edge, 2 points wide.
            const QColor edge = test::colourAt(image, {1, box->height() / 2});
            const QColor ring = box->palette().color(QPalette::Highlight);
            // Checks both directions at once: the focused casing box must show the highlight at
            // its edge, and the punctuation box, which has no focus, must not.
            EXPECT_EQ(test::sameColour(edge, ring), box == casing) << edge.name().toStdString();
        }
    });
}

// With built-in formats only there is no submenu at all. After a format of the user's own is
// saved, the submenu appears and holds that format alone.
TEST_F(ChoiceViewsTest, OnlyTheUsersOwnFormatsGoUnderMoreFormats)
{
    DictationProcessingPicker picker(*model);
    auto *format = picker.findChild<QToolButton *>(u"mac.format"_s);
    EXPECT_EQ(opened(*format).findChild<QMenu *>(u"mac.format.more"_s), nullptr);

    // The present list is read, extended and saved as a whole, so the built-in formats stay in
    // what is stored.
    QList<OutputShape> shapes = model->store()->shapes();
    shapes.append(OutputShape(u"shape-own"_s, u"standup"_s, std::nullopt, u"Write a standup."_s,
                              std::nullopt, false));
    model->store()->saveShapes(shapes);
    QMenu &menu = opened(*format);
    QMenu *more = menu.findChild<QMenu *>(u"mac.format.more"_s);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(rowTitles(*more), QStringList{u"standup"_s});
    // findChild() searches nested objects too, so a row inside the submenu is found from the top
    // menu.
    EXPECT_EQ(menu.findChild<QAction *>(u"mac.format.shape-own"_s)->text(), u"standup"_s);
    // The built-in formats stay in the first section.
    EXPECT_FALSE(rowTitles(*more).contains(model->store()->shape(u"email"_s).name));
}

TEST_F(ChoiceViewsTest, TheFormatMenusPickersSetCapitalsAndPunctuation)
{
    DictationProcessingPicker picker(*model);
    QMenu &menu = opened(*picker.findChild<QToolButton *>(u"mac.format"_s));
    // Both submenus are taken from one opening and triggered one after the other, so choosing a
    // capitals row must leave the punctuation submenu of the same opening usable.
    QMenu *capitals = submenu(menu, u"capitalization"_s);
    QMenu *punctuation = submenu(menu, u"punctuation"_s);
    ASSERT_NE(capitals, nullptr);
    ASSERT_NE(punctuation, nullptr);
    EXPECT_EQ(rowTitles(*capitals),
              (QStringList{u"normal caps"_s, u"lowercase"_s, u"uppercase"_s}));
    row(*capitals, u"lowercase"_s)->trigger();
    row(*punctuation, u"minimal"_s)->trigger();
    EXPECT_EQ(model->casing(), Casing::lowercase);
    EXPECT_EQ(model->punctuation(), PunctuationStyle::minimal);
}

// One format and the tones its menu must offer at the top level.
struct ToneCase
{
    const char *name;
    const char *format;
    // Tone IDs, not titles, in the order the rows must have.
    QStringList primary;
    // Whether a "more tones" submenu must be there as well.
    bool more;
};

// ChoiceViewsTest is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ToneMenuTest : public ChoiceViewsTest, public testing::WithParamInterface<ToneCase>
{
};

TEST_P(ToneMenuTest, TheFormatDecidesThePrimaryTones)
{
    model->setShapeID(QString::fromLatin1(GetParam().format));
    ToneMenu tones(*model);
    QMenu &menu = opened(tones);
    QStringList names;
    // The tone with the ID "clean" is titled "natural" in the menu, while the others carry the
    // name the store gives them. For email the rows are therefore "natural" and the stored names
    // of casual and formal; "more tones" is a submenu, so rowTitles() does not list it.
    for (const QString &id : GetParam().primary)
        names.append(id == u"clean"_s ? u"natural"_s : model->store()->mode(id).name);
    EXPECT_EQ(rowTitles(menu), names);
    EXPECT_EQ(submenu(menu, u"more tones"_s) != nullptr, GetParam().more);
}

const ToneCase kTones[] = {
    {"message", "message", {u"clean"_s, u"casual"_s, u"formal"_s, u"flirty"_s, u"funny"_s}, false},
    {"email", "email", {u"clean"_s, u"casual"_s, u"formal"_s}, true},
};

INSTANTIATE_TEST_SUITE_P(Formats, ToneMenuTest, testing::ValuesIn(kTones),
                         [](const auto &info) { return std::string(info.param.name); });

// The model starts on the tone titled "natural". Choosing another must change the style ID, the
// button's title and the check mark, and must take the mark off "natural".
TEST_F(ChoiceViewsTest, ATonesRowSetsTheToneAndTheTitleNamesIt)
{
    ToneMenu tones(*model);
    EXPECT_EQ(tones.text(), u"tone · natural"_s);
    const QString formal = model->store()->mode(u"formal"_s).name;
    row(opened(tones), formal)->trigger();
    settle();
    EXPECT_EQ(model->styleID(), u"formal"_s);
    EXPECT_EQ(tones.text(), u"tone · "_s + formal);
    EXPECT_TRUE(row(opened(tones), formal)->isChecked());
    EXPECT_FALSE(row(opened(tones), u"natural"_s)->isChecked());
}

// Walks one format from no language of its own to English and back. "Use default" is a state of
// its own: while it holds, no language row is checked, not even one that stands for the same
// language as the default.
TEST_F(ChoiceViewsTest, TheFormatsOwnLanguageAndUseDefault)
{
    OutputLanguageMenu languages(*model);
    EXPECT_EQ(languages.text(), u"same as spoken"_s);
    // A pointer, not a reference, because it is set again each time the menu is reopened.
    QMenu *menu = &opened(languages);
    QAction *useDefault = menu->findChild<QAction *>(u"mac.outputLanguage.default"_s);
    EXPECT_TRUE(useDefault->isChecked());
    for (const char *raw : {"asTranscribed", "asSpoken", "english", "hinglish", "hindi"})
        EXPECT_FALSE(menu->findChild<QAction *>(u"mac.outputLanguage."_s + QLatin1StringView(raw))
                         ->isChecked())
            << raw;

    menu->findChild<QAction *>(u"mac.outputLanguage.english"_s)->trigger();
    settle();
    EXPECT_EQ(model->targetLanguage(), TargetLanguage::english);
    EXPECT_EQ(languages.text(), u"English"_s);
    EXPECT_EQ(languages.accessibleName(), u"output language, English"_s);
    menu = &opened(languages);
    EXPECT_FALSE(menu->findChild<QAction *>(u"mac.outputLanguage.default"_s)->isChecked());
    EXPECT_TRUE(menu->findChild<QAction *>(u"mac.outputLanguage.english"_s)->isChecked());

    menu->findChild<QAction *>(u"mac.outputLanguage.default"_s)->trigger();
    // Going back to the default removes the format's override instead of storing the default's
    // present value, so the format follows later changes of the default.
    EXPECT_FALSE(
        model->store()->formatPreferences(model->shapeID()).outputLanguageOverride.has_value());
    EXPECT_EQ(model->targetLanguage(), model->store()->defaultOutputLanguage());
    EXPECT_TRUE(
        opened(languages).findChild<QAction *>(u"mac.outputLanguage.default"_s)->isChecked());
}

// Runs the test below once for each text in test::hostileTexts(), with that text as the name of a
// custom format.
class ChoiceViewsFormatName : public ChoiceViewsTest,
                              public testing::WithParamInterface<test::HostileText>
{
};

// A format's name is the user's or another device's: the output language's section, the format
// chip and the format menu's preferences section show it as it is, and an "&" in it takes no
// Alt key.
TEST_P(ChoiceViewsFormatName, IsShownInTheMenuTitlesAsItIs)
{
    const QString name = GetParam().text;
    model->setShapeID(test::saveCustomFormat(*model->store(), name).id);

    // The text of the first section title that starts with the words, or an empty string if there
    // is none; the comparison with the full title then fails.
    const auto section = [](const QMenu &menu, const QString &words) -> QString {
        for (const QAction *action : menu.actions())
            if (action->isSeparator() && action->text().startsWith(words))
                return action->text();
        return {};
    };
    OutputLanguageMenu languages(*model);
    const QString languageTitle = section(opened(languages), u"output language"_s);
    EXPECT_EQ(test::shownTitle(languageTitle), u"output language · "_s + name);
    // Qt reads a single "&" in a title as the mark of an Alt key and "&&" as a plain ampersand. A
    // format named "Q&A" put in unchanged would take Alt+A and lose its "&" on screen; an empty
    // mnemonic shows that this did not happen.
    EXPECT_TRUE(QKeySequence::mnemonic(languageTitle).isEmpty());

    DictationProcessingPicker picker(*model);
    auto *chip = picker.findChild<QToolButton *>(u"mac.format"_s);
    EXPECT_EQ(test::shownTitle(chip->text()), name);
    EXPECT_TRUE(QKeySequence::mnemonic(chip->text()).isEmpty());
    const QString preferences = section(opened(*chip), u"preferences for"_s);
    EXPECT_EQ(test::shownTitle(preferences), u"preferences for "_s + name);
}

INSTANTIATE_TEST_SUITE_P(Hostile, ChoiceViewsFormatName, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

// The format has no language of its own here, so a new default must reach the model's target
// language at once, and the "use default" row must name it when the menu is next opened.
TEST_F(ChoiceViewsTest, TheDefaultOutputLanguageIsStoredAndFollowed)
{
    OutputLanguageMenu languages(*model);
    QMenu *defaults = opened(languages).findChild<QMenu *>(u"mac.defaultOutputLanguage"_s);
    ASSERT_NE(defaults, nullptr);
    row(*defaults, u"Hinglish"_s)->trigger();
    EXPECT_EQ(model->store()->defaultOutputLanguage(), TargetLanguage::hinglish);
    EXPECT_EQ(model->targetLanguage(), TargetLanguage::hinglish);
    EXPECT_NE(row(opened(languages), u"use default · Hinglish"_s), nullptr);
}

TEST_F(ChoiceViewsTest, OnlyEnglishIsHeardWithoutOnlineSpeech)
{
    OutputLanguageMenu languages(*model);
    QMenu *spoken = opened(languages).findChild<QMenu *>(u"mac.spokenLanguage"_s);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->title(), u"i speak · English"_s);
    const QStringList titles = rowTitles(*spoken);
    // Stops the test on a different count, because the loop below uses the same index in both
    // lists.
    ASSERT_EQ(titles.size(), SpokenLanguage::all().size());
    EXPECT_EQ(titles.first(), u"English"_s);
    // The row for English, the first, has no suffix; each later row is the language's name and "·
    // online speech". These rows are still enabled, since rowTitles() lists no others, so the
    // refusal comes only when one is chosen.
    for (qsizetype index = 1; index < titles.size(); ++index)
        EXPECT_EQ(titles[index], SpokenLanguage::all()[index].name + u" · online speech"_s);

    // Without permission to send audio the model refuses and says why.
    row(*spoken, u"Hindi · online speech"_s)->trigger();
    EXPECT_EQ(model->spokenLanguage(), SpokenLanguage::english());
    EXPECT_EQ(model->message(),
              u"Hindi needs online speech and permission to send audio. review voice settings."_s);
}

TEST_F(ChoiceViewsTest, TheDefaultsLabelShowsOnlyForAnAppsOwnChoices)
{
    DictationProcessingPicker picker(*model);
    auto *defaults = picker.findChild<QLabel *>(u"mac.format.defaultsLabel"_s);
    // The picker is never shown, so isVisible() would be false in either case. isHidden() tells
    // whether the label itself has been hidden.
    EXPECT_TRUE(defaults->isHidden());
    EXPECT_EQ(picker.accessibleName(), u"dictation format and output language"_s);

    // From here on the picker's choices are only the defaults beside an app's own, which both the
    // label and the accessible name must say.
    saveChoicesForNotes();
    EXPECT_FALSE(defaults->isHidden());
    EXPECT_EQ(picker.accessibleName(), u"default dictation format and output language; saved app "
                                       "choices are shown below"_s);
}

// Feeds the model each phase directly, with no real capture. The four working phases must disable
// the whole picker, and the return to rest must enable it again.
TEST_F(ChoiceViewsTest, TheRowCannotBeUsedWhileCapturingOrBusy)
{
    DictationProcessingPicker picker(*model);
    EXPECT_TRUE(picker.isEnabled());
    for (const Step step : {Step::preparing, Step::listening, Step::processing, Step::inserting}) {
        model->operationStateChanged(step);
        settle();
        EXPECT_FALSE(picker.isEnabled()) << int(step);
    }
    model->operationStateChanged(Step::atRest);
    settle();
    EXPECT_TRUE(picker.isEnabled());
}

TEST_F(ChoiceViewsTest, ThePreferencesPanelSetsCapitalsAndPunctuationAndSaysWhatTheyDo)
{
    FormatPreferencesView panel(*model);
    auto *casing = panel.findChild<QComboBox *>(u"mac.casing"_s);
    auto *punctuation = panel.findChild<QComboBox *>(u"mac.punctuation"_s);
    ASSERT_NE(casing, nullptr);
    ASSERT_NE(punctuation, nullptr);
    EXPECT_EQ(casing->itemText(0), u"normal"_s);
    // Read once, as the choices made below change only the sentence about punctuation that follows
    // it.
    const QString subtitle = model->store()->shape(model->shapeID()).subtitle();
    EXPECT_EQ(FormatPreferencesView::detailText(*model),
              subtitle + u". Complete sentences with normal punctuation."_s);

    // QComboBox sends activated() only for a user's choice, not for setCurrentIndex(), so the test
    // sends it itself. The numbers are row positions: 2 is uppercase and 1 is minimal punctuation.
    Q_EMIT casing->activated(2);
    Q_EMIT punctuation->activated(1);
    EXPECT_EQ(model->casing(), Casing::uppercase);
    EXPECT_EQ(model->punctuation(), PunctuationStyle::minimal);
    EXPECT_EQ(FormatPreferencesView::detailText(*model),
              subtitle + u". Lighter punctuation, keeping meaning and structure."_s);

    // Another format keeps its own choices; the panel follows the model.
    model->setShapeID(u"email"_s);
    settle();
    // The expected row is worked out from the model's casing for the new format, not written as a
    // number, so the check holds whatever that format's casing is.
    EXPECT_EQ(casing->currentIndex(), int(ChoiceTexts::casings().indexOf(model->casing())));
    bool titled = false;
    // Looks through all the panel's labels for the title, so the check does not depend on which
    // label carries it.
    for (const QLabel *label : panel.findChildren<QLabel *>())
        titled |= label->text() == u"for "_s + model->store()->shape(u"email"_s).name;
    EXPECT_TRUE(titled);
}

} // namespace
