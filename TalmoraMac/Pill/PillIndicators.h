#pragma once

#include "Brand/PulseDots.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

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

// A minutes-and-seconds clock since a moment, ticking once a second.
class Elapsed : public QWidget
{
    Q_OBJECT

public:
    Elapsed(std::optional<QDateTime> since, const QFont &font, QWidget *parent = nullptr);

    // "%d:%02d" of the whole seconds from the start (or now) to now, never below 0.
    static QString text(const std::optional<QDateTime> &since, const QDateTime &now);

    QString currentText() const { return m_text; }
    // The clock counts from another moment from now on.
    void setSince(const std::optional<QDateTime> &since);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();

    std::optional<QDateTime> m_since;
    QString m_text;
    QTimer m_tickTimer;
};

} // namespace talmora
