// Recording a shortcut in the application's own window on the session's desktop: the keys
// reach the recording, not the window. Keys are sent with XTest, as a keyboard would.
#include "Desktop/Shortcuts.h"

#include "fake/FakeDefaults.h"
#include "linux/X11HotKeys.h"
#include "linux/XInputKeyMonitor.h"
#include "support/DesktopSession.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

using Action = Shortcuts::Action;

class RecordingOnTheDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
        m_display.reset(XOpenDisplay(nullptr));
        ASSERT_TRUE(m_display);
        hotKeys = std::make_unique<X11HotKeys>();
        monitor = std::make_unique<XInputKeyMonitor>();
        shortcuts =
            std::make_unique<Shortcuts>(std::make_shared<FakeDefaults>(), *hotKeys, *monitor);
        shortcuts->start();
        field = std::make_unique<QLineEdit>();
        field->setWindowTitle(u"shortcuts page"_s);
        field->show();
        field->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field.get(), 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
    }

    void tap(std::initializer_list<KeySym> chord)
    {
        Display *display = m_display.get();
        for (const KeySym keysym : chord)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
        for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
        XFlush(display);
    }

    // Presses the keys in order, holds them 150 ms and releases them in reverse, as a person
    // does.
    void press(std::initializer_list<KeySym> chord)
    {
        Display *display = m_display.get();
        for (const KeySym keysym : chord)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
        XFlush(display);
        QTest::qWait(150);
        for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
            XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
        XFlush(display);
    }

    struct Close
    {
        void operator()(Display *display) const { XCloseDisplay(display); }
    };
    std::unique_ptr<Display, Close> m_display;
    std::unique_ptr<X11HotKeys> hotKeys;
    std::unique_ptr<XInputKeyMonitor> monitor;
    std::unique_ptr<Shortcuts> shortcuts;
    std::unique_ptr<QLineEdit> field;
};

TEST_F(RecordingOnTheDesktop, ChordTypedInTheOwnWindowBecomesTheBinding)
{
    shortcuts->setRecording(Action::transform);
    tap({XK_Control_L, XK_Shift_L, XK_k});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts->recording(); }, 5000));
    EXPECT_EQ(shortcuts->bindings().at(Action::transform),
              (Shortcuts::Binding{40, Modifier::ctrl | Modifier::shift, u"K"_s}));
    EXPECT_EQ(shortcuts->problem(), std::nullopt);
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(RecordingOnTheDesktop, RightAltAloneTakesTheFnRoleAndBareKeysAreRefused)
{
    shortcuts->setRecording(Action::command);
    tap({XK_k});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shortcuts->problem().has_value(); }, 5000));
    EXPECT_EQ(shortcuts->problem(),
              u"include Ctrl, Alt or Super. press Escape to stop recording."_s);
    tap({XK_Alt_R});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts->recording(); }, 5000));
    EXPECT_EQ(shortcuts->bindings().at(Action::command),
              (Shortcuts::Binding{61, 0, u"Right Alt"_s}));
    EXPECT_TRUE(field->text().isEmpty());

    // Outside a recording the window gets its keys again.
    tap({XK_k});
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == u"k"_s; }, 5000));
}

TEST_F(RecordingOnTheDesktop, EscapeStopsTheRecording)
{
    const Shortcuts::Bindings before = shortcuts->bindings();
    shortcuts->setRecording(Action::insertLast);
    tap({XK_Escape});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts->recording(); }, 5000));
    EXPECT_EQ(shortcuts->bindings(), before);
}

struct NamedKeyCase
{
    const char *name;
    KeySym keysym;
    // The key's number and name as the binding stores them.
    quint16 key;
    const char16_t *shown;
    // Pressed with Num Lock on: a keypad key's first level is still its Num Lock off keysym.
    bool numLock = false;
};

const NamedKeyCase namedKeys[] = {
    {"F1", XK_F1, 122, u"F1"},
    {"Return", XK_Return, 36, u"Return"},
    {"Insert", XK_Insert, 114, u"Ins"},
    {"KeypadEnter", XK_KP_Enter, 76, u"Num+Enter"},
    {"ForwardDelete", XK_Delete, 117, u"Del"},
    {"KeypadOne", XK_KP_1, 83, u"Num+1"},
    {"KeypadSevenUnderNumLock", XK_KP_7, 89, u"Num+7", true},
    {"KeypadZero", XK_KP_0, 82, u"Num+0"},
    {"KeypadDecimalUnderNumLock", XK_KP_Decimal, 65, u"Num+.", true},
};

// Num Lock locked on for the life of the object, as the user's keyboard light shows it.
class NumLockOn
{
public:
    explicit NumLockOn(Display *display)
        : m_display(display), m_mask(XkbKeysymToModifiers(display, XK_Num_Lock))
    {
        XkbLockModifiers(m_display, XkbUseCoreKbd, m_mask, m_mask);
        XSync(m_display, False);
    }
    ~NumLockOn()
    {
        XkbLockModifiers(m_display, XkbUseCoreKbd, m_mask, 0);
        XSync(m_display, False);
    }
    NumLockOn(const NumLockOn &) = delete;
    NumLockOn &operator=(const NumLockOn &) = delete;

private:
    Display *m_display;
    unsigned int m_mask;
};

class NamedKeyRecording : public RecordingOnTheDesktop,
                          public ::testing::WithParamInterface<NamedKeyCase>
{
};

