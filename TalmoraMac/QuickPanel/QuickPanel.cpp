/*
 * Shows the quick transform card in a frameless window that stays on top and takes no keyboard
 * focus. The view inside draws the card and reports its rectangle through onCardChanged; the panel
 * then cuts the window to that rounded rectangle or, on X11 with a compositor, only limits where
 * the window takes input. present() writes the window manager's properties before the window is
 * mapped and then settles the shape again, because the X connection exists only from the first
 * such call on. Pointer moves go out through onMouse.
 */
#include "QuickPanel/QuickPanel.h"

#include "QuickPanel/QuickPlacement.h"
#include "QuickPanel/QuickTransformView.h"
#include "linux/X11Display.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>

using namespace Qt::StringLiterals;

// Xlib last: its macros break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace talmora {

// The panel's own X connection, for the window manager hints and the input shape that Qt has
// no call for.
struct QuickPanel::Desktop
{
    X11Display display;
};

QuickPanel::QuickPanel(QuickTransformController &controller, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setObjectName(u"talmora.quick"_s);
    setAccessibleName(u"talmora quick transform"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    resize(int(QuickPlacement::panelWidth), int(QuickPlacement::panelHeight));
    m_view = new QuickTransformView(controller, this);
    m_view->setGeometry(rect());
    m_view->onCardChanged = [this](const QRectF &card) {
        setCardShape(card, QuickTransformView::cardRadius);
    };
}

QuickPanel::~QuickPanel() = default;

void QuickPanel::setFrame(const QRect &frame)
{
    if (geometry() != frame)
        setGeometry(frame);
}

void QuickPanel::present()
{
    if (!isVisible()) {
        prepareForDesktop();
        show();
    }
    raise();
}

void QuickPanel::orderOut()
{
    hide();
}

bool QuickPanel::composited() const
{
    if (!m_desktop || !m_desktop->display.isOpen())
        return false;
    Display *display = m_desktop->display.get();
    const Atom manager = XInternAtom(display, "_NET_WM_CM_S0", False);
    // A running compositor owns this selection for screen 0, so an owner means that translucency
    // works.
    return XGetSelectionOwner(display, manager) != None;
}

void QuickPanel::setCardShape(const QRectF &card, double radius)
{
    // The calls in this class pass the same radius, so an equal rectangle means an equal shape.
    // prepareForDesktop() has to empty m_card first to get past this return.
    if (card == m_card)
        return;
    m_card = card;
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    const QRegion region(path.toFillPolygon().toPolygon());
    if (QGuiApplication::platformName() != "xcb"_L1 || !m_desktop || !m_desktop->display.isOpen()) {
        setMask(region);
        return;
    }
    if (!composited()) {
        setMask(region);
        return;
    }
    // With a compositor the canvas stays translucent (the card's shadow shows) and only its
    // input region is the card.
    clearMask();
    Display *display = m_desktop->display.get();
    X11Display::ErrorTrap trap(m_desktop->display);
    // The rounded corners break the region into many rectangles. XRectangle has 16-bit fields,
    // hence the narrowing casts.
    std::vector<XRectangle> rectangles;
    for (const QRect &rect : region)
        rectangles.push_back(
            {short(rect.x()), short(rect.y()), ushort(rect.width()), ushort(rect.height())});
    XShapeCombineRectangles(display, winId(), ShapeInput, 0, 0, rectangles.data(),
                            int(rectangles.size()), ShapeSet, Unsorted);
    trap.check();
}

// Read by the window manager when the window is mapped: every workspace, and sticky.
void QuickPanel::prepareForDesktop()
{
    if (QGuiApplication::platformName() != "xcb"_L1)
        return;
    // winId() creates the native window if there is none yet, so the properties can be set before
    // show() maps it.
    const WId window = winId();
    if (!m_desktop)
        m_desktop = std::make_unique<Desktop>();
    Display *display = m_desktop->display.get();
    if (!display)
        return;
    X11Display::ErrorTrap trap(m_desktop->display);
    // Xlib reads format 32 data as an array of long, even where long has 64 bits, so a 32-bit
    // integer type would not do here.
    const long allDesktops = 0xFFFFFFFF;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char *>(&allDesktops), 1);
    const Atom states[] = {XInternAtom(display, "_NET_WM_STATE_STICKY", False),
                           XInternAtom(display, "_NET_WM_STATE_ABOVE", False),
                           XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                           XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(states), 4);
    trap.check();
    // Earlier calls of setCardShape() may have fallen back to a mask for want of the connection.
    // Emptying m_card gets the same rectangle past the equality check and chooses between mask and
    // input region anew.
    const QRectF card = std::exchange(m_card, QRectF());
    if (!card.isNull())
        setCardShape(card, QuickTransformView::cardRadius);
}

void QuickPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (onMouse)
        onMouse(event->position());
    QWidget::mouseMoveEvent(event);
}

void QuickPanel::leaveEvent(QEvent *event)
{
    // An empty position tells the listener that the pointer has left the panel.
    if (onMouse)
        onMouse(std::nullopt);
    QWidget::leaveEvent(event);
}

} // namespace talmora
