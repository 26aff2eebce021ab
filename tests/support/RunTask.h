#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace talmora::test {

namespace detail {

template <typename T> struct TaskState
{
    std::optional<T> result;
    bool finished = false;
    QPointer<QEventLoop> loop;
};

template <> struct TaskState<void>
{
    bool finished = false;
    QPointer<QEventLoop> loop;
};

template <typename T>
bool waitFor(const std::shared_ptr<TaskState<T>> &state, std::chrono::milliseconds watchdog)
{
    if (!state->finished) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(watchdog, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(state->finished) << "task did not finish before the watchdog";
    return state->finished;
}

} // namespace detail

// Runs a coroutine to completion in a local event loop; a watchdog fails the test instead of
// letting it hang. A task that finishes after the watchdog touches only the shared state.
template <typename T>
std::optional<T> runTask(QCoro::Task<T> task,
                         std::chrono::milliseconds watchdog = std::chrono::seconds(5))
{
    auto state = std::make_shared<detail::TaskState<T>>();
    task.then([state](T value) {
        state->result = std::move(value);
        state->finished = true;
        if (state->loop)
            state->loop->quit();
    });
    detail::waitFor(state, watchdog);
    return std::move(state->result);
}

inline bool runTask(QCoro::Task<> task,
                    std::chrono::milliseconds watchdog = std::chrono::seconds(5))
{
    auto state = std::make_shared<detail::TaskState<void>>();
    task.then([state] {
        state->finished = true;
        if (state->loop)
            state->loop->quit();
    });
    return detail::waitFor(state, watchdog);
}

} // namespace talmora::test
