#pragma once

#include "NotifyCenter.h"

#include <QList>
#include <QStringList>

#include <mutex>

namespace talmora {

// Delivers posts synchronously to the observers of this process and records every post.
class FakeNotifyCenter : public NotifyCenter
{
public:
    void post(const QString &name) override;
    void addObserver(void *observer, Delivery delivery, const QString &name) override;
    void removeObserver(void *observer, const QString &name) override;

    QStringList posted() const;
    void clearPosted();
    int observerCount() const;

private:
    struct Registration
    {
        void *observer;
        Delivery delivery;
        QString name;
    };

    mutable std::mutex m_mutex;
    QStringList m_posted;
    QList<Registration> m_registrations;
};

} // namespace talmora
