#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <stop_token>

namespace talmora::ContinuousClock {

// Waits on the clock that keeps counting while the machine sleeps (CLOCK_BOOTTIME), so a wait
// that spans a suspend ends on time after the resume rather than that much later. A stop
// request ends the wait early: made on the waiting thread, the waiter resumes before
// request_stop returns; from another thread, through the event loop. An interrupted wait is
// not an error, the caller checks its token afterwards.
QCoro::Task<> sleep(std::chrono::nanoseconds duration, std::stop_token cancel = {});

} // namespace talmora::ContinuousClock
