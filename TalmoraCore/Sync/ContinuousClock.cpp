#include "Sync/ContinuousClock.h"

#include <QCoro/QCoroTimer>
#include <QSocketNotifier>
#include <QThread>

#include <coroutine>
#include <utility>

#include <sys/timerfd.h>
#include <unistd.h>

namespace talmora::ContinuousClock {

namespace {

class BootTimer
{
public:
    BootTimer() : m_fd(timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {}
    ~BootTimer()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    BootTimer(const BootTimer &) = delete;
    BootTimer &operator=(const BootTimer &) = delete;

    int fd() const { return m_fd; }

    // Fires once, the duration from now; may be called from any thread.
    bool arm(std::chrono::nanoseconds duration) const
    {
        using namespace std::chrono;
        const seconds whole = duration_cast<seconds>(duration);
        itimerspec spec{};
        spec.it_value.tv_sec = whole.count();
        spec.it_value.tv_nsec = (duration - whole).count();
        return timerfd_settime(m_fd, 0, &spec, nullptr) == 0;
    }

private:
    const int m_fd;
};

// The waiting coroutine of one sleep: resumed once, when the timer fires or when the wait is
// stopped, whichever comes first.
class Wait
{
public:
    explicit Wait(int fd) : m_notifier(fd, QSocketNotifier::Read) {}

    // The awaitable that suspends the coroutine until the wait ends.
    auto until()
    {
        struct Awaiter
        {
            Wait &wait;
            bool await_ready() const noexcept { return wait.m_stopped; }
            void await_suspend(std::coroutine_handle<> waiter) { wait.suspend(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

    // On the waiting thread the wait ends here and now, so that a wait stopped by its owner's
    // destructor finishes, and its frame is freed, even when no event loop runs again.
    // Returns false on any other thread.
    bool stopHere()
    {
        if (QThread::currentThread() != m_notifier.thread())
            return false;
        m_stopped = true;
        m_notifier.setEnabled(false);
        resume();
        return true;
    }

private:
    void suspend(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        QSocketNotifier *notifier = &m_notifier;
        QObject::connect(
            notifier, &QSocketNotifier::activated, notifier,
            [this, notifier] {
                notifier->setEnabled(false);
                // The notifier lives in the waiting frame: resume from the event loop, not
                // from inside its own signal.
                QMetaObject::invokeMethod(
                    notifier, [this] { resume(); }, Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
    }

    void resume()
    {
        if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    QSocketNotifier m_notifier;
    std::coroutine_handle<> m_waiter;
    bool m_stopped = false;
};

} // namespace

QCoro::Task<> sleep(std::chrono::nanoseconds duration, std::stop_token cancel)
{
    using namespace std::chrono_literals;
    if (cancel.stop_requested() || duration <= 0ns)
        co_return;
    const BootTimer timer;
    if (timer.fd() < 0 || !timer.arm(duration)) {
        // Out of descriptors: the monotonic clock is the closest stand-in.
        co_await QCoro::sleepFor(duration);
        co_return;
    }
    Wait wait(timer.fd());
    // From another thread, firing the timer at once wakes the wait through its usual path.
    const std::stop_callback onStop(cancel, [&timer, &wait] {
        if (!wait.stopHere())
            timer.arm(1ns);
    });
    co_await wait.until();
}

} // namespace talmora::ContinuousClock
