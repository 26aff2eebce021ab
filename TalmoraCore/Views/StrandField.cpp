/*
 * Draws seeded strands as a knot that unwinds into ruled lines, one painted frame at a time. A 16
 * ms timer only asks for repaints; each paint advances the motion state by the clock time elapsed
 * and computes the points afresh from the resulting frame and the strand seeds. The setters store
 * targets that the motion eases toward on later frames. When motion is kept still, the timer stops
 * and the frame is built straight from the stored progress, bypassing the motion state.
 */
#include "Views/StrandField.h"

#include "Views/AccessibleDecoration.h"

#include "ReducedMotion.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talmora {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// Mulberry32 over a 32-bit state, as a number in [0, 1).
double nextValue(quint32 &state)
{
    state += 0x6D2B79F5u;
    quint32 z = state;
    z = (z ^ (z >> 15)) * (z | 1u);
    z ^= z + (z ^ (z >> 7)) * (z | 61u);
    z ^= z >> 14;
    return double(z) / 4294967296.0;
}

double smoothstep(double e)
{
    return e * e * (3 - 2 * e);
}

} // namespace

// Each strand takes ten draws in a fixed order, so a larger count only appends strands and leaves
// the earlier ones as they were. The speed lies between -0.035 and 0.035, which turns some strands
// backwards.
std::vector<StrandSeed> makeSeeds(int count, quint32 seed)
{
    std::vector<StrandSeed> seeds;
    quint32 state = seed;
    for (int i = 0; i < count; ++i) {
        double u[10];
        for (double &value : u)
            value = nextValue(state);
        seeds.push_back({0.55 + 1.5 * u[0], 1.4 + 2.4 * u[1], 0.55 + 1.5 * u[2], 1.4 + 2.4 * u[3],
                         u[4], u[5], u[6], u[7], 0.55 + 0.25 * u[8], 0.07 * (u[9] - 0.5)});
    }
    return seeds;
}

StrandFrame StrandMotion::advance(double now, double progress, double input)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    const double l = std::clamp(input, 0.0, 1.0);
    // The first call only sets the starting point: progress and level are taken without easing,
    // and intro begins at 0.
    if (!started || !last) {
        started = now;
        last = now;
        shown = p;
        level = l;
        return {0, 0, p, 0, l, 1.2};
    }
    // A gap in painting, such as a hidden spell, counts as at most 50 ms, which keeps the spring
    // step stable.
    const double dt = std::clamp(now - *last, 0.0, 0.05);
    last = now;
    // Critically damped: stiffness 7.5², damping 2 × 7.5.
    velocity += dt * (-56.25 * (shown - p) - 15 * velocity);
    // Uses the velocity just updated: from rest at 0 toward 1 with dt 0.016, velocity becomes 0.9
    // and shown 0.0144.
    shown += dt * velocity;
    if (std::abs(shown - p) < 0.0005 && std::abs(velocity) < 0.0005) {
        shown = p;
        velocity = 0;
    }
    level += (1 - std::exp(-dt / 0.15)) * (l - level);
    // Summed up rather than computed from time, so a change of level alters the pace, between 1
    // and 6 per second, without a jump in the phases.
    churn += (level * 5 + 1) * dt;
    const double time = now - *started;
    const double q = std::min(time / 1.8, 1.0);
    return {time, churn, std::clamp(shown, 0.0, 1.0), smoothstep(q), level, 1.2};
}

StrandField::StrandField(double progress, double level, const QColor &color, QPointF knotCenter,
                         double knotRadius, int lineCount, double bandLower, double bandUpper,
                         bool reduceMotion, QWidget *parent)
    : QWidget(parent), m_progress(progress), m_level(level), m_color(color),
      m_knotCenter(knotCenter), m_knotRadius(knotRadius), m_lineCount(lineCount),
      m_bandLower(bandLower), m_bandUpper(bandUpper), m_reduceMotion(reduceMotion)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    treatAsDecoration(staticMetaObject);
    m_clock.start();
    m_frameTimer.setInterval(16);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    ReducedMotion::follow(this, [this] { followMotion(); });
}

void StrandField::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void StrandField::setLevel(double level)
{
    m_level = level;
    update();
}

// Counts below 2 give a single strand, for which paintFrame has to skip its divisions by n - 1.
int StrandField::strandCount() const
{
    return m_lineCount >= 2 ? m_lineCount : 1;
}

StrandFrame StrandField::nextFrame()
{
    const int n = strandCount();
    if (int(m_motion.seeds.size()) != n)
        m_motion.seeds = makeSeeds(n, seed);
    // The still frame has intro at 1 and no wave or level, so it shows the fully faded-in picture
    // at the stored progress.
    if (ReducedMotion::keepsStill(m_reduceMotion))
        return {0, 0, std::clamp(m_progress, 0.0, 1.0), 1, 0, 0};
    return m_motion.advance(double(m_clock.nsecsElapsed()) / 1e9, m_progress, m_level);
}

