#include "Pill/PillController.h"
#include "Pill/PillPanel.h"
#include "Pill/PillRootView.h"

#include "PillTestEnvironment.h"
#include "linux/X11FloatingWindow.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/TargetWindow.h"
#include "support/WindowPictures.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

// Xlib last: its macros break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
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

    // The window's input region as the X server has it, bounded, in the window's coordinates.
    QRect inputRegion(unsigned long window) { return shapeBounds(window, ShapeInput); }
    // The part of the window that the X server shows, bounded likewise.
    QRect boundingRegion(unsigned long window) { return shapeBounds(window, ShapeBounding); }
    QRect shapeBounds(unsigned long window, int kind)
    {
        int count = 0;
        int ordering = 0;
        XRectangle *rectangles =
            XShapeGetRectangles(m_display.get(), window, kind, &count, &ordering);
        QRect bounds;
        for (int i = 0; i < count; ++i)
            bounds |=
                QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        if (rectangles)
            XFree(rectangles);
        return bounds;
    }
    // The top-level window (a window manager's frame, if any) that gets the pointer at a point.
    unsigned long topLevelAt(QPoint point)
    {
        movePointer(point);
        Window root = 0;
        Window child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(m_display.get(), DefaultRootWindow(m_display.get()), &root, &child, &rootX,
                      &rootY, &x, &y, &mask);
        return child;
    }
    // The top-level window that holds the window.
    unsigned long topLevelOf(unsigned long window)
    {
        Window current = window;
        for (;;) {
            Window root = 0;
            Window parent = 0;
            Window *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(m_display.get(), current, &root, &parent, &children, &count))
                return current;
            if (children)
                XFree(children);
            if (parent == root || parent == 0)
                return current;
            current = parent;
        }
    }

private:
    std::unique_ptr<Display, DisplayCloser> m_display;
};

// The brightness of each column (or row) of a part of a picture, for finding where its content
// sits.
std::vector<double> profile(const QImage &image, const QRect &area, bool columns)
{
    std::vector<double> sums(columns ? area.width() : area.height(), 0.0);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sums[columns ? x - area.left() : y - area.top()] += qGray(image.pixel(x, y));
    }
    return sums;
}

// The shift of the settled picture that best matches a part of a frame: 0 when the frame's
// content sits where the settled card has it.
int bestShift(const QImage &frame, const QImage &settled, const QRect &area, bool columns,
              int reach)
{
    const std::vector<double> seen = profile(frame, area, columns);
    double best = -2;
    int bestShift = 0;
    for (int shift = -reach; shift <= reach; ++shift) {
        const QRect moved = area.translated(columns ? shift : 0, columns ? 0 : shift);
        if (!settled.rect().contains(moved))
            continue;
        const std::vector<double> expected = profile(settled, moved, columns);
        double meanSeen = 0, meanExpected = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            meanSeen += seen[i] / seen.size();
            meanExpected += expected[i] / seen.size();
        }
        double product = 0, seenSquares = 0, expectedSquares = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            product += (seen[i] - meanSeen) * (expected[i] - meanExpected);
            seenSquares += (seen[i] - meanSeen) * (seen[i] - meanSeen);
            expectedSquares += (expected[i] - meanExpected) * (expected[i] - meanExpected);
        }
        const double correlation = product / std::sqrt(seenSquares * expectedSquares + 1e-9);
        if (correlation > best) {
            best = correlation;
            bestShift = shift;
        }
    }
    return bestShift;
}

// A pill on the session's desktop with the live screens and pointer.
class PillOnDesktopTest : public testing::Test, public PillTestEnvironment
{
protected:
    void showPill(PillPlacement placement)
    {
        localDefaults()->setValue(u"pill.placement"_s, toRaw(placement));
        makeModel();
        PillController::Environment live = PillController::Environment::live();
        PillController::Environment environment;
        environment.operations = &pillOperations;
        environment.meeting = &meeting;
        environment.screens = live.screens;
        environment.pointer = live.pointer;
        pill = std::make_unique<PillController>(*model, environment);
        pill->bind();
    }
    PillRootView *root() const { return qobject_cast<PillRootView *>(pill->panel()->content()); }
    // The panel's picture as the X server shows it.
    QImage panelImage(unsigned long window)
    {
        const QRect frame = input.frame(window);
        return screenImage().copy(frame).convertToFormat(QImage::Format_RGB32);
    }
    void savePicture(const QImage &image, const QString &name)
    {
        test::keepPicture(image, u"pill-screens"_s, name);
    }

    TestInput input;
};

