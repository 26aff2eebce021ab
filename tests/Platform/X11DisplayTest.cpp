/*
 * Checks how X errors are caught on a display connection. Xlib requests are mostly queued and
 * their errors arrive later, so the tests turn on when a trap is opened, when the connection is
 * synchronised and which trap gets the error. They provoke real errors with a window id that does
 * not exist and with a key grab that is already taken. Without an X server they are skipped.
 */
#include "linux/X11Display.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace talmora;

namespace {

// A window id no client has created: the server answers requests naming it with BadWindow.
constexpr Window kVanishedWindow = 0x7ffffff0;

class X11DisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_display.isOpen())
            GTEST_SKIP() << "no X server (DISPLAY)";
    }

    X11Display m_display;
};

TEST_F(X11DisplayTest, TrapReportsTheFailedRequest)
{
    X11Display::ErrorTrap trap(m_display);
    XWindowAttributes attributes;
    // This request waits for its reply, so the failure shows at once as a return value of 0,
    // besides the error that the trap records.
    EXPECT_EQ(XGetWindowAttributes(m_display.get(), kVanishedWindow, &attributes), 0);
    const auto error = trap.check();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCode, BadWindow);
    EXPECT_EQ(error->resourceId, kVanishedWindow);
}

TEST_F(X11DisplayTest, TrapWithoutFailureReportsNothing)
{
    X11Display::ErrorTrap trap(m_display);
    XWindowAttributes attributes;
    EXPECT_NE(
        XGetWindowAttributes(m_display.get(), DefaultRootWindow(m_display.get()), &attributes), 0);
    EXPECT_FALSE(trap.check().has_value());
}

// An asynchronous request that fails with nobody listening must not end the process.
TEST_F(X11DisplayTest, UntrappedErrorDoesNotEndTheProcess)
{
    XMapWindow(m_display.get(), kVanishedWindow);
    // Brings the error in before the trap below exists; that trap must then not report it as its
    // own.
    XSync(m_display.get(), False);
    X11Display::ErrorTrap trap(m_display);
    EXPECT_FALSE(trap.check().has_value());
}

TEST_F(X11DisplayTest, InnerTrapTakesItsOwnErrorOnly)
{
    X11Display::ErrorTrap outer(m_display);
    {
        X11Display::ErrorTrap inner(m_display);
        XMapWindow(m_display.get(), kVanishedWindow);
        // The map request was only queued, so check() itself has to see to it that the server has
        // answered.
        ASSERT_TRUE(inner.check().has_value());
    }
    EXPECT_FALSE(outer.check().has_value());
    // The outer trap must still work after the inner one has ended, so a fresh error is raised for
    // it.
    XUnmapWindow(m_display.get(), kVanishedWindow);
    ASSERT_TRUE(outer.check().has_value());
}

// A second client's grab of keys another client holds fails with BadAccess; the first
// client's connection is unaffected.
TEST_F(X11DisplayTest, TakenGrabReportsBadAccess)
{
    // A second connection is needed because the server refuses a grab only when another client
    // holds it.
    X11Display other;
    ASSERT_TRUE(other.isOpen());
    const Window root = DefaultRootWindow(m_display.get());
    const int keycode = XKeysymToKeycode(m_display.get(), XStringToKeysym("F12"));
    XGrabKey(m_display.get(), keycode, ControlMask | Mod1Mask, root, False, GrabModeAsync,
             GrabModeAsync);
    // Requests on two connections have no fixed order, so the first grab must have reached the
    // server before the second client asks for the same keys.
    XSync(m_display.get(), False);

    X11Display::ErrorTrap trap(other);
    XGrabKey(other.get(), keycode, ControlMask | Mod1Mask, DefaultRootWindow(other.get()), False,
             GrabModeAsync, GrabModeAsync);
    const auto error = trap.check();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCode, BadAccess);
    XUngrabKey(m_display.get(), keycode, ControlMask | Mod1Mask, root);
}

} // namespace