void StrandField::paintFrame(QPainter &painter, QSizeF size, const StrandFrame &frame)
{
    const int n = strandCount();
    if (int(m_motion.seeds.size()) != n)
        m_motion.seeds = makeSeeds(n, seed);
    const double w = size.width();
    const double h = size.height();
    const QPointF centre(m_knotCenter.x() * w, m_knotCenter.y() * h);
    const double r0 = m_knotRadius * std::min(w, h);
    const double y0 = m_bandLower * h;
    const double gap = n >= 2 ? (m_bandUpper - m_bandLower) * h / double(n - 1) : 0.0;
    const double theta = 0.035 * frame.churn;
    const double radius = (1 + 0.07 * frame.level) * r0 * (0.72 + 0.28 * frame.intro) *
                          (1 + 0.018 * std::sin(0.9 * frame.time));
    const double cosTheta = std::cos(theta);
    const double sinTheta = std::sin(theta);

    QPainterPath passes[2];
    QPointF points[64];
    for (int i = 0; i < n; ++i) {
        const StrandSeed &s = m_motion.seeds[std::size_t(i)];
        const double delay = n > 1 ? 0.3 * i / double(n - 1) : 0.0;
        const double phi = s.speed * frame.churn;
        const double lineY = y0 + gap * i;
        const double ripplePhase = 0.7 * frame.time + 0.4 * i;
        for (int j = 0; j < 64; ++j) {
            const double u = j / 63.0;
            // Strands unwind in turn, each from its start to its end. At progress 0.5 the first
            // point of the first strand is done, 2 × 0.5 = 1, while the last point of the last of
            // several strands is only starting, 2 × (0.5 - 0.5) = 0; it arrives exactly at
            // progress 1.
            const double b =
                smoothstep(std::clamp(2 * (frame.progress - (0.2 * u + delay)), 0.0, 1.0));
            QPointF knot;
            if (b < 1) {
                const double x = s.mix * std::sin(twoPi * (s.fx1 * u + s.px1 + phi)) +
                                 (1 - s.mix) * std::sin(twoPi * (s.fx2 * u + s.px2 - 0.7 * phi));
                const double y = (1 - s.mix) * std::sin(twoPi * (s.fy2 * u + s.py2 + phi)) +
                                 s.mix * std::cos(twoPi * (s.fy1 * u + s.py1 + 0.8 * phi));
                // The weights of each axis sum to 1, so x and y stay within -1 to 1, and this maps
                // their square onto the unit disc: the corner (1, 1) lands at about (0.71, 0.71)
                // before y is flattened by 0.92.
                const double xd = x * std::sqrt(1 - y * y / 2);
                const double yd = 0.92 * y * std::sqrt(1 - x * x / 2);
                knot = centre + radius * QPointF(xd * cosTheta - yd * sinTheta,
                                                 yd * cosTheta + xd * sinTheta);
            }
            QPointF line;
            if (b > 0) {
                line = QPointF(-0.04 * w + 1.08 * w * u,
                               lineY + frame.wave * std::sin(twoPi * 1.2 * u + ripplePhase));
            }
            points[j] = knot + b * (line - knot);
        }
        // Strands 4, 12, 20 and so on go into the second, wider and more opaque pass, drawn over
        // the rest.
        QPainterPath &path = passes[i % 8 == 4 ? 1 : 0];
        path.moveTo(points[0]);
        for (int j = 1; j < 64; ++j)
            path.lineTo(points[j]);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const double opacities[2] = {(0.07 * frame.progress + 0.11) * frame.intro,
                                 0.5 * frame.intro + 0.38 * frame.progress};
    const double widths[2] = {0.8, 1.15};
    // How many device pixels a unit of the drawing covers.
    const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    for (int pass = 0; pass < 2; ++pass) {
        const double devicePixels = widths[pass] * scale;
        // Lines of about a device pixel go through the painter's hairline path, many times
        // faster than its stroker: one device pixel wide, the alpha carrying the width.
        const bool hairline = devicePixels <= 1.5;
        QColor colour = m_color;
        // At scale 1 the widths 0.8 and 1.15 are both hairlines and multiply the alpha; at scale 2
        // they cover 1.6 and 2.3 pixels and are stroked. The clamp is needed because a factor
        // above 1 can push the alpha past 1.
        colour.setAlphaF(float(std::clamp(
            opacities[pass] * m_color.alphaF() * (hairline ? devicePixels : 1.0), 0.0, 1.0)));
        QPen pen(colour, widths[pass], Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        if (hairline) {
            pen.setWidthF(1);
            pen.setCosmetic(true);
        }
        painter.setPen(pen);
        painter.drawPath(passes[pass]);
    }
}

void StrandField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFrame(painter, size(), nextFrame());
}

void StrandField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followMotion();
}

void StrandField::followMotion()
{
    if (isVisible() && !ReducedMotion::keepsStill(m_reduceMotion))
        m_frameTimer.start();
    else
        m_frameTimer.stop();
    // Repaints even when the timer has just stopped, so the still picture replaces the last moving
    // frame.
    update();
}

void StrandField::hideEvent(QHideEvent *event)
{
    m_frameTimer.stop();
    QWidget::hideEvent(event);
}

} // namespace talmora
