/*
 * Drives the general settings page from the outside: a test prepares fakes, stored defaults or the
 * model, builds the page with makeView, finds widgets by object name or shown text, and then
 * clicks or emits signals. Results are read from the widgets as well as from the fakes, the model
 * and the defaults, which covers both what is shown and what is stored. The lookup helpers skip
 * hidden widgets with isVisibleTo, so many tests never show the page. Two tests at the end put the
 * page into the settings window.
 */
#include "GeneralSettingsTestEnvironment.h"

#include "Brand/Brand.h"
#include "Brand/BrandComboBox.h"
#include "Brand/Symbol.h"
#include "Defaults.h"
#include "GeneralSettings/GeneralRows.h"
#include "GeneralSettings/MicrophoneTest.h"
#include "Navigation/Navigation.h"
#include "Settings/SettingsView.h"
#include "Shared/SharedStore.h"
#include "Vocabulary/NotificationCenter.h"
#include "linux/XdgAutostartLoginItem.h"
#include "support/ShownText.h"
#include "support/WindowPictures.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using Action = Shortcuts::Action;

namespace {

constexpr quint64 ctrl = Modifier::ctrl;
constexpr quint64 alt = Modifier::alt;

// The object name is a fixed prefix plus the title. The result is null when the page has no such
// row, so callers check with rowShows first or know that the row exists.
PermissionRow *row(const QWidget &view, const QString &title)
{
    return view.findChild<PermissionRow *>(u"mac.settings.permission."_s + title);
}

bool rowShows(const QWidget &view, const QString &title)
{
    PermissionRow *found = row(view, title);
    // isVisibleTo tells whether the row would be seen if the page were shown, so this also works
    // on a page that never was. A missing row counts as not shown.
    return found && found->isVisibleTo(&view);
}

bool showsText(const QWidget &root, const QString &text)
{
    // The whole label text has to match, and a hidden label with the same text does not count.
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (label->text() == text && label->isVisibleTo(&root))
            return true;
    return false;
}

QAbstractButton *buttonTitled(const QWidget &root, const QString &title)
{
    // Compares the raw text of the button, in which Qt marks an Alt key with an ampersand. Titles
    // that can contain one are compared through test::shownTitle instead, as in
    // ShowsInTheAppChoicesAsItIs.
    for (QAbstractButton *button : root.findChildren<QAbstractButton *>())
        if (button->text() == title && button->isVisibleTo(&root))
            return button;
    return nullptr;
}

SharedAudioBuffer loudBuffer(float value)
{
    // A constant positive signal has the same peak and mean level, so 0.1 gives a level above zero
    // whichever of the two is measured.
    std::vector<float> samples(2048, value);
    return AudioBuffer::fromInterleaved({48000, 1}, samples);
}

// Waits, with the event loop running, until the condition holds; false on the time-out.
template <typename Condition> bool eventually(Condition condition)
{
    return QTest::qWaitFor(condition, 3000);
}

// The pickers that do not show their current choice whole, with what they show instead, once the
// layout has settled.
QStringList cutPickers(const QWidget &root)
{
    // Layout requests are posted events, so widths mean something only after these have been
    // delivered. Further passes pick up requests that arrive late.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
    QStringList cut;
    for (const BrandComboBox *picker : root.findChildren<BrandComboBox *>()) {
        // Either sign is enough: shown text that differs from the current choice, or a width below
        // the minimum size hint. A picker laid out at 150 with a hint of 180 is listed even if its
        // text is whole.
        if (picker->isVisibleTo(&root) && (picker->shownText() != picker->currentText() ||
                                           picker->width() < picker->minimumSizeHint().width()))
            cut.append(picker->objectName() + u": "_s + picker->shownText());
    }
    return cut;
}

class GeneralSettings : public test::GeneralSettingsTestEnvironment
{
};

// --- Permissions -------------------------------------------------------------------------

struct PermissionCase
{
    // Becomes the last part of the test's name, so it has to be non-empty, unique and free of
    // spaces and punctuation.
    const char *name;
    bool trusted;
    bool microphones;
    bool speechModel;
    bool listening;
    // Expected: the single row, or the separate rows with their states.
    bool single;
    // This and microphoneAllowed are compared only when single is false, since the single row has
    // no separate states to read.
    bool accessibilityAllowed;
    bool microphoneAllowed;
    bool speechRow;
    bool fnRow;
};

// Each entry gives four platform states and then five expectations. The single row needs trusted
// and microphones together; a missing speech model or a deaf key monitor does not split it. The fn
// row needs both trusted and listening to be false: the second entry has listening true and the
// fifth has trusted true, and neither shows it, while the last has both false and does.
const PermissionCase kPermissions[] = {
    {"EverythingGrantedIsOneRow", true, true, true, true, true, true, true, false, false},
    {"NoAccessibilityShowsTheSeparateRows", false, true, true, true, false, false, true, false,
     false},
    {"NoMicrophoneAtAllIsDenied", true, false, true, true, false, true, false, false, false},
    {"MissingSpeechModelAddsItsRow", true, true, false, true, false, true, true, true, false},
    // Accessibility counts for watching the desktop's keys.
    {"AccessibilityCountsForTheKeys", true, true, true, false, true, true, true, false, false},
    {"NeitherAccessibilityNorKeysShowsTheFnRow", false, true, true, false, false, false, true,
     false, true},
};

class Permissions : public GeneralSettings, public ::testing::WithParamInterface<PermissionCase>
{
};

TEST_P(Permissions, RowsFollowThePlatformStates)
{
    const PermissionCase &c = GetParam();
    // The four states are set before makeView, because the rows are checked right after it without
    // a refresh.
    accessibility.setTrusted(c.trusted);
    if (!c.microphones)
        setMicrophones({});
    if (!c.speechModel)
        speech.installed.clear();
    keyMonitor.listening = c.listening;
    GeneralSettingsView &page = makeView();

    EXPECT_EQ(rowShows(page, u"microphone and typing into apps"_s), c.single);
    EXPECT_EQ(rowShows(page, u"type into other apps"_s), !c.single);
    EXPECT_EQ(rowShows(page, u"microphone"_s), !c.single);
    if (!c.single) {
        PermissionRow *typing = row(page, u"type into other apps"_s);
        EXPECT_EQ(typing->allowed(), c.accessibilityAllowed);
        EXPECT_EQ(typing->statusText(), c.accessibilityAllowed
                                            ? u"allowed"_s
                                            : u"needs accessibility (assistive technologies)"_s);
        // The button that offers the fix is there just as long as the permission is missing.
        EXPECT_EQ(typing->button()->isVisibleTo(&page), !c.accessibilityAllowed);
        EXPECT_EQ(typing->markSymbol(),
                  c.accessibilityAllowed ? u"checkmark.circle.fill"_s : u"circle.dashed"_s);
        PermissionRow *microphone = row(page, u"microphone"_s);
        EXPECT_EQ(microphone->allowed(), c.microphoneAllowed);
        EXPECT_EQ(microphone->statusText(),
                  c.microphoneAllowed
                      ? u"allowed"_s
                      : u"allow microphone access in your desktop's sound settings."_s);
        EXPECT_EQ(microphone->button()->isVisibleTo(&page), !c.microphoneAllowed);
    }
    EXPECT_EQ(rowShows(page, u"speech recognition"_s), c.speechRow);
    if (c.speechRow) {
        EXPECT_EQ(row(page, u"speech recognition"_s)->statusText(),
                  u"install the package pocketsphinx-en-us"_s);
        // A missing package is fixed outside the application, so this row has no button at all,
        // not a hidden one.
        EXPECT_EQ(row(page, u"speech recognition"_s)->button(), nullptr);
    }
    // The row is looked up by the fixed word roleKey, while the title it shows names the actual
    // key.
    EXPECT_EQ(rowShows(page, u"roleKey"_s), c.fnRow);
    if (c.fnRow) {
        // Linux does not see Fn: the row names the key that holds its role.
        EXPECT_TRUE(showsText(page, u"Right Ctrl shortcut in other apps"_s));
        EXPECT_EQ(row(page, u"roleKey"_s)->statusText(), u"needs key events (X11)"_s);
    }
}

// Names each run after its entry, such as
// GeneralSettings/Permissions.RowsFollowThePlatformStates/NoMicrophoneAtAllIsDenied.
INSTANTIATE_TEST_SUITE_P(GeneralSettings, Permissions, ::testing::ValuesIn(kPermissions),
                         [](const auto &info) { return std::string(info.param.name); });

// The allowed mark is the kit's filled check in the appearance's ink, in light and in dark.
TEST_F(GeneralSettings, ThePermissionMarkIsDrawnInTheAppearancesInk)
{
    PermissionRow row(u"microphone"_s, u"allow it"_s, QString());
    row.setAllowed(true);
    row.show();
    const QPalette original = QApplication::palette();
    // The palette belongs to the whole application. The guard puts it back even when the ASSERT
    // below leaves the test early, so later tests do not inherit it.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    for (const bool dark : {true, false}) {
        QApplication::setPalette(test::appearancePalette(original, dark));
        QCoreApplication::processEvents();
        auto *mark = row.findChild<SymbolView *>();
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->symbol(), u"checkmark.circle.fill"_s);
        const QImage drawn = mark->grab().toImage();
        const int inked =
            test::pixelsNear(drawn, Brand::palette(dark).ink, 12, test::Coverage::opaque);
        // More than an eighth of the picture has to be in the ink, which for 16 by 16 pixels means
        // more than 32. A few stray pixels of the right colour are not enough.
        EXPECT_GT(inked, drawn.width() * drawn.height() / 8) << (dark ? "dark" : "light");
    }
}

