#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

namespace talmora {

// The time the indicators animate on: seconds since 1 January 2001.
double indicatorTime(const QDateTime &now);

// Three dots in the always-dark surfaces' ink that brighten in turn while the system gets
// ready, finishes or rewrites.
class PulseDots : public QWidget
{
    Q_OBJECT

public:
    // Frames of the indicators' animations.
    static constexpr int frameInterval = 1000 / 30;

    explicit PulseDots(bool reduceMotion, QWidget *parent = nullptr);

    static double opacity(int index, double t, bool reduceMotion);

    QSize sizeHint() const override;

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
