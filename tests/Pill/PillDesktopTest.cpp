#include "Pill/PillController.h"
#include "Pill/PillPanel.h"

#include "PillTestEnvironment.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/TargetWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Xlib last: its macros break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// The user's hands: the pointer and the keyboard, through XTest.
class TestInput
{
public:
    TestInput() : m_display(XOpenDisplay(nullptr)) {}

    void movePointer(QPoint point)
    {
        XTestFakeMotionEvent(m_display.get(), -1, point.x(), point.y(), CurrentTime);
        XSync(m_display.get(), False);
    }
    void click(QPoint point)
    {
        movePointer(point);
        XTestFakeButtonEvent(m_display.get(), 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display.get(), 1, False, CurrentTime);
        XSync(m_display.get(), False);
    }
    // Lower-case letters only.
    void type(const QString &text)
    {
        for (const QChar letter : text) {
            const KeyCode code = XKeysymToKeycode(m_display.get(), XK_a + (letter.unicode() - 'a'));
            XTestFakeKeyEvent(m_display.get(), code, True, CurrentTime);
            XTestFakeKeyEvent(m_display.get(), code, False, CurrentTime);
        }
        XSync(m_display.get(), False);
    }

    // Where the X server has the window, in root coordinates, and the desktop it is on.
    QRect frame(unsigned long window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display.get(), window, &attributes))
            return {};
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display.get(), window, DefaultRootWindow(m_display.get()), 0, 0, &x,
                              &y, &child);
        return {x, y, attributes.width, attributes.height};
    }
    bool viewable(unsigned long window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display.get(), window, &attributes) &&
               attributes.map_state == IsViewable;
    }
    std::optional<unsigned long> desktop(unsigned long window)
    {
        const Atom property = XInternAtom(m_display.get(), "_NET_WM_DESKTOP", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_display.get(), window, property, 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) != Success ||
            !data)
            return std::nullopt;
        const unsigned long value = count == 1 ? *reinterpret_cast<unsigned long *>(data) : 0;
        XFree(data);
        if (count != 1)
            return std::nullopt;
        return value & 0xFFFFFFFF;
    }

private:
    std::unique_ptr<Display, DisplayCloser> m_display;
};

struct PlacementCase
{
    const char *name;
    PillPlacement placement;
    QPoint pointer;
};

class PillDesktopTest : public testing::TestWithParam<PlacementCase>, public PillTestEnvironment
{
};

// The pill shows its listening card where the setting puts it, and the application the user
// types in keeps the keyboard, also when the pill is clicked.
TEST_P(PillDesktopTest, ThePillNeverTakesTheKeyboard)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    ASSERT_TRUE(environmentReady());
    const PlacementCase &row = GetParam();
    const auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk,
                                            u"Pill focus "_s + QUuid::createUuid().toString());
    ASSERT_TRUE(target) << target.error().toStdString();
    TestInput input;
    input.movePointer(row.pointer);

    localDefaults()->setValue(u"pill.placement"_s, toRaw(row.placement));
    makeModel();
    PillController::Environment live = PillController::Environment::live();
    PillController::Environment environment;
    environment.operations = &pillOperations;
    environment.meeting = &meeting;
    environment.screens = live.screens;
    environment.pointer = live.pointer;
    pill = std::make_unique<PillController>(*model, environment);
    pill->bind();
    capture(MacOperations::Phase::listening);

    PillPanel *panel = pill->panel();
    ASSERT_TRUE(panel);
    const unsigned long window = panel->winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.viewable(window); }, 10000));

    // Top or bottom centre of the available area of the screen under the pointer.
    const QScreen *screen = QGuiApplication::screenAt(row.pointer);
    ASSERT_TRUE(screen);
    const QRect expected = pillPanelFrame(
        QSize(400, 114), {screen->geometry(), screen->availableGeometry(), true}, row.placement);
    EXPECT_TRUE(QTest::qWaitFor([&] { return input.frame(window) == expected; }, 10000))
        << "at " << input.frame(window).x() << "," << input.frame(window).y();
    EXPECT_EQ(input.desktop(window), 0xFFFFFFFFul);

    EXPECT_TRUE((*target)->hasFocus());
    input.type(u"abc"_s);
    EXPECT_TRUE((*target)->waitForText(u"abc"_s));

    input.click(expected.center());
    QTest::qWait(200);
    EXPECT_TRUE((*target)->hasFocus());
    input.type(u"de"_s);
    EXPECT_TRUE((*target)->waitForText(u"abcde"_s));

    const QImage shot = screenImage();
    const QString folder = QCoreApplication::applicationDirPath() + u"/pill-screens"_s;
    QDir().mkpath(folder);
    shot.save(folder + u"/desktop-"_s + QString::fromLatin1(row.name) + u".png"_s);
}

const PlacementCase kPlacements[] = {
    {"TopCentre", PillPlacement::notch, {300, 500}},
    {"BottomCentre", PillPlacement::bottom, {900, 200}},
};

INSTANTIATE_TEST_SUITE_P(Placements, PillDesktopTest, testing::ValuesIn(kPlacements),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