TEST_F(GeneralSettings, PermissionFixesAskTheDesktopAndTheRowsFollowOnActivation)
{
    accessibility.setTrusted(false);
    keyMonitor.listening = false;
    // With this set, the click on the roleKey row below is enough to make that row go.
    // Accessibility has no such shortcut here and stays untrusted until the test changes it.
    keyMonitor.grantsOnRequest = true;
    GeneralSettingsView &page = makeView();

    row(page, u"type into other apps"_s)->button()->click();
    // The click only sends a request to the desktop. The fake still reports no trust, so the row
    // has to stay.
    EXPECT_EQ(accessibility.exposureRequests().size(), 1);
    EXPECT_TRUE(rowShows(page, u"type into other apps"_s)) << "the row waits for activation";

    row(page, u"roleKey"_s)->button()->click();
    EXPECT_FALSE(rowShows(page, u"roleKey"_s));

    // Turned on in the desktop's settings, then back to the application.
    accessibility.setTrusted(true);
    // Called directly in place of the application becoming active again. The page then reads the
    // states anew and joins the two rows into one.
    page.refreshPermissions();
    EXPECT_TRUE(rowShows(page, u"microphone and typing into apps"_s));
    EXPECT_FALSE(rowShows(page, u"type into other apps"_s));
}

