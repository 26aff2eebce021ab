#pragma once

#include <QObject>
#include <QTimer>

namespace talmora::test {

// A point where a fake's coroutine waits until the test opens it. Awaiting a signal of Qt's
// own classes (a timer's timeout) through QCoro binds a reference to their private signal tag,
// which is undefined behaviour; this signal has no tag.
class Gate : public QObject
{
    Q_OBJECT

public:
    // Opens on the next turn of the event loop, so that the test's own step ends first.
    void open() { QTimer::singleShot(0, this, &Gate::opened); }

Q_SIGNALS:
    void opened();
};

} // namespace talmora::test
