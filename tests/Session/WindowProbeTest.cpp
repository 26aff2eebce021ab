/*
 * Checks, against a live X server, the desktop helpers that report the active window and the
 * clipboard's owner. Real windows and a real xclip process are started, and what the helpers read
 * is compared with what those programs are known to have done. The server and the window manager
 * act on their own time, so the clipboard test polls until a change shows.
 */
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/TargetWindow.h"

#include <QProcess>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::Literals::StringLiterals;
using namespace talmora::test;

namespace {

// A fresh id in each title keeps a window left from another test from being taken for this one.
QString uniqueTitle(const QString &name)
{
    return name + u' ' + QUuid::createUuid().toString(QUuid::Id128);
}

struct WindowToolkitCase
{
    const char *name;
    TargetWindow::Toolkit toolkit;
};

void PrintTo(const WindowToolkitCase &toolkit, std::ostream *out)
{
    *out << toolkit.name;
}

constexpr WindowToolkitCase kWindowToolkits[] = {
    {"Gtk", TargetWindow::Toolkit::Gtk},
    {"Qt", TargetWindow::Toolkit::Qt},
};

class ActiveWindowProbeTest : public testing::TestWithParam<WindowToolkitCase>
{
};

// The window manager gives a new window the focus and names it in _NET_ACTIVE_WINDOW.
TEST_P(ActiveWindowProbeTest, focusedWindowIsNamedWithItsTitle)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    // The dash and the accented letters show that the title survives as Unicode and not just as
    // ASCII.
    const QString title = uniqueTitle(u"Focus probe – ünïcode"_s);
    const auto window = TargetWindow::start(GetParam().toolkit, title);
    ASSERT_TRUE(window) << window.error().toStdString();

    const auto active = activeWindow();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->title, title);
    EXPECT_EQ(active->processId, (*window)->processId());
}

INSTANTIATE_TEST_SUITE_P(Toolkits, ActiveWindowProbeTest, testing::ValuesIn(kWindowToolkits),
                         [](const auto &info) { return std::string(info.param.name); });

// Focus moves to a newer window and comes back when the first one is activated again.
TEST(ActiveWindowProbe, activationBringsAnEarlierWindowBack)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    const auto first = TargetWindow::start(TargetWindow::Toolkit::Qt, uniqueTitle(u"First"_s));
    ASSERT_TRUE(first) << first.error().toStdString();
    const auto second = TargetWindow::start(TargetWindow::Toolkit::Gtk, uniqueTitle(u"Second"_s));
    ASSERT_TRUE(second) << second.error().toStdString();
    // Confirms that the second window took the focus, so the activation below has something to
    // change.
    EXPECT_FALSE((*first)->hasFocus());

    ASSERT_TRUE((*first)->activate());
    const auto active = activeWindow();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->title, (*first)->title());
}

// The clipboard's owner is read from the X server, and is gone once its process is.
TEST(ClipboardOwnerProbe, ownerIsReadUntilItsProcessEnds)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer);
    // May be empty or an owner from before the test; the wait below accepts only an owner with
    // another id.
    const auto before = clipboardOwner();
    QProcess owner;
    // With -quiet xclip stays in the foreground. Otherwise it would fork, and terminate() would no
    // longer reach the process that owns the clipboard.
    owner.start(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-quiet"_s});
    ASSERT_TRUE(owner.waitForStarted(5000)) << owner.errorString().toStdString();
    owner.write("clipboard probe");
    // xclip reads its input to the end before it takes the clipboard, so the channel must be
    // closed first.
    owner.closeWriteChannel();

    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto current = clipboardOwner();
        return current && (!before || current->id != before->id);
    }));
    owner.terminate();
    ASSERT_TRUE(owner.waitForFinished(5000));
    // The X server clears the ownership when the owner's connection closes, which can be seen
    // slightly after the process has ended.
    EXPECT_TRUE(QTest::qWaitFor([] { return !clipboardOwner(); }));
}

} // namespace