TEST_F(GeneralSettings, AMicrophoneTheServerRefusesIsDeniedWithTheSoundSettingsFix)
{
    GeneralSettingsView &page = makeView();
    ASSERT_TRUE(rowShows(page, u"microphone and typing into apps"_s));

    // Just the next start fails. The second toggle further down relies on the start after that
    // going through.
    audio.failNextStart({AudioInput::StartError::Kind::failed, 13, u"Access denied"_s});
    page.toggleMicrophoneTest();
    EXPECT_FALSE(page.microphone().running());
    EXPECT_EQ(page.microphone().problem(),
              u"allow microphone access in your desktop's sound settings."_s);
    // The microphones are still listed, so the denied state comes from the refused start alone,
    // and it is enough to split the single row.
    PermissionRow *microphone = row(page, u"microphone"_s);
    ASSERT_TRUE(microphone->isVisibleTo(&page));
    EXPECT_FALSE(microphone->allowed());
    microphone->button()->click();
    // makeView replaces openSoundSettings with a counter, so the click opens nothing on the
    // machine that runs the tests.
    EXPECT_EQ(soundSettingsOpened, 1);

    // A chosen microphone that is merely unplugged is not a refusal.
    page.toggleMicrophoneTest();
    // This start goes through, which takes back the earlier refusal: the single row returns
    // without a call to refreshPermissions.
    EXPECT_TRUE(page.microphone().running());
    EXPECT_TRUE(rowShows(page, u"microphone and typing into apps"_s));
}

// --- Login item --------------------------------------------------------------------------

TEST_F(GeneralSettings, TheLoginSwitchActsOnClicksAndShowsTheRealState)
{
    loginItem.enabled = true;
    GeneralSettingsView &page = makeView();
    auto *toggle = page.findChild<QAbstractButton *>(u"mac.settings.login"_s);
    EXPECT_TRUE(toggle->isChecked()) << "the state at first use";
    EXPECT_TRUE(loginItem.requests.isEmpty()) << "showing it changes nothing";

    toggle->click();
    // The list keeps each requested change in order, so a request caused by the page moving the
    // switch itself would make it longer than the clicks explain.
    EXPECT_EQ(loginItem.requests, QList<bool>{false});
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_EQ(loginItem.requests, (QList<bool>{false, true}));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(page.loginProblem());
}

// A failed enable leaves the switch off with the problem shown; the switch's own move back to
// off must not unregister again and hide the problem.
TEST_F(GeneralSettings, AFailedEnableShowsItsProblemAndLeavesTheSwitchOff)
{
    loginItem.refused = {true};
    GeneralSettingsView &page = makeView();
    auto *toggle = page.findChild<QAbstractButton *>(u"mac.settings.login"_s);

    toggle->click();
    // If moving the switch back to off counted as a change, the list would be {true, false}.
    EXPECT_EQ(loginItem.requests, QList<bool>{true}) << "one change, the user's";
    EXPECT_FALSE(toggle->isChecked());
    // The line is looked up once and used again at the end: success hides it and does not delete
    // it.
    auto *line = page.findChild<QLabel *>(u"mac.settings.loginProblem"_s);
    EXPECT_TRUE(line->isVisibleTo(&page));
    EXPECT_EQ(line->text(),
              u"that could not be changed here. use your desktop's settings → start at login."_s);

    // The next successful change clears it.
    loginItem.refused.clear();
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(line->isVisibleTo(&page));
}