// While the pill grows into a card at a dictation's start, the card's content is drawn where the
// settled card has it, only cut by the body's edge. The motion is held at fixed points and the
// window is grabbed from the X server at each.
TEST_F(PillOnDesktopTest, DuringTheTransitionTheCardsContentStaysInPlace)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    ASSERT_TRUE(environmentReady());
    input.movePointer({640, 600});
    showPill(PillPlacement::notch);
    ASSERT_TRUE(pill->panel());
    const unsigned long window = pill->panel()->winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.viewable(window); }, 10000));

    capture(Operations::Phase::listening);
    // The body's size and the card's fade, found again at each point: a change of the card's
    // values builds it anew.
    const auto holdAt = [&](int milliseconds) {
        for (QAbstractAnimation *animation : root()->findChildren<QAbstractAnimation *>()) {
            animation->pause();
            animation->setCurrentTime(std::min(milliseconds, animation->duration()));
        }
        QTest::qWait(250);
    };
    ASSERT_GE(root()->findChildren<QAbstractAnimation *>().size(), 2);
    holdAt(0);
    const QSize panelSize = pillPanelSize(QSize(400, 114), PillPlacement::notch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.frame(window).size() == panelSize; }, 10000));

    struct Frame
    {
        int milliseconds;
        QImage picture;
        QRect body;
    };
    std::vector<Frame> frames;
    for (const int milliseconds : {120, 150, 200}) {
        holdAt(milliseconds);
        frames.push_back({milliseconds, panelImage(window), root()->bodyRect()});
        savePicture(frames.back().picture, u"transition-"_s + QString::number(milliseconds));
    }
    holdAt(10000);
    const QImage settled = panelImage(window);
    savePicture(settled, u"transition-settled"_s);
    const QRect card(root()->card()->mapTo(root(), QPoint()), root()->card()->size());
    ASSERT_EQ(root()->bodyRect(), card);

    for (const Frame &frame : frames) {
        ASSERT_GT(frame.body.width(), 120) << frame.milliseconds;
        // Inside the body, clear of its rounded ends and its rim.
        const QRect area = frame.body.adjusted(24, 3, -24, -3).intersected(card);
        EXPECT_EQ(bestShift(frame.picture, settled, area, true, 60), 0)
            << "across, at " << frame.milliseconds << " ms";
        EXPECT_EQ(bestShift(frame.picture, settled, area, false, 20), 0)
            << "down, at " << frame.milliseconds << " ms";
    }
}

// The panel takes the pointer only on the card drawn: below a short card, on its canvas, the
// pointer reaches the windows underneath.
TEST_F(PillOnDesktopTest, ThePanelTakesThePointerOnlyOnTheCard)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    ASSERT_TRUE(environmentReady());
    input.movePointer({640, 600});
    showPill(PillPlacement::notch);
    OperationResult shown;
    shown.id = QUuid::createUuid();
    shown.text = u"short words"_s;
    pillOperations.currentResult = shown;
    transcribed(u"short words"_s);
    ASSERT_TRUE(pill->panel());
    const unsigned long window = pill->panel()->winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.viewable(window); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root()->bodySize() == root()->cardSize(); }, 10000));
    const QRect body = root()->bodyRect();
    const QRect canvas =
        pillContentRect(pill->panel()->size(), pill->canvas(), PillPlacement::notch);
    ASSERT_LT(body.bottom() + 20, canvas.bottom());
    EXPECT_TRUE(QTest::qWaitFor([&] { return input.inputRegion(window) == body; }, 10000))
        << "input region " << input.inputRegion(window).height();

    const QPoint origin = input.frame(window).topLeft();
    const unsigned long panelTop = input.topLevelOf(window);
    EXPECT_EQ(input.topLevelAt(origin + body.center()), panelTop);
    EXPECT_NE(input.topLevelAt(origin + QPoint(body.center().x(), body.bottom() + 20)), panelTop);
    savePicture(screenImage().copy(QRect(origin, pill->panel()->size())), u"result-on-desktop"_s);
}

// Without a compositing manager the panel's transparent canvas would show black around the
// card: the window is cut to the card's outline, for the idle pill and for a card shorter than
// its canvas, and follows the body as it grows.
TEST_F(PillOnDesktopTest, WithoutACompositorOnlyTheCardShows)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    ASSERT_TRUE(environmentReady());
    ASSERT_FALSE(X11FloatingWindow().composited());
    input.movePointer({640, 600});
    showPill(PillPlacement::bottom);
    ASSERT_TRUE(pill->panel());
    const unsigned long window = pill->panel()->winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return input.viewable(window); }, 10000));
    const auto cutToTheBody = [&] {
        const QRect shown = input.boundingRegion(window);
        const QRect body = root()->bodyRect();
        return shown.contains(body.adjusted(1, 1, -1, -1)) &&
               body.adjusted(-1, -1, 1, 1).contains(shown);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return root()->bodySize() == root()->cardSize(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(cutToTheBody, 10000))
        << "shown " << input.boundingRegion(window).width() << "x"
        << input.boundingRegion(window).height() << " of a panel " << pill->panel()->width() << "x"
        << pill->panel()->height();
    savePicture(panelImage(window), u"idle-without-compositor"_s);

    OperationResult shown;
    shown.id = QUuid::createUuid();
    shown.text = u"short words"_s;
    pillOperations.currentResult = shown;
    transcribed(u"short words"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root()->bodySize() == root()->cardSize(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(cutToTheBody, 10000))
        << "shown " << input.boundingRegion(window).height() << " high, the card "
        << root()->bodyRect().height();
    EXPECT_LT(input.boundingRegion(window).height(), pill->panel()->height());
    savePicture(panelImage(window), u"result-without-compositor"_s);
}

struct PlacementCase
{
    const char *name;
    PillPlacement placement;
    QPoint pointer;
};

class PillDesktopTest : public PillOnDesktopTest, public testing::WithParamInterface<PlacementCase>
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
    input.movePointer(row.pointer);
    showPill(row.placement);
    capture(Operations::Phase::listening);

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

    // The click lands on the card once the body has grown to it.
    auto *root = qobject_cast<PillRootView *>(panel->content());
    ASSERT_TRUE(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->bodySize() == root->cardSize(); }, 10000));

    input.click(expected.center());
    QTest::qWait(200);
    EXPECT_TRUE((*target)->hasFocus());
    input.type(u"de"_s);
    EXPECT_TRUE((*target)->waitForText(u"abcde"_s));

    test::keepPicture(screenImage(), u"pill-screens"_s,
                      u"desktop-"_s + QString::fromLatin1(row.name));
}

const PlacementCase kPlacements[] = {
    {"TopCentre", PillPlacement::notch, {300, 500}},
    {"BottomCentre", PillPlacement::bottom, {900, 200}},
};

INSTANTIATE_TEST_SUITE_P(Placements, PillDesktopTest, testing::ValuesIn(kPlacements),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
