/*
 * Draws the time since a moment as text that a one-second timer refreshes. The constructor,
 * setSince and the timer each rebuild the text from the current UTC clock instead of adding up
 * ticks, so a late or missed tick leaves no lasting error. The timer runs only between a show and
 * a hide event.
 */
#include "Brand/Elapsed.h"

#include "Brand/Brand.h"

#include <QPainter>

#include <algorithm>

namespace talmora {

Elapsed::Elapsed(std::optional<QDateTime> since, const QFont &font, QWidget *parent)
    : QWidget(parent), m_since(std::move(since))
{
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tickTimer.setInterval(1000);
    connect(&m_tickTimer, &QTimer::timeout, this, &Elapsed::tick);
    m_text = text(m_since, QDateTime::currentDateTimeUtc());
    setAccessibleName(m_text);
}

void Elapsed::setSince(const std::optional<QDateTime> &since)
{
    if (since == m_since)
        return;
    m_since = since;
    tick();
}

QString Elapsed::text(const std::optional<QDateTime> &since, const QDateTime &now)
{
    const QDateTime start = since.value_or(now);
    // The division drops the part second, and a start later than now gives 0: 125,900 ms become
    // 125 s, shown as 2:05.
    const qint64 seconds = std::max<qint64>(start.msecsTo(now) / 1000, 0);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QSize Elapsed::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("00:00")), fontMetrics().height()};
}

void Elapsed::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Brand::pillMuted());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

void Elapsed::showEvent(QShowEvent *event)
{
    tick();
    m_tickTimer.start();
    QWidget::showEvent(event);
}

void Elapsed::hideEvent(QHideEvent *event)
{
    m_tickTimer.stop();
    QWidget::hideEvent(event);
}

void Elapsed::tick()
{
    m_text = text(m_since, QDateTime::currentDateTimeUtc());
    setAccessibleName(m_text);
    update();
}

} // namespace talmora
