/*
 * Tests how Shortcuts loads, migrates, delivers and records key bindings, with fakes standing in
 * for the settings store, the hot-key grabs and the key monitor. Construction reads the stored
 * bindings and writes them back in today's form. start() then grabs chords such as Ctrl+Alt+T as
 * hot keys and watches a lone modifier such as Right Ctrl through the monitor. Tests push input in
 * through hotKeys.send, sendGlobal and sendLocal, and read the results from the recorded actions,
 * the problem text, the bindings and the fakes. Tables of rows drive the migration, stored-number,
 * recording and label tests, so a new case there is usually a new row. A condition the first start
 * must meet, such as a combination already taken, has to be set on the fakes before start().
 */
#include "Desktop/Shortcuts.h"

#include "Codec/JsonCodec.h"
#include "fake/FakeDefaults.h"
#include "fake/FakeHotKeys.h"
#include "fake/FakeKeyMonitor.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace talmora {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in talmora itself, where
// Shortcuts lives. Inside the unnamed namespace below it would not be found, and failures would
// print the binding in GoogleTest's fallback form.
void PrintTo(const Shortcuts::Binding &binding, std::ostream *out)
{
    *out << "{key " << binding.key << ", modifiers " << binding.modifiers << ", "
         << binding.character.toStdString() << "}";
}