TEST_F(GeneralSettings, TheLoginSwitchWritesAndRemovesTheAutostartEntry)
{
    QTemporaryDir folder;
    // The test does not create the autostart folder, so it has to be made along the way before the
    // entry can be written.
    XdgAutostartLoginItem entry(folder.filePath(u"autostart"_s), u"talmora.desktop"_s,
                                u"/usr/bin/talmora"_s);
    // Replaces the fake login item with the real one for this test, before makeView hands the
    // seams to the page.
    seams.loginItem = &entry;
    GeneralSettingsView &page = makeView();
    auto *toggle = page.findChild<QAbstractButton *>(u"mac.settings.login"_s);
    ASSERT_FALSE(toggle->isChecked());

    toggle->click();
    QFile file(entry.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    // The line breaks on both sides pin Exec as a whole line. The quotes keep the path one
    // argument even if it contains a space.
    EXPECT_TRUE(text.contains("\nExec=\"/usr/bin/talmora\"\n")) << text.toStdString();
    EXPECT_TRUE(toggle->isChecked());

    toggle->click();
    EXPECT_FALSE(QFile::exists(entry.filePath()));
    EXPECT_FALSE(toggle->isChecked());
}

// --- More options and the pill -----------------------------------------------------------

TEST_F(GeneralSettings, MoreOptionsShowsTheFurtherSectionsAndIsRemembered)
{
    model->setPreviousApp(RunningApplication{42, u"org.gnome.TextEditor"_s, u"Text Editor"_s});
    GeneralSettingsView &page = makeView();
    page.show();
    auto *more = page.findChild<QAbstractButton *>(u"mac.settings.more"_s);
    EXPECT_EQ(more->text(), u"more options"_s);
    EXPECT_FALSE(buttonTitled(page, u"reset shortcuts"_s));

    more->click();
    EXPECT_EQ(more->text(), u"fewer options"_s);
    EXPECT_TRUE(buttonTitled(page, u"reset shortcuts"_s));
    EXPECT_TRUE(buttonTitled(page, u"always write like this in Text Editor"_s));
    EXPECT_TRUE(buttonTitled(page, u"stop doing that in Text Editor"_s));
    // Other tests set this key to true before makeView to open the page with the further sections
    // already shown.
    EXPECT_EQ(localDefaults()->boolean(u"settings.general.more"_s), true);

    // The old page is destroyed first, so the new one can know about the choice only from the
    // stored value.
    view.reset();
    GeneralSettingsView &again = makeView();
    again.show();
    EXPECT_EQ(again.findChild<QAbstractButton *>(u"mac.settings.more"_s)->text(),
              u"fewer options"_s);
    EXPECT_TRUE(buttonTitled(again, u"reset shortcuts"_s));

    // Without a previous application its section is left out.
    model->setPreviousApp(std::nullopt);
    view.reset();
    GeneralSettingsView &third = makeView();
    third.show();
    EXPECT_FALSE(buttonTitled(third, u"always write like this in Text Editor"_s));
}

// The buttons used to keep the name of the application the page was opened over while a click
// stored the choices for the one the user had left since.
TEST_F(GeneralSettings, AppChoicesFollowThePreviousApplicationWhileShown)
{
    localDefaults()->setValue(u"settings.general.more"_s, true);
    // The test's own process is in front, as it is while the settings are used, so Alpha and Beta
    // are applications the user came from.
    frontmost = RunningApplication{ownProcess, u"talmora"_s, u"Talmora"_s};
    model->setPreviousApp(RunningApplication{7, u"org.example.Alpha"_s, u"Alpha"_s});
    GeneralSettingsView &page = makeView();
    page.show();
    ASSERT_TRUE(buttonTitled(page, u"always write like this in Alpha"_s));

    // The application changes while the page is up. The titles have to follow without a new page.
    model->setPreviousApp(RunningApplication{8, u"org.example.Beta"_s, u"Beta"_s});
    EXPECT_FALSE(buttonTitled(page, u"always write like this in Alpha"_s));
    EXPECT_TRUE(buttonTitled(page, u"stop doing that in Beta"_s));
    QAbstractButton *save = buttonTitled(page, u"always write like this in Beta"_s);
    ASSERT_TRUE(save);
    save->click();
    // The choices have to be stored under the application the button names at the time of the
    // click: Beta has a value now and Alpha has none.
    EXPECT_TRUE(model->savedWritingChoices(u"org.example.Beta"_s).has_value());
    EXPECT_FALSE(model->savedWritingChoices(u"org.example.Alpha"_s).has_value());

    // Without a named previous application the section goes.
    model->setPreviousApp(RunningApplication{9, u"org.example.Gamma"_s, std::nullopt});
    // An identifier alone is not enough. Gamma has one, but the buttons are titled with the name,
    // which is absent.
    EXPECT_FALSE(buttonTitled(page, u"always write like this in Beta"_s));
}

// Runs the test below once for each entry of test::hostileTexts, with that entry as the
// application's name.
class GeneralSettingsAppName : public GeneralSettings,
                               public testing::WithParamInterface<test::HostileText>
{
};

// The application names itself: the buttons and the footer show its name as it is, and an "&"
// in it takes no Alt key.
TEST_P(GeneralSettingsAppName, ShowsInTheAppChoicesAsItIs)
{
    localDefaults()->setValue(u"settings.general.more"_s, true);
    frontmost = RunningApplication{ownProcess, u"talmora"_s, u"Talmora"_s};
    model->setPreviousApp(RunningApplication{7, u"org.example.hostile"_s, GetParam().text});
    GeneralSettingsView &page = makeView();
    page.show();
    for (const QString &words : {u"always write like this in "_s, u"stop doing that in "_s}) {
        const QString title = words + GetParam().text;
        const QList<QAbstractButton *> buttons = page.findChildren<QAbstractButton *>();
        // In a button's text a doubled ampersand is drawn as one, so "A && B" appears as "A & B".
        // The comparison therefore uses the title as shown and not the raw text.
        const auto shown = std::ranges::find_if(buttons, [&](const QAbstractButton *button) {
            return button->isVisibleTo(&page) && test::shownTitle(button->text()) == title;
        });
        ASSERT_NE(shown, buttons.end()) << words.toStdString();
        // A single ampersand would claim an Alt key: "&Save" yields Alt+S, while "&&Save" yields
        // an empty sequence.
        EXPECT_TRUE(QKeySequence::mnemonic((*shown)->text()).isEmpty());
    }
    // Several sections can have a footer with this object name, so one that names the application
    // is enough. The name stands in the middle of a sentence, hence contains.
    const QList<QLabel *> labels = page.findChildren<QLabel *>(u"formFooter"_s);
    EXPECT_TRUE(std::ranges::any_of(labels, [&](const QLabel *label) {
        return test::shownText(*label).contains(u"language for "_s + GetParam().text + u". its"_s);
    }));
}

INSTANTIATE_TEST_SUITE_P(Hostile, GeneralSettingsAppName, testing::ValuesIn(test::hostileTexts()),
                         test::hostileTextName);

TEST_F(GeneralSettings, PillChoicesReadTheirKeysAndTellThePill)
{
    localDefaults()->setValue(u"pill.idle"_s, u"yes"_s);
    localDefaults()->setValue(u"settings.general.more"_s, true);
    GeneralSettingsView &page = makeView();
    page.show();
    auto *placement = page.findChild<QComboBox *>(u"mac.settings.placement"_s);
    EXPECT_EQ(placement->currentText(), u"at the top of the screen"_s);
    EXPECT_TRUE(page.findChild<QAbstractButton *>(u"mac.settings.idlePill"_s)->isChecked())
        << "a stored value that is not a Bool reads as on";

    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    // setCurrentIndex does not emit activated, which Qt sends for a choice made by the user, so
    // the test emits it as well. The other pickers below are driven with the same two steps.
    placement->setCurrentIndex(1);
    Q_EMIT placement->activated(1);
    EXPECT_EQ(localDefaults()->text(u"pill.placement"_s), u"bottom"_s);
    // One choice posts one notification: the count is 1 after the placement and 2 after the
    // switch. A choice that posted twice would fail here or at the end.
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), u"talmora.mac.pillPreferences"_s);

    page.findChild<QAbstractButton *>(u"mac.settings.idlePill"_s)->click();
    // The switch read as on, so the click turns it off and replaces the stored text with a real
    // boolean.
    EXPECT_EQ(localDefaults()->boolean(u"pill.idle"_s), false);
    EXPECT_EQ(posted.count(), 2);
}

