/*
 * Draws the two rings from the clock alone: each frame turns the current time into a phase, and
 * the phase into a rectangle and an opacity. The timer only asks for repaints, so a late or
 * dropped frame never shifts the motion. followMotion() starts and stops it as the widget is shown
 * or the motion setting changes.
 */
#include "Draft/ListeningRing.h"

#include "Brand/Brand.h"
#include "Brand/PulseDots.h"
#include "ReducedMotion.h"

#include <QPainter>

#include <cmath>

namespace talmora {

ListeningRing::ListeningRing(bool reduceMotion, QWidget *parent)
    : QWidget(parent), m_reduceMotion(reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    m_frameTimer.setInterval(1000 / 30);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    ReducedMotion::follow(this, [this] { followMotion(); });
}

// A cycle lasts 1 / 0.8 = 1.25 seconds. At t = 1 ring 0 is at 0.8, while ring 1 reaches 1.3, which
// wraps to 0.3.
double ListeningRing::phase(int ring, double t, bool reduceMotion)
{
    if (reduceMotion)
        return 0.5;
    const double cycle = t * 0.8 + ring * 0.5;
    return cycle - std::floor(cycle);
}

QRectF ListeningRing::ringRect(const QRectF &button, double c)
{
    const double grow = reach * c;
    return button.adjusted(-grow, -grow, grow, grow);
}

double ListeningRing::opacity(double c)
{
    return (1 - c) * 0.55;
}

// The margin is 12 + 1 = 13 on each side; paintEvent() takes the same 13 off to find the button
// again, so both must change together.
void ListeningRing::surround(const QRect &button)
{
    const int margin = int(std::ceil(reach)) + 1;
    setGeometry(button.adjusted(-margin, -margin, margin, margin));
}

void ListeningRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int margin = int(std::ceil(reach)) + 1;
    const QRectF button = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const double t = indicatorTime(QDateTime::currentDateTimeUtc());
    QColor ink = Brand::palette().ink;
    for (int ring = 0; ring < 2; ++ring) {
        const double c = phase(ring, t, ReducedMotion::keepsStill(m_reduceMotion));
        QPainterPath path = Brand::pillRing(ringRect(button, c), 1.5);
        path.setFillRule(Qt::OddEvenFill);
        ink.setAlphaF(float(opacity(c)));
        painter.fillPath(path, ink);
    }
}

void ListeningRing::showEvent(QShowEvent *)
{
    followMotion();
}

void ListeningRing::followMotion()
{
    if (isVisible() && !ReducedMotion::keepsStill(m_reduceMotion))
        m_frameTimer.start();
    else
        m_frameTimer.stop();
    // With the timer stopped, this one repaint draws the still rings.
    update();
}

void ListeningRing::hideEvent(QHideEvent *)
{
    m_frameTimer.stop();
}

} // namespace talmora
