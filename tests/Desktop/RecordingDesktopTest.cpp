// Recording a shortcut in the application's own window on the session's desktop: the keys
// reach the recording, not the window. Keys are sent with XTest, as a keyboard would.
#include "Desktop/MacShortcuts.h"

#include "fake/FakeDefaults.h"
#include "linux/X11HotKeys.h"
#include "linux/XInputKeyMonitor.h"
#include "support/DesktopSession.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

using Action = MacShortcuts::Action;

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
            std::make_unique<MacShortcuts>(std::make_shared<FakeDefaults>(), *hotKeys, *monitor);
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
    std::unique_ptr<MacShortcuts> shortcuts;
    std::unique_ptr<QLineEdit> field;
};

TEST_F(RecordingOnTheDesktop, ChordTypedInTheOwnWindowBecomesTheBinding)
{
    shortcuts->setRecording(Action::transform);
    tap({XK_Control_L, XK_Shift_L, XK_k});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts->recording(); }, 5000));
    EXPECT_EQ(shortcuts->bindings().at(Action::transform),
              (MacShortcuts::Binding{40, KeyEvent::control | KeyEvent::shift, u"K"_s}));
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
              (MacShortcuts::Binding{61, 0, u"Right Alt"_s}));
    EXPECT_TRUE(field->text().isEmpty());

    // Outside a recording the window gets its keys again.
    tap({XK_k});
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->text() == u"k"_s; }, 5000));
}

TEST_F(RecordingOnTheDesktop, EscapeStopsTheRecording)
{
    const MacShortcuts::Bindings before = shortcuts->bindings();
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
};

const NamedKeyCase namedKeys[] = {
    {"F1", XK_F1, 122, u"F1"},
    {"Return", XK_Return, 36, u"Return"},
    {"Insert", XK_Insert, 114, u"Ins"},
    {"KeypadEnter", XK_KP_Enter, 76, u"Num+Enter"},
    {"ForwardDelete", XK_Delete, 117, u"Del"},
};

class NamedKeyRecording : public RecordingOnTheDesktop,
                          public ::testing::WithParamInterface<NamedKeyCase>
{
};

// A key that types nothing is recorded by the name the desktop gives it, and grabbed: the
// new shortcut then reaches its action. (Ctrl+Alt+F1 is the server's own, to change VT.)
TEST_P(NamedKeyRecording, IsShownByItsNameAndWorks)
{
    const NamedKeyCase &row = GetParam();
    std::vector<std::pair<Action, bool>> actions;
    shortcuts->onAction = [&](Action action, bool isDown) { actions.emplace_back(action, isDown); };
    shortcuts->setRecording(Action::insertLast);
    press({XK_Control_L, XK_Shift_L, row.keysym});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts->recording(); }, 5000))
        << shortcuts->problem().value_or(QString()).toStdString();
    const MacShortcuts::Binding binding{row.key, KeyEvent::control | KeyEvent::shift,
                                        QString::fromUtf16(row.shown)};
    EXPECT_EQ(shortcuts->bindings().at(Action::insertLast), binding);
    EXPECT_EQ(shortcuts->label(Action::insertLast), u"Ctrl+Shift+"_s + QString::fromUtf16(row.shown));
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
    const MacShortcuts::Binding before = shortcuts->bindings().at(Action::insertLast);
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

} // namespace
} // namespace talmora