// --- Microphone test ---------------------------------------------------------------------

TEST_F(GeneralSettings, TheMicrophoneTestShowsTheLevelOfTheChosenMicrophone)
{
    // The headset is second in the list, so a test that recorded the first device whatever the
    // choice would be caught by the lastDeviceId check.
    model->setMicrophoneID(Microphone::number("headset"));
    GeneralSettingsView &page = makeView();
    auto *button = page.findChild<QAbstractButton *>(u"mac.settings.microphoneTest"_s);
    auto *bar = page.findChild<QProgressBar *>(u"mac.settings.microphoneLevel"_s);
    EXPECT_EQ(button->text(), u"test"_s);
    EXPECT_EQ(page.findChild<QComboBox *>(u"mac.settings.microphone"_s)->currentText(),
              u"Headset"_s);

    button->click();
    EXPECT_EQ(audio.lastDeviceId(), QByteArray("headset"));
    EXPECT_EQ(button->text(), u"stop"_s);
    EXPECT_EQ(button->accessibleName(), u"stop microphone test"_s);
    // Asserted before the wait: if no recording took the buffer, the level could not rise and the
    // wait would just run into its time-out.
    ASSERT_TRUE(audio.deliver(loudBuffer(0.1f)));
    // The level is awaited with the event loop running, since it need not have reached the bar
    // when deliver returns.
    EXPECT_TRUE(eventually([&] { return bar->value() > 0; }));

    button->click();
    EXPECT_EQ(audio.runningRecordings(), 0);
    // Stopping also empties the bar, so the last level does not stay on show.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(button->text(), u"test"_s);
}

TEST_F(GeneralSettings, TheMicrophoneTestStopsWhenThePageGoes)
{
    GeneralSettingsView &page = makeView();
    page.show();
    page.toggleMicrophoneTest();
    ASSERT_EQ(audio.runningRecordings(), 1);
    page.hide();
    EXPECT_EQ(audio.runningRecordings(), 0) << "hidden";

    page.show();
    // Showing the page again does not resume the test: had it been running, this toggle would have
    // stopped it and the count would be 0.
    page.toggleMicrophoneTest();
    ASSERT_EQ(audio.runningRecordings(), 1);
    // The test does not hide the page first, so the recording has to end as part of its
    // destruction.
    view.reset();
    EXPECT_EQ(audio.runningRecordings(), 0) << "deleted while shown";
}

