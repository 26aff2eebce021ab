// The shortcuts and the sound cues on the session's desktop: key grabs and raw key events on
// its X server, cues on its audio server. Keys are sent with XTest, as a keyboard would.
#include "Desktop/Feedback.h"
#include "Desktop/Shortcuts.h"

#include "fake/FakeDefaults.h"
#include "linux/AudioSinkSounds.h"
#include "linux/X11Display.h"
#include "linux/X11HotKeys.h"
#include "linux/XInputKeyMonitor.h"
#include "linux/XTestKeyEvents.h"
#include "support/DesktopSession.h"
#include "support/LogCapture.h"
#include "support/TargetWindow.h"

#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

using Action = Shortcuts::Action;

// A keyboard of the test's own, on the session's display.
class TestKeyboard
{
public:
    TestKeyboard() : m_display(XOpenDisplay(nullptr)) {}

    bool isOpen() const { return m_display != nullptr; }

    void key(KeySym keysym, bool isDown)
    {
        XTestFakeKeyEvent(m_display.get(), XKeysymToKeycode(m_display.get(), keysym), isDown,
                          CurrentTime);
        XFlush(m_display.get());
    }

    void click(unsigned int button)
    {
        XTestFakeButtonEvent(m_display.get(), button, True, CurrentTime);
        XTestFakeButtonEvent(m_display.get(), button, False, CurrentTime);
        XFlush(m_display.get());
    }

    void tap(std::initializer_list<KeySym> chord)
    {
        for (const KeySym keysym : chord)
            key(keysym, true);
        for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
            key(*it, false);
    }

    // Sets the locked modifiers (Caps Lock is Lock, Num Lock is Mod2) and waits until the
    // server reports them.
    bool setLocks(unsigned int locks)
    {
        constexpr unsigned int affected = LockMask | Mod2Mask;
        XkbLockModifiers(m_display.get(), XkbUseCoreKbd, affected, locks);
        XSync(m_display.get(), False);
        XkbStateRec state{};
        XkbGetState(m_display.get(), XkbUseCoreKbd, &state);
        return (state.locked_mods & affected) == locks;
    }

private:
    struct Close
    {
        void operator()(Display *display) const { XCloseDisplay(display); }
    };
    std::unique_ptr<Display, Close> m_display;
};

class ShortcutsOnTheDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
        ASSERT_TRUE(keyboard.isOpen());
        hotKeys = std::make_unique<X11HotKeys>();
        monitor = std::make_unique<XInputKeyMonitor>();
        ASSERT_TRUE(monitor->canListen());
        shortcuts =
            std::make_unique<Shortcuts>(std::make_shared<FakeDefaults>(), *hotKeys, *monitor);
        shortcuts->onAction = [this](Action action, bool isDown) {
            actions.emplace_back(action, isDown);
        };
        shortcuts->onReset = [this] { ++resets; };
        shortcuts->start();
        ASSERT_EQ(shortcuts->problem(), std::nullopt);
    }

    void TearDown() override
    {
        if (keyboard.isOpen())
            keyboard.setLocks(0);
    }

    std::unique_ptr<test::TargetWindow> startTarget(const QString &text)
    {
        auto target =
            test::TargetWindow::start(test::TargetWindow::Toolkit::Qt, u"shortcut target"_s, text);
        if (!target) {
            ADD_FAILURE() << target.error().toStdString();
            return nullptr;
        }
        return std::move(*target);
    }

    bool waitForActions(size_t count)
    {
        return QTest::qWaitFor([&] { return actions.size() >= count; }, 5000);
    }

    TestKeyboard keyboard;
    std::unique_ptr<X11HotKeys> hotKeys;
    std::unique_ptr<XInputKeyMonitor> monitor;
    std::unique_ptr<Shortcuts> shortcuts;
    std::vector<std::pair<Action, bool>> actions;
    int resets = 0;
};

struct LockCase
{
    const char *name;
    unsigned int locks;
};

constexpr LockCase kLocks[] = {
    {"NoLock", 0},
    {"NumLockOn", Mod2Mask},
    {"CapsLockOn", LockMask},
    {"BothLocksOn", LockMask | Mod2Mask},
};

class HotKeyWithLocks : public ShortcutsOnTheDesktop, public ::testing::WithParamInterface<LockCase>
{
};

