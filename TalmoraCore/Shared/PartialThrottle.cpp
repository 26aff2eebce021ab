/*
 * Spaces out deliveries: the first offer returns a delay, later ones only replace the text, and
 * the caller must call take to end the pending state.
 */
#include "Shared/PartialThrottle.h"

#include <QTimeZone>

namespace talmora {

PartialThrottle::PartialThrottle(double minimumInterval)
    : m_minimumInterval(minimumInterval),
      // The distant past, so the first offer may be delivered at once.
      m_lastDelivery(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc())
{
}

std::optional<double> PartialThrottle::offer(const QString &text, const QDateTime &now)
{
    const std::scoped_lock lock(m_lock);
    if (!m_deliveryPending && m_delivered == text)
        return std::nullopt;
    m_newest = text;
    if (m_deliveryPending)
        return std::nullopt;
    m_deliveryPending = true;
    const double sinceDelivery = double(m_lastDelivery.msecsTo(now)) / 1000.0;
    // With an interval of 0.5 s and a delivery 0.2 s ago the delay is 0.3 s; from 0.5 s on it is
    // 0.
    return std::max(m_minimumInterval - sinceDelivery, 0.0);
}

std::optional<QString> PartialThrottle::take(const QDateTime &now)
{
    const std::scoped_lock lock(m_lock);
    m_deliveryPending = false;
    if (!m_newest)
        return std::nullopt;
    QString text = *std::exchange(m_newest, std::nullopt);
    if (m_delivered == text)
        return std::nullopt;
    m_delivered = text;
    m_lastDelivery = now;
    return text;
}

} // namespace talmora