namespace {

using Action = Shortcuts::Action;
using Binding = Shortcuts::Binding;

// Each modifier is a single bit, so a chord's mask is an OR: ctrl is 262144 and alt is 524288,
// which makes ctrl | alt 786432, the number seen in the stored JSON below.
constexpr quint64 ctrl = Modifier::ctrl;
constexpr quint64 alt = Modifier::alt;
constexpr quint64 shift = Modifier::shift;
constexpr quint64 super = Modifier::super;

// A modifier used alone is a key with a modifier mask of 0. Its own flag is not part of the
// binding, although the events for it carry that flag.
const Binding rightCtrl{62, 0, QStringLiteral("Right Ctrl")};
// Appears here only as stored input: the migration rows expect it to be read as rightCtrl.
const Binding fn{63, 0, QStringLiteral("Fn")};
const Binding ctrlAltSpace{49, ctrl | alt, QStringLiteral("Space")};
const Binding ctrlShiftSpace{49, ctrl | shift, QStringLiteral("Space")};
const Binding ctrlAltH{4, ctrl | alt, QStringLiteral("H")};
const Binding ctrlAltC{8, ctrl | alt, QStringLiteral("C")};

// A key press as the desktop's monitor reports it; a key that types a character is named by
// it, upper case, unless the test names it.
KeyEvent keyDown(quint16 key, quint64 flags = 0, const char *characters = "",
                 const char *name = nullptr)
{
    const QString typed = QString::fromLatin1(characters);
    // A null name and an empty one differ: null falls back to the upper-cased text, so "t" shows
    // as "T", while "" is passed on as an empty name, as the unknown-key row does.
    const QString shown = name ? QString::fromLatin1(name) : typed.toUpper();
    return {KeyEvent::Type::keyDown, key, flags, true, typed, shown};
}

// A modifier's press and release share one event type, so isDown carries the direction. The flags
// are those in force after the change: Right Ctrl going down has ctrl set, and going up alone has
// 0.
KeyEvent flagsChanged(quint16 key, bool isDown, quint64 flags)
{
    return {KeyEvent::Type::flagsChanged, key, flags, isDown, {}, {}};
}

// Builds the stored array by hand instead of calling encodeBindings, so the expected format does
// not follow a change in the encoder. Action names are plain text, which lets a row hold the old
// "hold" entry. For example {"dictate", fn} becomes ["dictate",
// {"key":63,"modifiers":0,"character":"Fn"}].
QByteArray stored(std::initializer_list<std::pair<const char *, Binding>> pairs)
{
    QJsonArray array;
    for (const auto &[raw, binding] : pairs) {
        array.append(QString::fromLatin1(raw));
        // The cast is needed because QJsonValue has no constructor for quint64, and the conversion
        // would be ambiguous.
        array.append(QJsonObject{{QStringLiteral("key"), binding.key},
                                 {QStringLiteral("modifiers"), qint64(binding.modifiers)},
                                 {QStringLiteral("character"), binding.character}});
    }
    return json::encode(QJsonValue(array));
}

struct MigrationCase
{
    const char *name;
    // Absent means the setting is not written at all, which is different from data that cannot be
    // read.
    std::optional<QByteArray> data;
    // Absent leaves the version setting unwritten; such data is migrated as version 0.
    std::optional<qint64> version;
    Binding dictate;
    Binding command;
};

// In version 0 a hold binding replaces a dictation binding of Ctrl+Alt+Space. Up to version 1,
// Ctrl+Shift+Space for dictation turns into Right Ctrl, unless the command holds Fn, because the
// command then becomes Right Ctrl itself and the two would collide. Version 2 data keeps its
// chords. In the malformed rows one bad pair discards the whole array: the unknown "paste" entry
// also costs the valid dictation binding before it, and dictation returns to its default.
const MigrationCase kMigrations[] = {
    {"NothingStoredGivesTheDefaults", std::nullopt, std::nullopt, rightCtrl, ctrlAltC},
    {"VersionZeroHoldBindingBecomesDictation",
     stored({{"dictate", ctrlAltSpace}, {"hold", ctrlAltH}}), 0, ctrlAltH, ctrlAltC},
    {"VersionZeroOwnDictationBindingIsKept", stored({{"dictate", ctrlAltH}}), std::nullopt,
     ctrlAltH, ctrlAltC},
    {"VersionZeroFnCommandMovesDictationToControlShiftSpace",
     stored({{"dictate", ctrlAltSpace}, {"hold", ctrlShiftSpace}, {"command", fn}}), 0,
     ctrlShiftSpace, rightCtrl},
    {"VersionZeroOldDefaultsGiveDictationTheFnRole",
     stored({{"dictate", ctrlAltSpace}, {"hold", ctrlShiftSpace}, {"command", ctrlAltC}}), 0,
     rightCtrl, ctrlAltC},
    {"VersionOneControlShiftSpaceBecomesTheFnRole",
     stored({{"dictate", ctrlShiftSpace}, {"command", ctrlAltC}}), 1, rightCtrl, ctrlAltC},
    {"VersionOneKeepsControlShiftSpaceWhenCommandHasFn",
     stored({{"dictate", ctrlShiftSpace}, {"command", fn}}), 1, ctrlShiftSpace, rightCtrl},
    {"VersionTwoLeavesControlShiftSpaceAlone", stored({{"dictate", ctrlShiftSpace}}), 2,
     ctrlShiftSpace, ctrlAltC},
    {"StoredFnKeyIsReadAsRightCtrl", stored({{"dictate", fn}}), 2, rightCtrl, ctrlAltC},
    {"OddLengthArrayIsIgnored", QByteArray(R"(["dictate"])"), 2, rightCtrl, ctrlAltC},
    {"UnknownActionIsIgnored",
     QByteArray(R"(["dictate",{"key":4,"modifiers":786432,"character":"H"},"paste",)"
                R"({"key":9,"modifiers":786432,"character":"V"}])"),
     2, rightCtrl, ctrlAltC},
    {"KeyOfTheWrongTypeIsIgnored",
     QByteArray(R"(["dictate",{"key":"4","modifiers":786432,"character":"H"}])"), 2, rightCtrl,
     ctrlAltC},
    {"MissingCharacterIsIgnored", QByteArray(R"(["dictate",{"key":4,"modifiers":786432}])"), 2,
     rightCtrl, ctrlAltC},
    {"NotJsonIsIgnored", QByteArray("dictate"), 1, rightCtrl, ctrlAltC},
};

class Migration : public ::testing::TestWithParam<MigrationCase>
{
};

TEST_P(Migration, StoredBindingsReachTodaysForm)
{
    const MigrationCase &row = GetParam();
    auto defaults = std::make_shared<FakeDefaults>();
    if (row.data)
        defaults->setValue(QStringLiteral("mac.shortcuts"), *row.data);
    if (row.version)
        defaults->setValue(QStringLiteral("mac.shortcuts.gestureVersion"), *row.version);
    FakeHotKeys hotKeys;
    FakeKeyMonitor monitor;
    // Constructing the object is the whole act under test; it loads, migrates and writes back
    // without start().
    const Shortcuts shortcuts(defaults, hotKeys, monitor);

    EXPECT_EQ(shortcuts.bindings().at(Action::dictate), row.dictate);
    EXPECT_EQ(shortcuts.bindings().at(Action::command), row.command);
    // Hold is input to the migration only and has no binding afterwards, even in the rows that
    // store one.
    EXPECT_FALSE(shortcuts.bindings().contains(Action::hold));
    // Actions missing from the stored data are filled in with defaults, so the count is the same
    // whether a row stores nothing, one binding or three.
    EXPECT_EQ(shortcuts.bindings().size(), 5u);
    // Written back in today's form: reading it again changes nothing.
    EXPECT_EQ(defaults->integer(QStringLiteral("mac.shortcuts.gestureVersion")), 2);
    // Must be present even for the row that stored nothing, since the defaults are written too.
    // The assertion stops the test before the value is dereferenced.
    const auto written = defaults->data(QStringLiteral("mac.shortcuts"));
    ASSERT_TRUE(written);
    EXPECT_EQ(Shortcuts::decodeBindings(*written), shortcuts.bindings());
    // Loading must not grab keys; that waits for start().
    EXPECT_TRUE(hotKeys.registered().isEmpty());
}

// The last argument makes the row's name the test's suffix, so names must be unique within a table
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shortcuts, Migration, ::testing::ValuesIn(kMigrations),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Shortcuts, StoredFormAlternatesRawValuesAndBindingObjects)
{
    const QByteArray data = Shortcuts::encodeBindings(
        {{Action::dictate, rightCtrl}, {Action::transform, {17, ctrl | alt, QStringLiteral("T")}}});
    const QJsonArray array = json::decode(data)->toArray();
    ASSERT_EQ(array.size(), 4);
    // The fixed indexes rely on dictate being encoded before transform, with each name directly
    // followed by its binding.
    EXPECT_EQ(array[0].toString(), QStringLiteral("dictate"));
    EXPECT_EQ(array[1].toObject(),
              (QJsonObject{{QStringLiteral("key"), 62},
                           {QStringLiteral("modifiers"), 0},
                           {QStringLiteral("character"), QStringLiteral("Right Ctrl")}}));
    EXPECT_EQ(array[2].toString(), QStringLiteral("transform"));
    EXPECT_EQ(array[3].toObject().value(QStringLiteral("modifiers")).toInteger(), 786432);
}

