/*
 * Paints a centred row of rounded bars whose heights come from the meter's level, the clock and
 * each bar's place in the row. A frame timer drives the repaints and runs only while the widget is
 * visible and something can move; level changes, setActive and showing the widget all go through
 * updateTimeline to decide that. Heights are computed afresh from the current time, so no
 * animation state is kept between frames.
 */
#include "Brand/WaveBars.h"

#include "Brand/Brand.h"
#include "Brand/PulseDots.h"
#include "Meter/LevelMeter.h"
#include "ReducedMotion.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talmora {

namespace {

constexpr int frameInterval = PulseDots::frameInterval;

} // namespace

WaveBars::WaveBars(LevelMeter *meter, bool active, int count, bool reduceMotion, QWidget *parent)
    : QWidget(parent), m_meter(meter), m_active(active), m_count(std::max(count, 0)),
      m_reduceMotion(reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frameTimer.setInterval(frameInterval);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    if (m_meter)
        connect(m_meter, &LevelMeter::levelChanged, this, &WaveBars::updateTimeline);
    ReducedMotion::follow(this, [this] { update(); });
}

// The envelope is a half sine, 0 at the ends of the row and 1 in the middle. With motion reduced
// and level 0.5, the middle of five bars gets 0.575 and is 3 + 19 × 0.575 = 13.9 high, an end bar
// about 6.8. The clamp keeps heights at 22 or less. The ripple keeps active bars moving in
// silence.
double WaveBars::barHeight(int index, int count, double level, double t, bool active,
                           bool reduceMotion)
{
    const double i = index;
    const double drivenLevel = active ? level : 0.0;
    const double wobble = reduceMotion ? 1.0 : 0.72 + 0.28 * std::sin(0.9 * i + 7 * t);
    const double ripple = !active || reduceMotion ? 0.0 : 0.05 * (1 + std::sin(0.5 * i + 2.4 * t));
    // A single bar is the middle of its row: dividing by count - 1 would divide by zero.
    const double envelope = count > 1 ? std::sin(std::numbers::pi * i / double(count - 1)) : 1.0;
    const double drive = (0.35 + 0.65 * envelope) * drivenLevel * wobble * 1.15;
    return 3 + 19 * std::min(envelope * ripple + drive, 1.0);
}

void WaveBars::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    updateTimeline();
}

QSize WaveBars::sizeHint() const
{
    // Bars and gaps are 3 wide each, so five bars need 27. Without bars the sum would be -3, hence
    // the lower bound.
    return {std::max(m_count * 3 + (m_count - 1) * 3, 0), 22};
}

void WaveBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::pillInk());
    // The QPointer turns null if the meter is destroyed first, and the bars then rest at level 0.
    const double level = m_meter ? m_meter->level() : 0.0;
    const double t = indicatorTime(QDateTime::currentDateTimeUtc());
    const double rowWidth = m_count * 3 + std::max(m_count - 1, 0) * 3;
    double x = (width() - rowWidth) / 2;
    const double middle = height() / 2.0;
    const bool still = ReducedMotion::keepsStill(m_reduceMotion);
    for (int i = 0; i < m_count; ++i) {
        const double h = barHeight(i, m_count, level, t, m_active, still);
        painter.drawRoundedRect(QRectF(x, middle - h / 2, 3, h), 1.5, 1.5);
        x += 6;
    }
}

void WaveBars::showEvent(QShowEvent *event)
{
    updateTimeline();
    QWidget::showEvent(event);
}

void WaveBars::hideEvent(QHideEvent *event)
{
    m_frameTimer.stop();
    QWidget::hideEvent(event);
}

// Inactive bars over a silent meter have nothing to move.
void WaveBars::updateTimeline()
{
    const bool paused = !m_active && (!m_meter || m_meter->level() < 0.02f);
    if (isVisible() && !paused) {
        if (!m_frameTimer.isActive())
            m_frameTimer.start();
    } else {
        m_frameTimer.stop();
        // One last repaint, so the bars settle at their resting heights and don't freeze in the
        // last frame.
        update();
    }
}

} // namespace talmora