// The old device never keeps recording once another one is chosen.
TEST_F(GeneralSettings, ChangingTheMicrophoneStopsTheTest)
{
    GeneralSettingsView &page = makeView();
    page.toggleMicrophoneTest();
    ASSERT_TRUE(page.microphone().running());

    // The page hears of the change through the model. No events are processed before the checks,
    // so the recording has to end within this call.
    model->setMicrophoneID(Microphone::number("headset"));
    EXPECT_EQ(audio.runningRecordings(), 0);
    EXPECT_FALSE(page.microphone().running());
}

TEST_F(GeneralSettings, ADictationStopsTheTestAndABusyModelDisablesIt)
{
    GeneralSettingsView &page = makeView();
    page.toggleMicrophoneTest();
    ASSERT_TRUE(page.microphone().running());
    // The phase is set before the handler is called, so whoever reads it back in response to the
    // change finds the new one.
    operations.setPhase(Operations::Phase::listening);
    operations.handlers.stateChanged(Operations::Phase::listening);
    EXPECT_FALSE(page.microphone().running());
    EXPECT_FALSE(page.findChild<QAbstractButton *>(u"mac.settings.microphoneTest"_s)->isEnabled());
}

TEST_F(GeneralSettings, AnUnpluggedChoiceShowsTheModelsMessageAndStartsNothing)
{
    model->setMicrophoneID(Microphone::number("headset"));
    // The headset was chosen while it was present and now leaves both lists, so the model is left
    // with a choice that no device matches.
    setMicrophones({{"desk", u"Desk microphone"_s}});
    localDefaults()->setValue(u"settings.general.more"_s, true);
    GeneralSettingsView &page = makeView();
    page.show();
    page.toggleMicrophoneTest();
    // No start is even attempted. Falling back to the desk microphone would raise this count.
    EXPECT_EQ(audio.startCount(), 0);
    auto *line = page.findChild<QLabel *>(u"mac.settings.microphoneProblem"_s);
    EXPECT_TRUE(line->isVisibleTo(&page));
    // Compared with the model's own error and not with a literal, so the page cannot word the
    // problem differently.
    EXPECT_EQ(line->text(), model->microphoneSource().error());
}

// --- Shortcuts and the practice page -----------------------------------------------------

TEST_F(GeneralSettings, ShortcutRowsShowTheBindingsAndRecordANewOne)
{
    shortcuts->start();
    GeneralSettingsView &page = makeView();
    page.show();
    auto *transform = page.findChild<QAbstractButton *>(u"mac.settings.shortcut.transform"_s);
    EXPECT_EQ(page.findChild<QAbstractButton *>(u"mac.settings.shortcut.dictate"_s)->text(),
              u"Right Ctrl"_s);
    EXPECT_EQ(transform->text(), u"Ctrl+Alt+T"_s);
    // The accessible name spells out the modifiers for a screen reader: Ctrl+Alt+T becomes
    // "control alt T", between the action and the word that says a click changes it.
    EXPECT_EQ(transform->accessibleName(), u"rewrite selected text, control alt T. change"_s);
    // The lookup ignores visibility, so even a hidden button for this action would fail the check.
    EXPECT_FALSE(page.findChild<QAbstractButton *>(u"mac.settings.shortcut.hold"_s));

    transform->click();
    EXPECT_EQ(transform->text(), u"press a shortcut…"_s);
    EXPECT_EQ(transform->accessibleName(), u"press a shortcut"_s);
    // The key arrives through the fake monitor while the row is recording. Ctrl, Alt and D
    // together become the new binding, and the button returns from the prompt to showing it.
    keyMonitor.sendLocal({KeyEvent::Type::keyDown, 2, ctrl | alt, true, u"d"_s, u"D"_s});
    EXPECT_EQ(transform->text(), u"Ctrl+Alt+D"_s);

    // Hiding the page abandons a recording.
    transform->click();
    page.hide();
    // No value means that no action is waiting for keys. Otherwise a key pressed later could
    // become a binding while the page is out of sight.
    EXPECT_EQ(shortcuts->recording(), std::nullopt);
}

