/*
 * Lets coroutines wait for a single opening. Waiters gather under the lock through hold; open
 * takes them all and posts one event each to the receiver, whose thread resumes them.
 */
#include "Shared/PriorityLatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace talmora {

namespace {

const QEvent::Type resumeType = static_cast<QEvent::Type>(QEvent::registerEventType());

class ResumeEvent : public QEvent
{
public:
    explicit ResumeEvent(std::coroutine_handle<> waiter) : QEvent(resumeType), waiter(waiter) {}

    const std::coroutine_handle<> waiter;
};

// Resumes waiters on the thread it lives on.
class Resumer : public QObject
{
public:
    bool event(QEvent *event) override
    {
        // Other events must reach QObject, which also carries out the deferred deletion that
        // LaterDelete asks for.
        if (event->type() != resumeType)
            return QObject::event(event);
        static_cast<ResumeEvent *>(event)->waiter.resume();
        return true;
    }
};

} // namespace

PriorityLatch::PriorityLatch() : m_receiver(new Resumer) {}

PriorityLatch::~PriorityLatch() = default;

void PriorityLatch::LaterDelete::operator()(QObject *receiver) const
{
    receiver->deleteLater();
}

void PriorityLatch::open()
{
    std::vector<std::coroutine_handle<>> waiters;
    {
        const std::scoped_lock lock(m_lock);
        if (m_open)
            return;
        m_open = true;
        // Taking the list under the lock lets the posting below run without it.
        waiters.swap(m_waiters);
    }
    for (const std::coroutine_handle<> waiter : waiters)
        QCoreApplication::postEvent(m_receiver.get(), new ResumeEvent(waiter),
                                    Qt::HighEventPriority);
}

bool PriorityLatch::isOpen() const
{
    const std::scoped_lock lock(m_lock);
    return m_open;
}

bool PriorityLatch::hold(std::coroutine_handle<> waiter)
{
    const std::scoped_lock lock(m_lock);
    // Checked under the same lock as the opening, so an open that falls between await_ready and
    // this call is not missed: the coroutine simply carries on.
    if (m_open)
        return false;
    m_waiters.push_back(waiter);
    return true;
}

} // namespace talmora
