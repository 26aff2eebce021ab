#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace talmora::test {

// Delivers what a test left in the event queue once it has ended, as the application's own
// loop would: continuations waiting for those events run to their end and free their frames
// (or show a fault now, where the application would meet it), and objects handed to
// deleteLater go. No event loop runs after the last test otherwise.
class LeftEvents : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

inline void installLeftEvents()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftEvents);
}

} // namespace talmora::test
