/*
 * Animates three dots by repainting on a timer. Each paint works out the opacities from the clock
 * alone, so no phase is stored and dots in several places stay in step. followMotion decides
 * whether the timer runs, both on a show event and from the callback given to
 * ReducedMotion::follow.
 */
#include "Brand/PulseDots.h"

#include "Brand/Brand.h"
#include "ReducedMotion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talmora {

namespace {
constexpr qint64 referenceDateSeconds = 978307200;
}

double indicatorTime(const QDateTime &now)
{
    return double(now.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateSeconds);
}

PulseDots::PulseDots(bool reduceMotion, QWidget *parent)
    : QWidget(parent), m_reduceMotion(reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frameTimer.setInterval(frameInterval);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    ReducedMotion::follow(this, [this] { followMotion(); });
}

double PulseDots::opacity(int index, double t, bool reduceMotion)
{
    if (reduceMotion)
        return 0.8;
    // The sine's negative half is cut to 0, so a dot rests at 0.35 for half of each 2π/5 ≈ 1.26 s
    // cycle. Each dot lags the one before by 0.8 / 5 = 0.16 s.
    return 0.35 + 0.65 * std::max(0.0, std::sin(5 * t - 0.8 * index));
}

QSize PulseDots::sizeHint() const
{
    return {3 * 5 + 2 * 4, 22};
}

void PulseDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double t = indicatorTime(QDateTime::currentDateTimeUtc());
    double x = (width() - 23) / 2.0;
    const double y = height() / 2.0 - 2.5;
    for (int i = 0; i < 3; ++i) {
        QColor colour = Brand::pillInk();
        colour.setAlphaF(float(opacity(i, t, ReducedMotion::keepsStill(m_reduceMotion))));
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(x, y, 5, 5));
        x += 9;
    }
}

void PulseDots::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followMotion();
}

void PulseDots::followMotion()
{
    if (isVisible() && !ReducedMotion::keepsStill(m_reduceMotion))
        m_frameTimer.start();
    else
        m_frameTimer.stop();
    // When the timer has just stopped, this one repaint brings the dots to their still opacity.
    update();
}

void PulseDots::hideEvent(QHideEvent *event)
{
    m_frameTimer.stop();
    QWidget::hideEvent(event);
}

} // namespace talmora