TEST_P(HotKeyWithLocks, ChordReachesItsActionWhileAnotherWindowHasFocus)
{
    const std::unique_ptr<test::TargetWindow> target = startTarget(u"before"_s);
    ASSERT_TRUE(target);
    ASSERT_TRUE(keyboard.setLocks(GetParam().locks));

    keyboard.tap({XK_Control_L, XK_Alt_L, XK_t});
    ASSERT_TRUE(waitForActions(2));
    EXPECT_EQ(actions, (std::vector<std::pair<Action, bool>>{{Action::transform, true},
                                                             {Action::transform, false}}));
    // The grab took the key: the focused field never saw it.
    EXPECT_TRUE(target->hasFocus());
    keyboard.tap({XK_x});
    ASSERT_TRUE(target->waitForText(GetParam().locks & LockMask ? u"beforeX"_s : u"beforex"_s));
}

INSTANTIATE_TEST_SUITE_P(ShortcutsOnTheDesktop, HotKeyWithLocks, ::testing::ValuesIn(kLocks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShortcutsOnTheDesktop, CombinationHeldByAnotherProgramIsReportedInUse)
{
    X11HotKeys otherProgram;
    shortcuts->stop();
    ASSERT_TRUE(otherProgram.registerHotKey(17, Modifier::ctrl | Modifier::alt, {1, 1}));
    shortcuts->start();
    EXPECT_EQ(shortcuts->problem(), u"Ctrl+Alt+T is in use. choose another shortcut for rewrite "
                                    u"selected text, or use the menu."_s);
    // The other chords still work.
    keyboard.tap({XK_Control_L, XK_Alt_L, XK_v});
    ASSERT_TRUE(waitForActions(2));
    EXPECT_EQ(actions.front(), std::pair(Action::insertLast, true));
}

// A button press while Right Ctrl is held (Ctrl+click) reaches a button monitor, with Ctrl among
// its modifiers; the wheel's steps are buttons too.
TEST_F(ShortcutsOnTheDesktop, AButtonPressReachesAButtonMonitorWithTheHeldModifiers)
{
    std::vector<KeyEvent> buttons;
    const KeyMonitor::Token token = *monitor->addGlobalMonitor(
        KeyMonitor::buttonDown, [&](const KeyEvent &event) { buttons.push_back(event); });
    const auto removed = qScopeGuard([&] { monitor->removeMonitor(token); });
    keyboard.key(XK_Control_R, true);
    keyboard.click(1);
    keyboard.key(XK_Control_R, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !buttons.empty(); }, 5000));
    EXPECT_EQ(buttons.front().type, KeyEvent::Type::buttonDown);
    EXPECT_EQ(buttons.front().modifierFlags, quint64(Modifier::ctrl));
}

struct ModifierKeyCase
{
    const char *name;
    KeySym keysym;
    Modifier::Flag flag;
};

constexpr ModifierKeyCase kModifierKeys[] = {
    {"Shift", XK_Shift_L, Modifier::shift},
    {"Ctrl", XK_Control_L, Modifier::ctrl},
    {"Alt", XK_Alt_L, Modifier::alt},
    {"Super", XK_Super_L, Modifier::super},
};

class ModifierKey : public ShortcutsOnTheDesktop,
                    public ::testing::WithParamInterface<ModifierKeyCase>
{
};

