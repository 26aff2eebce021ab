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

} // namespace
} // namespace talmora
