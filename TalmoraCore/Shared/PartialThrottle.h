#pragma once

#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

namespace talmora {

// Limits how often changing partial transcript texts are delivered. It keeps only the newest
// text; an offer that needs a delivery tells the caller when to take it. Safe to share
// between the threads that offer and the one that delivers.
class PartialThrottle
{
public:
    explicit PartialThrottle(double minimumInterval);

    // Records a new partial text; gives the delay in seconds after which the caller is to take
    // it, or nothing when no new delivery needs scheduling.
    std::optional<double> offer(const QString &text, const QDateTime &now);
    // The text to deliver now, or nothing.
    std::optional<QString> take(const QDateTime &now);

private:
    const double m_minimumInterval;
    std::mutex m_lock;
    std::optional<QString> m_newest;
    std::optional<QString> m_delivered;
    QDateTime m_lastDelivery;
    bool m_deliveryPending = false;
};

} // namespace talmora
