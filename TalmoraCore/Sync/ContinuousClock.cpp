#include "Sync/ContinuousClock.h"

#include <QCoro/QCoroTimer>
#include <QSocketNotifier>

#include <coroutine>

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

// Resumes the waiting coroutine once the notifier's descriptor becomes readable.
class Fired
{
public:
    explicit Fired(QSocketNotifier &notifier) : m_notifier(notifier) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        QSocketNotifier *notifier = &m_notifier;
        QObject::connect(
            notifier, &QSocketNotifier::activated, notifier,
            [notifier, waiter] {
                notifier->setEnabled(false);
                // The notifier lives in the waiting frame: resume from the event loop, not
                // from inside its own signal.
                QMetaObject::invokeMethod(
                    notifier, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}

private:
    QSocketNotifier &m_notifier;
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
    QSocketNotifier notifier(timer.fd(), QSocketNotifier::Read);
    // Firing the timer at once wakes the wait through its usual path, from any thread.
    const std::stop_callback onStop(cancel, [&timer] { timer.arm(1ns); });
    co_await Fired(notifier);
}

} // namespace talmora::ContinuousClock
