#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace talmora {

class LevelMeter;

// A row of vertical bars that follow the microphone level while listening.
class WaveBars : public QWidget
{
    Q_OBJECT

public:
    WaveBars(LevelMeter *meter, bool active, int count, bool reduceMotion,
             QWidget *parent = nullptr);

    // The height in points of bar `index` of `count` at time t, for the level.
    static double barHeight(int index, int count, double level, double t, bool active,
                            bool reduceMotion);

    // Whether the bars follow the meter; a view that stays built across capture states sets it.
    void setActive(bool active);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTimeline();

    QPointer<LevelMeter> m_meter;
    bool m_active;
    int m_count;
    bool m_reduceMotion;
    QTimer m_frameTimer;
};

} // namespace talmora