TEST_F(GeneralSettings, ResetShortcutsRestoresTheDefaultsAndShowsARegistrationProblem)
{
    shortcuts->start();
    // Replaces the whole set of bindings. Transform is not in it, which is why its button reads
    // "unassigned" further down.
    shortcuts->setBindings({{Action::dictate, {2, ctrl | alt, u"D"_s}}});
    shortcuts->storeBindings();
    // An older problem, which the one found by the reset has to replace.
    shortcuts->setProblem(u"that one is refused"_s);
    // Another program holds Ctrl+Alt+T.
    hotKeys.taken.insert({17, Modifier::ctrl | Modifier::alt});
    localDefaults()->setValue(u"settings.general.more"_s, true);
    GeneralSettingsView &page = makeView();
    page.show();
    EXPECT_EQ(page.findChild<QAbstractButton *>(u"mac.settings.shortcut.transform"_s)->text(),
              u"unassigned"_s);

    page.resetShortcuts();
    // The defaults come back whole, Ctrl+Alt+T included, although that key is taken. The refusal
    // is reported as a problem and does not remove the binding.
    EXPECT_EQ(shortcuts->bindings(), Shortcuts::defaultBindings());
    // The stored bindings are removed and not overwritten with a copy of the defaults, while the
    // gesture version is there to read.
    EXPECT_FALSE(shortcutDefaults->value(u"mac.shortcuts"_s));
    EXPECT_EQ(shortcutDefaults->integer(u"mac.shortcuts.gestureVersion"_s), 2);
    EXPECT_EQ(page.findChild<QAbstractButton *>(u"mac.settings.shortcut.dictate"_s)->text(),
              u"Right Ctrl"_s);
    auto *problem = page.findChild<QLabel *>(u"mac.settings.shortcutProblem"_s);
    EXPECT_TRUE(problem->isVisibleTo(&page));
    EXPECT_EQ(
        problem->text(),
        u"Ctrl+Alt+T is in use. choose another shortcut for rewrite selected text, or use the menu."_s);
}

// Collects, in order, the addresses that QDesktopServices would otherwise pass to the desktop. The
// slot is reached through Qt's meta-object system, which is why the class needs Q_OBJECT and this
// source file includes its .moc at the end.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // setUrlHandler is given this name as text and resolves it at run time, so renaming the slot
    // compiles but breaks the test.
    void open(const QUrl &url) { opened.append(url); }
};

TEST_F(GeneralSettings, ThePracticePageIsANewFileOpenedInTheTextEditor)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    GeneralSettingsView &page = makeView();

    const auto first = page.openPracticePage();
    const auto second = page.openPracticePage();
    // The handler applies to the whole process and points at a local object. It is taken away
    // before the first ASSERT, which could return early and leave it pointing at a destroyed
    // catcher.
    QDesktopServices::unsetUrlHandler(u"file"_s);
    ASSERT_TRUE(first && second);
    // Each call writes a file of its own, so a page the user is still typing in is not
    // overwritten.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(catcher.opened,
              (QList<QUrl>{QUrl::fromLocalFile(*first), QUrl::fromLocalFile(*second)}));
    EXPECT_TRUE(QFileInfo(*first).fileName().startsWith(u"talmora-practice-"_s));
    QFile file(*first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        QString::fromUtf8(file.readAll()),
        u"click below, press and hold Right Ctrl to talk, then release to finish.\n"
        u"or double-tap Right Ctrl to start hands-free, then double-tap it again to stop.\n\n"_s);
    // openPracticePage leaves its files in place for the editor, so the test removes both.
    QFile::remove(*first);
    QFile::remove(*second);
}

TEST_F(GeneralSettings, APracticePageThatCannotBeWrittenIsReported)
{
    // A temporary folder that is a file: nothing can be written below it, not even by root.
    QTemporaryDir base;
    const QString blocker = base.filePath(u"not-a-folder"_s);
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray saved = qgetenv("TMPDIR");
    // On Unix, Qt takes the temporary folder from TMPDIR. The practice file's path now lies below
    // a plain file, so it cannot be created.
    qputenv("TMPDIR", QFile::encodeName(blocker));
    GeneralSettingsView &page = makeView();
    const auto made = page.openPracticePage();
    qputenv("TMPDIR", saved);
    // The failure shows twice: the caller gets no path, and the user gets the model's message.
    EXPECT_FALSE(made);
    EXPECT_EQ(model->message(), u"the practice page could not be opened."_s);
}

// --- Writing preferences and speech ------------------------------------------------------

TEST_F(GeneralSettings, SpeechRouteRowsChangeTheModelAndTheConsentRowFollows)
{
    localDefaults()->setValue(u"settings.general.more"_s, true);
    GeneralSettingsView &page = makeView();
    page.show();
    auto *route = page.findChild<QComboBox *>(u"mac.settings.speechRoute"_s);
    auto *consent = page.findChild<QAbstractButton *>(u"mac.settings.audioConsent"_s);
    EXPECT_EQ(route->currentText(), u"on this computer · English"_s);
    // The consent row is shown while cloud speech or the consent itself is on. The test walks
    // through it: both off hides the row, speech on shows it, speech off with consent still on
    // keeps it, and withdrawing the consent hides it again.
    EXPECT_FALSE(consent->isVisibleTo(&page));

    route->setCurrentIndex(1);
    Q_EMIT route->activated(1);
    EXPECT_TRUE(model->cloudSpeech());
    EXPECT_TRUE(showsText(page, u"audio goes to OpenAI. adds network wait before text "
                                u"finishing, including in local cleanup mode."_s));
    ASSERT_TRUE(consent->isVisibleTo(&page));
    consent->click();
    EXPECT_TRUE(model->cloudAudioConsent());

    route->setCurrentIndex(0);
    Q_EMIT route->activated(0);
    EXPECT_FALSE(model->cloudSpeech());
    EXPECT_TRUE(consent->isVisibleTo(&page)) << "consent still on keeps its row";
    consent->click();
    EXPECT_FALSE(model->cloudAudioConsent());
    EXPECT_FALSE(consent->isVisibleTo(&page));

    auto *spoken = page.findChild<QComboBox *>(u"mac.settings.spokenLanguage"_s);
    // An ASSERT, because the loop below uses the picker's indexes on the list of languages.
    ASSERT_EQ(spoken->count(), SpokenLanguage::all().size());
    for (int index = 0; index < spoken->count(); ++index)
        EXPECT_EQ(spoken->itemText(index), SpokenLanguage::all().at(index).name);
}