// Bindings as the program has stored them, numbers and all: each reads as the same keys and
// grabs the same hot key, so a user's saved shortcuts survive a change of names.
struct StoredKeysCase
{
    const char *name;
    // The modifiers are spelled as raw numbers, not built from the constants, so that changing a
    // constant's value fails here instead of silently changing what saved data means.
    const char *data;
    quint64 modifiers;
    const char *label;
};

// The first four rows pin one bit each. The last adds them up: 131072 + 262144 + 524288 + 1048576
// = 1966080, and its label shows the fixed order Ctrl, Alt, Shift, Super.
const StoredKeysCase kStoredKeys[] = {
    {"Shift", R"(["transform",{"key":17,"modifiers":131072,"character":"T"}])", shift, "Shift+T"},
    {"Ctrl", R"(["transform",{"key":17,"modifiers":262144,"character":"T"}])", ctrl, "Ctrl+T"},
    {"Alt", R"(["transform",{"key":17,"modifiers":524288,"character":"T"}])", alt, "Alt+T"},
    {"Super", R"(["transform",{"key":17,"modifiers":1048576,"character":"T"}])", super, "Super+T"},
    {"AllFour", R"(["transform",{"key":17,"modifiers":1966080,"character":"T"}])",
     ctrl | alt | shift | super, "Ctrl+Alt+Shift+Super+T"},
};

class StoredKeys : public ::testing::TestWithParam<StoredKeysCase>
{
};

TEST_P(StoredKeys, ReadAsTheSameKeysAndGrabTheSameHotKey)
{
    const StoredKeysCase &row = GetParam();
    auto defaults = std::make_shared<FakeDefaults>();
    defaults->setValue(QStringLiteral("mac.shortcuts"), QByteArray(row.data));
    // Marks the data as already in today's form, so no migration step can alter the binding before
    // it is compared.
    defaults->setValue(QStringLiteral("mac.shortcuts.gestureVersion"), qint64(2));
    FakeHotKeys hotKeys;
    FakeKeyMonitor monitor;
    Shortcuts shortcuts(defaults, hotKeys, monitor);

    EXPECT_EQ(shortcuts.bindings().at(Action::transform),
              (Binding{17, row.modifiers, QStringLiteral("T")}));
    EXPECT_EQ(shortcuts.label(Action::transform), QString::fromLatin1(row.label));
    shortcuts.start();
    EXPECT_TRUE(hotKeys.isRegistered(17, quint32(row.modifiers)));
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, StoredKeys, ::testing::ValuesIn(kStoredKeys),
                         [](const auto &info) { return std::string(info.param.name); });

