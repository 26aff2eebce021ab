#include "QuickPanel/QuickPanel.h"

#include "QuickPanel/QuickPlacement.h"
#include "QuickPanel/QuickTransformView.h"
#include "linux/X11FloatingWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>

using namespace Qt::StringLiterals;

namespace talmora {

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

void QuickPanel::setCardShape(const QRectF &card, double radius)
{
    if (card == m_card)
        return;
    m_card = card;
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    const QRegion region(path.toFillPolygon().toPolygon());
    if (!m_desktop || !m_composited) {
        setMask(region);
        return;
    }
    // With a compositor the canvas stays translucent (the card's shadow shows) and only its
    // input region is the card.
    clearMask();
    m_desktop->setInputRegion(winId(), region);
}

// Read by the window manager when the window is mapped: every workspace, and sticky. Qt has
// no call for these hints nor for the input shape.
void QuickPanel::prepareForDesktop()
{
    if (QGuiApplication::platformName() != "xcb"_L1)
        return;
    if (!m_desktop)
        m_desktop = std::make_unique<X11FloatingWindow>();
    const WId window = winId();
    m_desktop->showOnAllDesktops(window);
    m_desktop->setStates(window, {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    // Asked once per showing, not at each frame of a stage change: it is a round trip.
    m_composited = m_desktop->composited();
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
    if (onMouse)
        onMouse(std::nullopt);
    QWidget::leaveEvent(event);
}

} // namespace talmora
