/*
 * Records posts and calls the matching observers on the posting thread before post returns. The
 * mutex covers the lists but not the handlers.
 */
#include "fake/FakeNotifyCenter.h"

namespace talmora {

void FakeNotifyCenter::post(const QString &name)
{
    QList<Registration> receivers;
    {
        const std::scoped_lock lock(m_mutex);
        m_posted.append(name);
        // Copies the receivers, so what a handler registers or removes takes effect from the next
        // post; an observer must therefore stay valid until the current one has finished.
        for (const Registration &registration : std::as_const(m_registrations)) {
            if (registration.name == name)
                receivers.append(registration);
        }
    }
    // Delivered outside the lock: a handler may post or unregister.
    for (const Registration &registration : std::as_const(receivers))
        registration.delivery(registration.observer);
}

void FakeNotifyCenter::addObserver(void *observer, Delivery delivery, const QString &name)
{
    const std::scoped_lock lock(m_mutex);
    // Repeated registrations are kept, and each gets its own delivery.
    m_registrations.append({observer, delivery, name});
}

void FakeNotifyCenter::removeObserver(void *observer, const QString &name)
{
    const std::scoped_lock lock(m_mutex);
    // Removes all registrations of this observer for the name, repeated ones included.
    m_registrations.removeIf([&](const Registration &registration) {
        return registration.observer == observer && registration.name == name;
    });
}

QStringList FakeNotifyCenter::posted() const
{
    const std::scoped_lock lock(m_mutex);
    return m_posted;
}

void FakeNotifyCenter::clearPosted()
{
    const std::scoped_lock lock(m_mutex);
    m_posted.clear();
}

int FakeNotifyCenter::observerCount() const
{
    const std::scoped_lock lock(m_mutex);
    return int(m_registrations.size());
}

} // namespace talmora