// A key that types nothing, or a keypad digit, is recorded by the name the desktop gives it and
// grabbed: the new shortcut then reaches its action. (Ctrl+Alt+F1 is the server's own, to change
// VT.)
TEST_P(NamedKeyRecording, IsShownByItsNameAndWorks)
{
    const NamedKeyCase &row = GetParam();
    std::optional<NumLockOn> numLock;
    if (row.numLock)
        numLock.emplace(m_display.get());
    std::vector<std::pair<Action, bool>> actions;
    shortcuts->onAction = [&](Action action, bool isDown) { actions.emplace_back(action, isDown); };
    shortcuts->setRecording(Action::insertLast);
    press({XK_Control_L, XK_Shift_L, row.keysym});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts->recording(); }, 5000))
        << shortcuts->problem().value_or(QString()).toStdString();
    const Shortcuts::Binding binding{row.key, Modifier::ctrl | Modifier::shift,
                                     QString::fromUtf16(row.shown)};
    EXPECT_EQ(shortcuts->bindings().at(Action::insertLast), binding);
    EXPECT_EQ(shortcuts->label(Action::insertLast),
              u"Ctrl+Shift+"_s + QString::fromUtf16(row.shown));
    EXPECT_EQ(shortcuts->problem(), std::nullopt);

    press({XK_Control_L, XK_Shift_L, row.keysym});
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.size() >= 2; }, 5000));
    EXPECT_EQ(actions.front(), std::pair(Action::insertLast, true));
    EXPECT_TRUE(field->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(RecordingOnTheDesktop, NamedKeyRecording, ::testing::ValuesIn(namedKeys),
                         [](const auto &info) { return std::string(info.param.name); });

// A key the bindings have no number for (Pause here) could be stored but never grabbed: the
// recording refuses it, and the working shortcut stays and still works.
TEST_F(RecordingOnTheDesktop, AKeyWithoutANumberIsRefusedAndTheOldShortcutStays)
{
    std::vector<std::pair<Action, bool>> actions;
    shortcuts->onAction = [&](Action action, bool isDown) { actions.emplace_back(action, isDown); };
    const Shortcuts::Binding before = shortcuts->bindings().at(Action::insertLast);
    shortcuts->setRecording(Action::insertLast);
    press({XK_Control_L, XK_Alt_L, XK_Pause});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shortcuts->problem().has_value(); }, 5000));
    EXPECT_EQ(shortcuts->problem(), u"that key can't be used in a shortcut here. pick another."_s);
    EXPECT_EQ(shortcuts->recording(), Action::insertLast);
    EXPECT_EQ(shortcuts->bindings().at(Action::insertLast), before);

    press({XK_Escape});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts->recording(); }, 5000));
    press({XK_Control_L, XK_Alt_L, XK_v});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions.empty(); }, 5000));
    EXPECT_EQ(actions.front(), std::pair(Action::insertLast, true));
}

// The desktop's keyboard layouts for the life of the object, set as the user's settings set them;
// the ones before come back after.
class KeyboardLayouts
{
public:
    explicit KeyboardLayouts(const QString &layouts) : m_before(query())
    {
        m_set = !m_before.isEmpty() && run({u"-layout"_s, layouts});
    }
    ~KeyboardLayouts()
    {
        if (m_set)
            run({u"-layout"_s, m_before});
    }
    KeyboardLayouts(const KeyboardLayouts &) = delete;
    KeyboardLayouts &operator=(const KeyboardLayouts &) = delete;

    bool isSet() const { return m_set; }

private:
    static bool run(const QStringList &arguments)
    {
        QProcess setter;
        setter.start(u"setxkbmap"_s, arguments);
        const bool set = setter.waitForFinished(10000) &&
                         setter.exitStatus() == QProcess::NormalExit && setter.exitCode() == 0;
        // The window manager takes the new keymap from the server's notice, and grabs its keys
        // again: a key pressed before it has may be lost.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return set;
    }
    static QString query()
    {
        QProcess setter;
        setter.start(u"setxkbmap"_s, {u"-query"_s});
        if (!setter.waitForFinished(10000) || setter.exitCode() != 0)
            return {};
        for (const QString &line : QString::fromUtf8(setter.readAllStandardOutput()).split(u'\n')) {
            if (line.startsWith(u"layout:"_s))
                return line.mid(7).trimmed();
        }
        return {};
    }

    QString m_before;
    bool m_set = false;
};

// Under a first layout that is not Latin (Russian, then English here).
class RecordingUnderANonLatinLayout : public RecordingOnTheDesktop
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
        layouts.emplace(u"ru,us"_s);
        ASSERT_TRUE(layouts->isSet());
        RecordingOnTheDesktop::SetUp();
    }

    std::optional<KeyboardLayouts> layouts;
};

// A letter is recorded by the Latin layout's letter on the same key, as the desktop's own
// shortcuts read it, and its grab then reaches the action.
TEST_F(RecordingUnderANonLatinLayout, ALetterIsRecordedByTheLatinLayoutsLetter)
{
    std::vector<std::pair<Action, bool>> actions;
    shortcuts->onAction = [&](Action action, bool isDown) { actions.emplace_back(action, isDown); };
    shortcuts->setRecording(Action::transform);
    press({XK_Control_L, XK_Shift_L, XK_k});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts->recording(); }, 5000))
        << shortcuts->problem().value_or(QString()).toStdString();
    EXPECT_EQ(shortcuts->bindings().at(Action::transform),
              (Shortcuts::Binding{40, Modifier::ctrl | Modifier::shift, u"K"_s}));

    press({XK_Control_L, XK_Shift_L, XK_k});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions.empty(); }, 5000));
    EXPECT_EQ(actions.front(), std::pair(Action::transform, true));
    EXPECT_TRUE(field->text().isEmpty());
}

} // namespace
} // namespace talmora
