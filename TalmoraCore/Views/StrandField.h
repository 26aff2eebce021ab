#pragma once

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace talmora {

// One strand's waves: four frequencies (turns along the strand), four phases (turns), the
// weight of the two waves of each axis, and its own rate of turning.
struct StrandSeed
{
    double fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;
    double px1 = 0, px2 = 0, py1 = 0, py2 = 0;
    double mix = 0, speed = 0;

    friend bool operator==(const StrandSeed &, const StrandSeed &) = default;
};

// The same seed gives the same strands on every surface and in every process.
std::vector<StrandSeed> makeSeeds(int count, quint32 seed);

// The values of one drawn frame.
struct StrandFrame
{
    double time = 0;
    double churn = 0;
    double progress = 0;
    double intro = 0;
    double level = 0;
    double wave = 0;
};

// The animation state of one strand field.
struct StrandMotion
{
    std::vector<StrandSeed> seeds;
    std::optional<double> started;
    std::optional<double> last;
    double churn = 0;
    double shown = 0;
    double velocity = 0;
    double level = 0;

    // Advances to `now` (seconds) toward the progress and level, each clamped to 0 to 1.
    StrandFrame advance(double now, double progress, double level);
};

// Thin strands wound into a knot that unwind into ruled lines as `progress` goes from 0 to 1;
// the knot turns slowly and swells with `level`. Animates only while visible; one still
// picture under reduced motion. Decorative: it takes no input and has no accessible text.
class StrandField : public QWidget
{
    Q_OBJECT

public:
    static constexpr quint32 seed = 20261009;

    StrandField(double progress, double level, const QColor &color, QPointF knotCenter,
                double knotRadius, int lineCount, double bandLower, double bandUpper,
                bool reduceMotion, QWidget *parent = nullptr);

    void setProgress(double progress);
    void setLevel(double level);

    // Draws one frame of the given values into a rectangle of the given size.
    void paintFrame(QPainter &painter, QSizeF size, const StrandFrame &frame);
    // The frame for now: the animation's next step, or the still picture.
    StrandFrame nextFrame();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Runs the frames while shown and moving; the desktop's setting may change at any time.
    void followMotion();
    int strandCount() const;

    double m_progress;
    double m_level;
    QColor m_color;
    QPointF m_knotCenter;
    double m_knotRadius;
    int m_lineCount;
    double m_bandLower;
    double m_bandUpper;
    // Kept still whatever the desktop says.
    bool m_reduceMotion;
    StrandMotion m_motion;
    QElapsedTimer m_clock;
    QTimer m_frameTimer;
};

} // namespace talmora