class ShortcutsFixture : public ::testing::Test
{
protected:
    // Builds the object but does not start it, so a test can first mark combinations as taken or
    // make the monitor unable to listen.
    void SetUp() override
    {
        shortcuts = std::make_unique<Shortcuts>(defaults, hotKeys, monitor);
        shortcuts->onAction = [this](Action action, bool isDown) {
            actions.emplace_back(action, isDown);
        };
        shortcuts->onReset = [this] { ++resets; };
    }

    // Presses and releases the right-hand Ctrl as the desktop's raw events report it.
    void rightCtrlDown(quint64 otherFlags = 0)
    {
        // The ctrl flag is added here because a modifier's own press already shows in its flags;
        // otherFlags stands for modifiers held besides it. The release below passes otherFlags
        // alone, since ctrl is gone by then.
        monitor.sendGlobal(flagsChanged(62, true, otherFlags | ctrl));
    }
    void rightCtrlUp(quint64 otherFlags = 0)
    {
        monitor.sendGlobal(flagsChanged(62, false, otherFlags));
    }

    std::shared_ptr<FakeDefaults> defaults = std::make_shared<FakeDefaults>();
    FakeHotKeys hotKeys;
    FakeKeyMonitor monitor;
    // Declared after the fakes it works on, so it is destroyed before them.
    std::unique_ptr<Shortcuts> shortcuts;
    // Deliveries in order, true for a press and false for a release. Tests compare the whole list,
    // so an extra or repeated delivery fails as well.
    std::vector<std::pair<Action, bool>> actions;
    int resets = 0;
};

TEST_F(ShortcutsFixture, ChordsAreRegisteredAndTheFnRoleIsWatched)
{
    shortcuts->start();
    EXPECT_TRUE(hotKeys.isRegistered(17, Modifier::ctrl | Modifier::alt));
    EXPECT_TRUE(hotKeys.isRegistered(8, Modifier::ctrl | Modifier::alt));
    EXPECT_TRUE(hotKeys.isRegistered(9, Modifier::ctrl | Modifier::alt));
    // Neither the Fn role's key nor Escape (nothing to cancel yet) is grabbed.
    EXPECT_EQ(hotKeys.registered().size(), 3);
    EXPECT_EQ(monitor.globalMonitorCount(), 1);
    EXPECT_EQ(monitor.localMonitorCount(), 1);

    // A second start must not grab the chords again or add another pair of monitors.
    shortcuts->start();
    EXPECT_EQ(hotKeys.registered().size(), 3);
    EXPECT_EQ(monitor.globalMonitorCount(), 1);
    EXPECT_EQ(monitor.localMonitorCount(), 1);

    shortcuts->stop();
    EXPECT_TRUE(hotKeys.registered().isEmpty());
    EXPECT_EQ(monitor.globalMonitorCount() + monitor.localMonitorCount(), 0);
    shortcuts->start();
    EXPECT_EQ(hotKeys.registered().size(), 3);
}

TEST_F(ShortcutsFixture, AutoRepeatDeliversOnePressAndOneRelease)
{
    shortcuts->start();
    const quint32 mods = Modifier::ctrl | Modifier::alt;
    // Three presses and two releases go in and one of each comes out: a press is dropped while the
    // action is already down, and a release is dropped when it is not.
    hotKeys.send(17, mods, true);
    hotKeys.send(17, mods, true);
    hotKeys.send(17, mods, true);
    hotKeys.send(17, mods, false);
    hotKeys.send(17, mods, false);
    EXPECT_EQ(actions, (std::vector<std::pair<Action, bool>>{{Action::transform, true},
                                                             {Action::transform, false}}));
}

