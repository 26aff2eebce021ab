#include "linux/XInputClickMonitor.h"
#include "linux/XInputRawEvents.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/Eventually.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

namespace talmora::test {
namespace {

// A key held as a person holds it reaches the raw events as a press, then a release, with its
// key code, while another window may have the focus.
TEST(XInputRawEvents, AHeldKeyArrivesAsAPressThenARelease)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    XInputRawEvents raw({XI_RawKeyPress, XI_RawKeyRelease});
    ASSERT_TRUE(raw.isListening());
    std::vector<XInputRawEvents::Event> seen;
    QObject::connect(&raw, &XInputRawEvents::pending, [&] {
        for (const XInputRawEvents::Event &event : raw.takePending())
            seen.push_back(event);
    });
    const int keycode = XKeysymToKeycode(raw.display(), XK_Shift_R);

    ASSERT_TRUE(sendKey(XK_Shift_R, true));
    QTest::qWait(150);
    ASSERT_TRUE(sendKey(XK_Shift_R, false));

    TALMORA_ASSERT_EVENTUALLY(seen.size() >= 2, 5000);
    EXPECT_EQ(seen[0].type, XI_RawKeyPress);
    EXPECT_EQ(seen[0].detail, keycode);
    EXPECT_EQ(seen[1].type, XI_RawKeyRelease);
    EXPECT_EQ(seen[1].detail, keycode);
}

// A handler's own request on the connection (a key map lookup) reads the next event into
// Xlib's queue, where the socket no longer shows it: that event is announced all the same.
TEST(XInputRawEvents, AnEventReadByAHandlersOwnRequestIsStillAnnounced)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    XInputRawEvents raw({XI_RawKeyPress, XI_RawKeyRelease});
    ASSERT_TRUE(raw.isListening());
    std::vector<XInputRawEvents::Event> seen;
    QObject::connect(&raw, &XInputRawEvents::pending, [&] {
        const bool first = seen.empty();
        for (const XInputRawEvents::Event &event : raw.takePending())
            seen.push_back(event);
        if (first && !seen.empty()) {
            ASSERT_TRUE(sendKey(XK_Shift_R, false));
            XSync(raw.display(), False);
        }
    });

    ASSERT_TRUE(sendKey(XK_Shift_R, true));

    TALMORA_ASSERT_EVENTUALLY(seen.size() >= 2, 5000);
    EXPECT_EQ(seen[1].type, XI_RawKeyRelease);
}

// A click anywhere on the desktop reaches the monitor at the pointer's place. A handler that
// removes the last monitor closes the connection while its events are handled; a click after
// that reaches nobody, and a new monitor listens again.
TEST(XInputClickMonitor, AClickArrivesAtThePointersPlaceAndAHandlerMayStopListening)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    XInputClickMonitor monitor;
    std::vector<QPoint> clicks;
    std::optional<ClickMonitor::Token> token;
    token = monitor.addGlobalMonitor([&](QPoint place) {
        clicks.push_back(place);
        monitor.removeMonitor(*token);
    });
    ASSERT_TRUE(token);

    ASSERT_TRUE(sendClick({1250, 1000}));
    TALMORA_ASSERT_EVENTUALLY(!clicks.empty(), 5000);
    EXPECT_EQ(clicks.front(), QPoint(1250, 1000));

    ASSERT_TRUE(sendClick({1240, 1000}));
    QTest::qWait(300);
    EXPECT_EQ(clicks.size(), 1u);

    std::vector<QPoint> later;
    ASSERT_TRUE(monitor.addGlobalMonitor([&](QPoint place) { later.push_back(place); }));
    ASSERT_TRUE(sendClick({1230, 1000}));
    TALMORA_ASSERT_EVENTUALLY(!later.empty(), 5000);
    EXPECT_EQ(later.front(), QPoint(1230, 1000));
}

} // namespace
} // namespace talmora::test
