#pragma once

#include <coroutine>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace talmora {

// A gate that opens once, from any thread, for the coroutines of the thread that made it. The
// opening resumes them through an event posted ahead of that thread's other posted events, so a
// wait the user sees goes on before queued redraws and the like.
class PriorityLatch
{
public:
    PriorityLatch();
    ~PriorityLatch();
    PriorityLatch(const PriorityLatch &) = delete;
    PriorityLatch &operator=(const PriorityLatch &) = delete;

    // Any thread; an opening after the first does nothing.
    void open();
    bool isOpen() const;

    class Awaiter
    {
    public:
        explicit Awaiter(PriorityLatch &latch) : m_latch(latch) {}
        bool await_ready() const { return m_latch.isOpen(); }
        bool await_suspend(std::coroutine_handle<> waiter) { return m_latch.hold(waiter); }
        void await_resume() const {}

    private:
        PriorityLatch &m_latch;
    };
    Awaiter operator co_await() { return Awaiter(*this); }

private:
    struct LaterDelete
    {
        void operator()(QObject *receiver) const;
    };

    // Whether the waiter waits: false once the latch is open.
    bool hold(std::coroutine_handle<> waiter);

    mutable std::mutex m_lock;
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
    // Lives on the making thread; the latch may end on another one.
    const std::unique_ptr<QObject, LaterDelete> m_receiver;
};

} // namespace talmora