TEST_F(ShortcutsFixture, ACombinationHeldElsewhereIsReportedAndTheOthersStillWork)
{
    // Has to come before start(), because that is when the chord is grabbed and the refusal
    // noticed.
    hotKeys.taken.insert({17, Modifier::ctrl | Modifier::alt});
    shortcuts->start();
    EXPECT_EQ(
        shortcuts->problem(),
        QStringLiteral("Ctrl+Alt+T is in use. choose another shortcut for rewrite selected text, "
                       "or use the menu."));
    // The binding is kept although its grab failed; only the problem text tells the user to choose
    // another.
    EXPECT_EQ(shortcuts->bindings().at(Action::transform).key, 17);
    EXPECT_TRUE(hotKeys.isRegistered(8, Modifier::ctrl | Modifier::alt));
    EXPECT_TRUE(hotKeys.isRegistered(9, Modifier::ctrl | Modifier::alt));
}

TEST_F(ShortcutsFixture, EscapeIsGlobalOnlyWhileActive)
{
    shortcuts->start();
    // send returns false when nothing has grabbed the key, so this shows that Escape is left to
    // other programs.
    EXPECT_FALSE(hotKeys.send(53, 0, true));
    shortcuts->setActive(true);
    EXPECT_TRUE(hotKeys.send(53, 0, true));
    EXPECT_EQ(actions, (std::vector<std::pair<Action, bool>>{{Action::cancel, true}}));
    // No release was sent for the press above, so Escape still counts as held when it is given up
    // here.
    shortcuts->setActive(false);
    EXPECT_FALSE(hotKeys.isRegistered(53, 0));
    // The press was forgotten with the key: pressing again after re-arming delivers again.
    shortcuts->setActive(true);
    EXPECT_TRUE(hotKeys.send(53, 0, true));
    EXPECT_EQ(actions.size(), 2u);
}

TEST_F(ShortcutsFixture, RightCtrlHoldDeliversDictationPressAndRelease)
{
    shortcuts->start();
    rightCtrlDown();
    rightCtrlDown();
    rightCtrlUp();
    EXPECT_EQ(actions, (std::vector<std::pair<Action, bool>>{{Action::dictate, true},
                                                             {Action::dictate, false}}));
}

TEST_F(ShortcutsFixture, TypingWhileHoldingTheFnRoleWithdrawsTheDictationPress)
{
    shortcuts->start();
    rightCtrlDown();
    // Counted after the press, so the check below measures only the reset that typing causes.
    const int resetsBefore = resets;
    // A key typed while Right Ctrl is down means the user is using it as an ordinary modifier. The
    // dictation already begun is taken back through onReset, not ended with a release.
    monitor.sendGlobal(keyDown(0, ctrl, "a"));
    EXPECT_EQ(resets, resetsBefore + 1);
    EXPECT_FALSE(shortcuts->pressed().contains(Action::dictate));
    rightCtrlUp();
    // The release of a withdrawn press is not delivered.
    EXPECT_EQ(actions, (std::vector<std::pair<Action, bool>>{{Action::dictate, true}}));
}

TEST_F(ShortcutsFixture, FnRoleWithAnotherModifierStartsNothing)
{
    shortcuts->start();
    // Shift goes down first, so the Right Ctrl press arrives with shift | ctrl and is not a lone
    // modifier.
    monitor.sendGlobal(flagsChanged(56, true, shift));
    rightCtrlDown(shift);
    rightCtrlUp(shift);
    EXPECT_TRUE(actions.empty());
}

TEST_F(ShortcutsFixture, LentKeysReachTheQuickPanelOnlyWhileStarted)
{
    std::vector<quint16> claimed;
    shortcuts->onClaimedKey = [&](quint16 key) { claimed.push_back(key); };
    // Claiming before start() grabs nothing, which the next line checks; the keys are claimed
    // again once it is running.
    shortcuts->claim({18, 19});
    EXPECT_FALSE(hotKeys.isRegistered(18, 0));
    shortcuts->start();
    // With 19 taken elsewhere, the claim must still get 18: one refused key does not undo the
    // others.
    hotKeys.taken.insert({19, 0});
    shortcuts->claim({18, 19});
    EXPECT_TRUE(hotKeys.send(18, 0, true));
    EXPECT_TRUE(hotKeys.send(18, 0, false));
    // Two events for key 18 give one entry, because only the press is reported. The braces make a
    // list holding the value 18, not 18 zeros.
    EXPECT_EQ(claimed, std::vector<quint16>{18});
    shortcuts->releaseClaimed();
    EXPECT_FALSE(hotKeys.isRegistered(18, 0));
    EXPECT_TRUE(actions.empty());
}

