#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

namespace talmora {

// Two rings that grow from the start button's outline to 12 points beyond it and fade, half a
// cycle apart, while the microphone listens. It lies behind the button, takes no clicks and is
// hidden from assistive technology; under reduced motion both stand still halfway out.
class ListeningRing : public QWidget
{
    Q_OBJECT

public:
    // How far beyond the button the rings reach.
    static constexpr double reach = 12;

    ListeningRing(bool reduceMotion, QWidget *parent = nullptr);

    // Ring i's phase in [0, 1) at time t (seconds since 1 January 2001).
    static double phase(int ring, double t, bool reduceMotion);
    // The rectangle ring of phase c is drawn in, around the button's rectangle.
    static QRectF ringRect(const QRectF &button, double c);
    static double opacity(double c);

    // Places the rings around the button's rectangle, in the parent's coordinates.
    void surround(const QRect &button);
    bool animating() const { return m_frameTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Runs the frames while shown and moving; the desktop's setting may change at any time.
    void followMotion();

    // Kept still whatever the desktop says.
    bool m_reduceMotion;
    QTimer m_frameTimer;
};

} // namespace talmora