// A Linux modifier key, held, holds the flag named after it in each seam: among the keys held
// down, in the key monitor's events, and in a hot key's grab.
TEST_P(ModifierKey, HeldKeyHoldsTheFlagNamedAfterItInEverySeam)
{
    const ModifierKeyCase &row = GetParam();
    std::vector<KeyEvent> buttons;
    const KeyMonitor::Token token = *monitor->addGlobalMonitor(
        KeyMonitor::buttonDown, [&](const KeyEvent &event) { buttons.push_back(event); });
    const auto removed = qScopeGuard([&] { monitor->removeMonitor(token); });
    const HotKeys::Id probe{1, 17};
    std::vector<bool> presses;
    QObject::connect(hotKeys.get(), &HotKeys::hotKeyEvent, hotKeys.get(),
                     [&](HotKeys::Id id, bool pressed) {
                         if (id == probe)
                             presses.push_back(pressed);
                     });
    const auto ref = hotKeys->registerHotKey(17, row.flag, probe);
    ASSERT_TRUE(ref);
    const auto unregistered = qScopeGuard([&] { hotKeys->unregisterHotKey(*ref); });
    XTestKeyEvents keyEvents;

    keyboard.key(row.keysym, true);
    const auto released = qScopeGuard([&] { keyboard.key(row.keysym, false); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyEvents.modifierFlags() == row.flag; }, 5000));
    keyboard.click(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !buttons.empty(); }, 5000));
    EXPECT_EQ(buttons.front().modifierFlags, quint64(row.flag));
    keyboard.tap({XK_t});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses.size() >= 2; }, 5000));
    EXPECT_EQ(presses, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(ShortcutsOnTheDesktop, ModifierKey, ::testing::ValuesIn(kModifierKeys),
                         [](const auto &info) { return std::string(info.param.name); });

// Holding "insert again" keeps the keyboard grabbed for this process; the secure-input check
// made while it is held must not read that grab as another program's.
TEST_F(ShortcutsOnTheDesktop, OurOwnHeldShortcutIsNotSecureInputButAnotherProgramsGrabIs)
{
    XTestKeyEvents keyEvents;
    EXPECT_FALSE(keyEvents.secureInput().enabled);
    const std::initializer_list<KeySym> chord{XK_Control_L, XK_Alt_L, XK_v};
    const auto letGo = [&] {
        for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
            keyboard.key(*it, false);
    };
    auto held = qScopeGuard(letGo);
    for (const KeySym keysym : chord)
        keyboard.key(keysym, true);
    ASSERT_TRUE(waitForActions(1));
    EXPECT_EQ(actions.front(), std::pair(Action::insertLast, true));
    EXPECT_FALSE(keyEvents.secureInput().enabled);
    held.dismiss();
    letGo();
    ASSERT_TRUE(waitForActions(2));

    const X11Display otherProgram;
    ASSERT_EQ(XGrabKeyboard(otherProgram.get(), DefaultRootWindow(otherProgram.get()), False,
                            GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(otherProgram.get(), False);
    const KeyEvents::SecureInput grabbed = keyEvents.secureInput();
    EXPECT_TRUE(grabbed.enabled);
    EXPECT_EQ(grabbed.ownerProcessIdentifier, std::nullopt);
    XUngrabKeyboard(otherProgram.get(), CurrentTime);
    XSync(otherProgram.get(), False);
}

TEST_F(ShortcutsOnTheDesktop, RightCtrlHoldIsSeenWhileTheFocusedFieldStillGetsTheKey)
{
    const std::unique_ptr<test::TargetWindow> target = startTarget(u"hello world"_s);
    ASSERT_TRUE(target);

    keyboard.key(XK_Control_R, true);
    ASSERT_TRUE(waitForActions(1));
    EXPECT_EQ(actions.front(), std::pair(Action::dictate, true));
    keyboard.key(XK_Control_R, false);
    ASSERT_TRUE(waitForActions(2));
    EXPECT_EQ(actions.back(), std::pair(Action::dictate, false));

    // Held again, Right Ctrl turns BackSpace into "delete the word" in the field, so the field
    // had it too; typing while holding withdraws the dictation press.
    const int resetsBefore = resets;
    keyboard.key(XK_Control_R, true);
    ASSERT_TRUE(waitForActions(3));
    keyboard.tap({XK_BackSpace});
    EXPECT_TRUE(target->waitForText(u"hello "_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return resets > resetsBefore; }, 5000));
    keyboard.key(XK_Control_R, false);
    QTest::qWait(100);
    EXPECT_EQ(actions.size(), 3u);
}

TEST(SoundCuesOnTheDesktop, EachCuePlaysToTheEndOnTheAudioServer)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
    // Qt's sink drains a stream that ran dry and calls back when the drain is done, also into
    // a sink deleted meanwhile: a cue played to its end is stopped before its stream runs dry.
    const test::LogCapture log(u"qt.multimedia.pulseaudio.output.debug=true"_s);
    AudioSinkSounds sounds;
    for (const FeedbackCue cue : allFeedbackCues) {
        const std::unique_ptr<Sounds::Sound> sound = sounds.make(Feedback::wavData(cue));
        ASSERT_TRUE(sound) << "cue " << int(cue);
        sound->play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return sound->isPlaying(); }, 5000)) << int(cue);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sound->isPlaying(); }, 5000)) << int(cue);
    }
    EXPECT_EQ(log.texts("com.kelvanor.talmora.sounds"_L1).join(u'\n').toStdString(), "");
    EXPECT_EQ(log.texts("qt.multimedia.pulseaudio.output"_L1).filter(u"Draining"_s).size(), 0);
}

} // namespace
} // namespace talmora