struct RecordingCase
{
    const char *name;
    Action action;
    // Sent in order through the local monitor. A lone modifier needs both its press and its
    // release, as the press alone may be the start of a chord.
    std::vector<KeyEvent> events;
    // The refusal; absent when the shortcut is taken.
    std::optional<const char *> problem;
    // Compared only when the shortcut is taken; refused rows leave it empty.
    Binding binding;
};

const char *const includeModifier = "include Ctrl, Alt or Super. press Escape to stop recording.";
const char *const copyPaste = "that one belongs to copy, paste and friends. pick another.";

// The refusals depend on the exact set of modifiers: Ctrl+C and Ctrl+Shift+C are refused, yet
// Ctrl+Alt chords and Ctrl+Shift+D are accepted. Ctrl+Alt+V is refused for rewriting only because
// it is the default of insertLast. In the last row Ctrl and Alt go down without a release before
// D, so the result is key 2 with ctrl | alt and not a lone Right Ctrl.
const RecordingCase kRecordings[] = {
    {"HoldIsNotConfigurable",
     Action::hold,
     {keyDown(4, ctrl | alt, "h")},
     "hold and hands-free use the dictation shortcut.",
     {}},
    {"BareKeyIsRefused", Action::transform, {keyDown(17, 0, "t")}, includeModifier, {}},
    {"ShiftAloneIsRefused", Action::transform, {keyDown(17, shift, "t")}, includeModifier, {}},
    {"SuperCIsRefused", Action::transform, {keyDown(8, super, "c")}, copyPaste, {}},
    {"SuperSpaceIsRefused", Action::insertLast, {keyDown(49, super, " ")}, copyPaste, {}},
    // Linux copies and pastes with Ctrl.
    {"CtrlVIsRefused", Action::insertLast, {keyDown(9, ctrl, "v")}, copyPaste, {}},
    {"CtrlCIsRefused", Action::transform, {keyDown(8, ctrl, "c")}, copyPaste, {}},
    {"CtrlZIsRefused", Action::command, {keyDown(6, ctrl, "z")}, copyPaste, {}},
    // Terminals copy and paste with Ctrl+Shift, and Ctrl+Insert copies.
    {"CtrlShiftCIsRefused", Action::transform, {keyDown(8, ctrl | shift, "c")}, copyPaste, {}},
    {"CtrlShiftVIsRefused", Action::insertLast, {keyDown(9, ctrl | shift, "v")}, copyPaste, {}},
    {"CtrlInsertIsRefused", Action::transform, {keyDown(114, ctrl, "", "Ins")}, copyPaste, {}},
    {"CtrlShiftDIsTaken",
     Action::transform,
     {keyDown(2, ctrl | shift, "d")},
     std::nullopt,
     {2, ctrl | shift, QStringLiteral("D")}},
    {"FnRoleForRewriteIsRefusedByTheKeysName",
     Action::transform,
     {flagsChanged(62, true, ctrl), flagsChanged(62, false, 0)},
     "Right Ctrl works for dictation or a voice command.",
     {}},
    {"RightAltForRewriteIsRefusedByItsName",
     Action::transform,
     {flagsChanged(61, true, alt), flagsChanged(61, false, 0)},
     "Right Alt works for dictation or a voice command.",
     {}},
    {"ChordOfAnotherActionIsRefused",
     Action::transform,
     {keyDown(9, ctrl | alt, "v")},
     "another talmora shortcut already uses that.",
     {}},
    {"SuperShiftCIsRefused", Action::transform, {keyDown(8, super | shift, "c")}, copyPaste, {}},
    {"SpaceIsNamed",
     Action::insertLast,
     {keyDown(49, ctrl | shift, " ", "Space")},
     std::nullopt,
     ctrlShiftSpace},
    {"KeyThatTypesNothingIsShownByItsName",
     Action::insertLast,
     {keyDown(122, ctrl | alt, "", "F1")},
     std::nullopt,
     {122, ctrl | alt, QStringLiteral("F1")}},
    {"UnknownKeyIsRefused",
     Action::insertLast,
     {keyDown(KeyEvent::unknownKey, ctrl | alt, "", "")},
     "that key can't be used in a shortcut here. pick another.",
     {}},
    {"RightAltTapTakesTheFnRoleForCommands",
     Action::command,
     {flagsChanged(61, true, alt), flagsChanged(61, false, 0)},
     std::nullopt,
     {61, 0, QStringLiteral("Right Alt")}},
    {"RightCtrlStartingAChordIsRecordedAsTheChord",
     Action::transform,
     {flagsChanged(62, true, ctrl), flagsChanged(58, true, ctrl | alt),
      keyDown(2, ctrl | alt, "d")},
     std::nullopt,
     {2, ctrl | alt, QStringLiteral("D")}},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Recording : public ShortcutsFixture, public ::testing::WithParamInterface<RecordingCase>
{
};

TEST_P(Recording, RefusesWithItsMessageOrTakesTheShortcut)
{
    const RecordingCase &row = GetParam();
    shortcuts->start();
    const Shortcuts::Bindings before = shortcuts->bindings();
    shortcuts->setRecording(row.action);
    for (const KeyEvent &event : row.events)
        EXPECT_TRUE(monitor.sendLocal(event)) << "the recording consumes every event";

    if (row.problem) {
        EXPECT_EQ(shortcuts->problem(), QString::fromUtf8(*row.problem));
        // A refusal leaves the recording open, so the user can try another shortcut at once, and
        // the old bindings stay in force.
        EXPECT_EQ(shortcuts->recording(), row.action);
        EXPECT_EQ(shortcuts->bindings(), before);
        return;
    }
    EXPECT_EQ(shortcuts->problem(), std::nullopt);
    EXPECT_EQ(shortcuts->recording(), std::nullopt);
    EXPECT_EQ(shortcuts->bindings().at(row.action), row.binding);
    // Read back from the settings, since a taken shortcut has to be saved as well as used.
    const auto stored = Shortcuts::decodeBindings(*defaults->data(QStringLiteral("mac.shortcuts")));
    EXPECT_EQ(stored->at(row.action), row.binding);
    const bool grabbed =
        std::ranges::any_of(hotKeys.registered(), [&](const FakeHotKeys::Registration &r) {
            return r.key == row.binding.key;
        });
    // A chord must be grabbed as a hot key and a lone modifier must not be: after recording, key 2
    // for Ctrl+Alt+D is registered, while key 61 for Right Alt is only watched.
    EXPECT_EQ(grabbed, !Shortcuts::usesFnRole(row.binding));
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, Recording, ::testing::ValuesIn(kRecordings),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShortcutsFixture, FnRoleNeedsTheDesktopKeysToBeWatchable)
{
    // Makes the fake report that key events cannot be watched. A lone modifier can only be noticed
    // by watching, so the recording must refuse it and keep the old chord.
    monitor.listening = false;
    shortcuts->start();
    shortcuts->setRecording(Action::command);
    monitor.sendLocal(flagsChanged(61, true, alt));
    monitor.sendLocal(flagsChanged(61, false, 0));
    EXPECT_EQ(shortcuts->problem(),
              QStringLiteral("Right Alt needs key events, which a Wayland session without X takes "
                             "away: try again in an X session. if your desktop's dictation also "
                             "starts, turn off its Right Alt shortcut."));
    // Once at the first start, once for the recording.
    EXPECT_EQ(monitor.accessRequests, 2);
    EXPECT_EQ(shortcuts->bindings().at(Action::command), ctrlAltC);
}

TEST_F(ShortcutsFixture, EscapeStopsRecordingAndNothingChanges)
{
    shortcuts->start();
    const Shortcuts::Bindings before = shortcuts->bindings();
    shortcuts->setRecording(Action::transform);
    // Escape is consumed like other keys during a recording, but it ends the recording without
    // being judged as a shortcut, so no problem arises from its lack of modifiers.
    EXPECT_TRUE(monitor.sendLocal(keyDown(53)));
    EXPECT_EQ(shortcuts->recording(), std::nullopt);
    EXPECT_EQ(shortcuts->bindings(), before);
}

TEST_F(ShortcutsFixture, NothingIsDeliveredWhileRecording)
{
    shortcuts->start();
    shortcuts->setRecording(Action::insertLast);
    // The chord is still sent and Right Ctrl still pressed, on both input paths, yet neither may
    // trigger an action while the user is choosing keys.
    hotKeys.send(17, Modifier::ctrl | Modifier::alt, true);
    rightCtrlDown();
    EXPECT_TRUE(actions.empty());
    // Outside a recording the local monitor passes events on.
    shortcuts->setRecording(std::nullopt);
    EXPECT_FALSE(monitor.sendLocal(keyDown(0, 0, "a")));
}

TEST_F(ShortcutsFixture, RecordingFnRoleForCommandMovesItFromHotKeyToWatchedKey)
{
    shortcuts->start();
    shortcuts->setRecording(Action::dictate);
    // Dictation has to leave Right Ctrl first; a key already used by another action would be
    // refused for the command.
    monitor.sendLocal(keyDown(2, ctrl | alt, "d"));
    shortcuts->setRecording(Action::command);
    monitor.sendLocal(flagsChanged(62, true, ctrl));
    monitor.sendLocal(flagsChanged(62, false, 0));
    EXPECT_EQ(shortcuts->bindings().at(Action::command), rightCtrl);
    // The command's former chord, Ctrl+Alt+C, must be let go, or it would stay grabbed with no
    // action behind it.
    EXPECT_FALSE(hotKeys.isRegistered(8, Modifier::ctrl | Modifier::alt));
    rightCtrlDown();
    rightCtrlUp();
    EXPECT_EQ(actions, (std::vector<std::pair<Action, bool>>{{Action::command, true},
                                                             {Action::command, false}}));
}

TEST_F(ShortcutsFixture, FirstStartAsksOnceForKeyWatchingWhenTheFnRoleIsBound)
{
    monitor.listening = false;
    shortcuts->start();
    // Stopping and starting again shows that the request is not repeated on each start; the stored
    // flag checked below records that it was made.
    shortcuts->stop();
    shortcuts->start();
    EXPECT_EQ(monitor.accessRequests, 1);
    EXPECT_EQ(defaults->boolean(QStringLiteral("mac.shortcuts.requestedInputMonitoring")), true);
}

struct CapsCase
{
    const char *name;
    Binding binding;
    const char *label;
    // The caps and the spoken text write "space" in lower case, while the label keeps "Space" as
    // stored. The spoken text also says "control" in full, but a lone key such as Right Ctrl is
    // spoken by its name unchanged.
    QStringList caps;
    const char *spoken;
};

// The third row combines its modifiers in reverse, and the output still runs Ctrl, Alt, Shift,
// Super: the order comes from the formatting, not from the binding.
const CapsCase kCaps[] = {
    {"CtrlAltT",
     {17, ctrl | alt, QStringLiteral("T")},
     "Ctrl+Alt+T",
     {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("T")},
     "control alt T"},
    {"CtrlShiftSpace",
     ctrlShiftSpace,
     "Ctrl+Shift+Space",
     {QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("space")},
     "control shift space"},
    {"AllFourInOrder",
     {0, super | shift | alt | ctrl, QStringLiteral("A")},
     "Ctrl+Alt+Shift+Super+A",
     {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"),
      QStringLiteral("Super"), QStringLiteral("A")},
     "control alt shift super A"},
    {"FnRoleKey", rightCtrl, "Right Ctrl", {QStringLiteral("Right Ctrl")}, "Right Ctrl"},
};

class Caps : public ShortcutsFixture, public ::testing::WithParamInterface<CapsCase>
{
};

TEST_P(Caps, LabelCapsAndSpokenCapsOfABinding)
{
    const CapsCase &row = GetParam();
    // Changes a copy and hands back the full set, so the other actions keep their bindings. No
    // start() is needed, as the texts depend on the bindings alone.
    Shortcuts::Bindings bindings = shortcuts->bindings();
    bindings[Action::transform] = row.binding;
    shortcuts->setBindings(bindings);
    EXPECT_EQ(shortcuts->label(Action::transform), QString::fromUtf8(row.label));
    EXPECT_EQ(shortcuts->keyCaps(Action::transform), row.caps);
    EXPECT_EQ(shortcuts->spokenKeyCaps(Action::transform), QString::fromUtf8(row.spoken));
    // An action without a binding gives empty text and no caps, so callers may ask for hold
    // without checking first.
    EXPECT_EQ(shortcuts->label(Action::hold), QString());
    EXPECT_TRUE(shortcuts->keyCaps(Action::hold).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, Caps, ::testing::ValuesIn(kCaps),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace talmora
