#include "Pill/PillPanel.h"

#include "linux/X11FloatingWindow.h"

#include <QChildEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

PillPanel::PillPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setObjectName(u"talmora.pill"_s);
    setAccessibleName(u"talmora dictation"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

PillPanel::~PillPanel() = default;

void PillPanel::setContent(QWidget *content)
{
    delete m_content;
    m_content = content;
    if (!content)
        return;
    layout()->addWidget(content);
    watchPointer(content);
}

void PillPanel::setFrame(const QRect &frame)
{
    if (geometry() != frame)
        setGeometry(frame);
}

void PillPanel::present()
{
    if (!isVisible()) {
        prepareForDesktop();
        applyInputRegion();
        applyShape();
        show();
    }
}

void PillPanel::setInputRegion(const QRect &region)
{
    if (region == m_inputRegion)
        return;
    m_inputRegion = region;
    applyInputRegion();
}

// X keeps a window's input shape apart from what it draws (the shape extension's input kind),
// so the shadow and the transparent canvas still draw but take no input.
void PillPanel::applyInputRegion()
{
    if (!m_desktop || !testAttribute(Qt::WA_WState_Created))
        return;
    const double ratio = devicePixelRatioF();
    const QRect device(
        QPoint(qRound(m_inputRegion.x() * ratio), qRound(m_inputRegion.y() * ratio)),
        QSize(qRound(m_inputRegion.width() * ratio), qRound(m_inputRegion.height() * ratio)));
    m_desktop->setInputRegion(winId(), QRegion(device));
}

void PillPanel::setShape(const QPainterPath &shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    applyShape();
}

// As the quick panel does: with a compositor the canvas stays translucent (the card's shadow
// shows), without one only the card's own pixels are the window.
void PillPanel::applyShape()
{
    if (!m_desktop || m_shape.isEmpty())
        return;
    if (m_desktop->composited())
        clearMask();
    else
        setMask(QRegion(m_shape.toFillPolygon().toPolygon()));
}

// The window manager reads this when the window is mapped: all desktops, so the pill shows on
// whichever one is current. Qt has no flag for it.
void PillPanel::prepareForDesktop()
{
    if (QGuiApplication::platformName() != "xcb"_L1)
        return;
    if (!m_desktop)
        m_desktop = std::make_unique<X11FloatingWindow>();
    m_desktop->showOnAllDesktops(winId());
}

void PillPanel::enterEvent(QEnterEvent *event)
{
    reportPointer(event->globalPosition().toPoint());
    QWidget::enterEvent(event);
}

void PillPanel::mouseMoveEvent(QMouseEvent *event)
{
    reportPointer(event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void PillPanel::leaveEvent(QEvent *event)
{
    if (onMouse)
        onMouse(std::nullopt);
    QWidget::leaveEvent(event);
}

// The content's widgets take the pointer's moves before the panel would see them.
bool PillPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        reportPointer(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        break;
    case QEvent::ChildAdded:
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watchPointer(child);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PillPanel::watchPointer(QWidget *widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        watchPointer(child);
}

void PillPanel::reportPointer(QPoint globalPosition)
{
    if (onMouse)
        onMouse(mapFromGlobal(globalPosition));
}

} // namespace talmora