TEST_F(GeneralSettings, OutputLanguageAndInsertionWriteTheirOwners)
{
    localDefaults()->setValue(u"settings.general.more"_s, true);
    model->setAutomaticInsertion(true);
    GeneralSettingsView &page = makeView();
    page.show();
    auto *language = page.findChild<QComboBox *>(u"mac.settings.outputLanguage"_s);
    QStringList labels;
    for (int index = 0; index < language->count(); ++index)
        labels.append(language->itemText(index));
    // The order counts as well as the wording: index 2, chosen next, has to be English.
    EXPECT_EQ(labels, (QStringList{u"same as spoken"_s, u"same language · Roman script"_s,
                                   u"English"_s, u"Hinglish"_s, u"Hindi (हिन्दी)"_s}));
    language->setCurrentIndex(2);
    Q_EMIT language->activated(2);
    // One choice reaches two places: the default kept in the store and the language the model
    // works with now.
    EXPECT_EQ(model->store()->defaultOutputLanguage(), TargetLanguage::english);
    EXPECT_EQ(model->targetLanguage(), TargetLanguage::english);

    auto *textFirst = page.findChild<QAbstractButton *>(u"mac.settings.showTextFirst"_s);
    // The switch is the opposite of automatic insertion, so it starts off here and turning it on
    // makes automaticInsertion false.
    EXPECT_FALSE(textFirst->isChecked());
    textFirst->click();
    EXPECT_FALSE(model->automaticInsertion());
    EXPECT_EQ(localDefaults()->boolean(u"mac.insertionExplained"_s), true);
    // Clears the mark left by the first click, so the check after the second proves that switching
    // back sets it too.
    localDefaults()->remove(u"mac.insertionExplained"_s);
    textFirst->click();
    EXPECT_TRUE(model->automaticInsertion());
    EXPECT_EQ(localDefaults()->boolean(u"mac.insertionExplained"_s), true);
}

// --- In the settings window ---------------------------------------------------------------

TEST_F(GeneralSettings, ClosingTheSettingsWindowEndsARecordingAndTheTest)
{
    shortcuts->start();
    Navigation nav;
    // The window is given no seams. Its page reaches the fake microphone that the fixture's
    // constructor installed, as the count of one recording below confirms.
    SettingsView window(*model, nav, shortcuts.get());
    auto *page = qobject_cast<GeneralSettingsView *>(window.page(SettingsTab::general));
    ASSERT_NE(page, nullptr);
    window.show();
    page->toggleMicrophoneTest();
    shortcuts->setRecording(Action::transform);
    ASSERT_EQ(audio.runningRecordings(), 1);

    // The window is hidden and not the page itself. Qt sends hide events on to visible children,
    // and that is how the page learns that it has to stop.
    window.hide();
    EXPECT_EQ(shortcuts->recording(), std::nullopt);
    EXPECT_EQ(audio.runningRecordings(), 0);
}

// Every picker shows its whole choice, each speech route's included, in the settings window and
// on the page alone at its minimum size: the rows' labels wrap instead.
TEST_F(GeneralSettings, EveryPickerShowsItsWholeChoiceInTheWindowAndAtTheMinimumSize)
{
    localDefaults()->setValue(u"settings.general.more"_s, true);
    model->setPreviousApp(RunningApplication{42, u"org.gnome.TextEditor"_s, u"Text Editor"_s});
    Navigation nav;
    SettingsView window(*model, nav, shortcuts.get());
    window.show();
    // A second page on the same model, next to the one in the window, so that it can be resized on
    // its own.
    GeneralSettingsView &page = makeView();
    page.show();
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "on this computer");
        // One change in the model switches the route in both pages, so both have to fit the new
        // text.
        model->setCloudSpeech(online);
        EXPECT_EQ(cutPickers(window), QStringList());
        // Takes the larger value for each dimension: a hint of 500 by 300 and a minimum of 560 by
        // 200 give 560 by 300, the smallest size that respects both.
        page.resize(page.minimumSizeHint().expandedTo(page.minimumSize()));
        EXPECT_EQ(cutPickers(page), QStringList());
    }
}

} // namespace

#include "GeneralSettingsViewTest.moc"
