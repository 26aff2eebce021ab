#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace talmora {

// A serial work queue: producers on any thread hand items in without waiting, and one worker
// on the creating thread hands them, one at a time and in arrival order, to an asynchronous
// handler. The creating thread must run an event loop: wake-ups reach the worker through it.
template <typename Item> class OrderedPump
{
public:
    using Handler = std::function<QCoro::Task<>(Item)>;

    // Starts the worker at once.
    explicit OrderedPump(Handler handler) : m_state(std::make_shared<State>(std::move(handler)))
    {
        drain(m_state);
    }

    // Closes the queue without cancelling: the worker handles what is queued, then ends.
    ~OrderedPump() { m_state->close(false); }

    OrderedPump(const OrderedPump &) = delete;
    OrderedPump &operator=(const OrderedPump &) = delete;

    // Any thread, never waits for the worker. An item after finish or cancel is dropped.
    void enqueue(Item item)
    {
        bool wasEmpty = false;
        {
            const std::scoped_lock lock(m_state->mutex);
            if (m_state->closed)
                return;
            wasEmpty = m_state->queue.empty();
            m_state->queue.push_back(std::move(item));
        }
        // The worker only sleeps on an empty queue, so only the first item needs to wake it.
        if (wasEmpty)
            m_state->wakeLater();
    }

    // Closes the queue, then returns once every item handed in before has been handled and the
    // worker has ended. Called on the creating thread.
    QCoro::Task<> finish()
    {
        const std::shared_ptr<State> state = m_state;
        state->close(false);
        co_await Ended{*state};
    }

    // Closes the queue and drops what is queued; a handler call already running runs on.
    void cancel() { m_state->close(true); }

private:
    struct DeleteLater
    {
        void operator()(QObject *object) const { object->deleteLater(); }
    };

    struct State : std::enable_shared_from_this<State>
    {
        explicit State(Handler handler) : handler(std::move(handler)), context(new QObject) {}

        void close(bool cancelling)
        {
            {
                const std::scoped_lock lock(mutex);
                closed = true;
                if (cancelling) {
                    cancelled = true;
                    queue.clear();
                }
            }
            wakeLater();
        }

        // Resumes the sleeping worker on the creating thread. The worker may end during the
        // call and release the state: the context then goes later, not inside its own event.
        void wakeLater()
        {
            QMetaObject::invokeMethod(
                context.get(),
                [weak = this->weak_from_this()] {
                    const std::shared_ptr<State> state = weak.lock();
                    if (!state)
                        return;
                    if (std::coroutine_handle<> worker = std::exchange(state->sleepingWorker, {}))
                        worker.resume();
                },
                Qt::QueuedConnection);
        }

        const Handler handler;
        // Lives on the creating thread: wake-ups are delivered through its event queue.
        const std::unique_ptr<QObject, DeleteLater> context;

        std::mutex mutex;
        std::deque<Item> queue;
        bool closed = false;
        bool cancelled = false;

        // Touched on the creating thread only.
        std::coroutine_handle<> sleepingWorker;
        bool ended = false;
        std::vector<std::coroutine_handle<>> finishing;
    };

    // Suspends the worker until an item is queued or the queue is closed.
    struct Wake
    {
        State &state;
        bool await_ready()
        {
            const std::scoped_lock lock(state.mutex);
            return !state.queue.empty() || state.closed;
        }
        void await_suspend(std::coroutine_handle<> worker) { state.sleepingWorker = worker; }
        void await_resume() {}
    };

    struct Ended
    {
        State &state;
        bool await_ready() const { return state.ended; }
        void await_suspend(std::coroutine_handle<> waiter) { state.finishing.push_back(waiter); }
        void await_resume() {}
    };

    // The worker keeps the state alive, so it goes on after the pump is released.
    static QCoro::Task<> drain(std::shared_ptr<State> state)
    {
        for (;;) {
            co_await Wake{*state};
            std::optional<Item> item;
            {
                const std::scoped_lock lock(state->mutex);
                if (state->cancelled || (state->queue.empty() && state->closed))
                    break;
                if (state->queue.empty())
                    continue;
                item.emplace(std::move(state->queue.front()));
                state->queue.pop_front();
            }
            co_await state->handler(std::move(*item));
        }
        state->ended = true;
        for (std::coroutine_handle<> waiter : std::exchange(state->finishing, {}))
            waiter.resume();
    }

    std::shared_ptr<State> m_state;
};

} // namespace talmora
