#include "Shell/SingleInstance.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace talmora::test {
namespace {

// The running copy, listening on a thread of its own: a later start waits until the listener
// has read its whole line.
class RunningCopy : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        instance = new SingleInstance(folder.filePath(u"instance"_s));
        instance->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, instance, &QObject::deleteLater);
        QObject::connect(instance, &SingleInstance::argumentsReceived, instance,
                         [this](const QStringList &arguments) {
                             const QMutexLocker lock(&mutex);
                             received.append(arguments);
                         });
        thread.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            instance, [this] { return instance->listen(); }, Qt::BlockingQueuedConnection,
            &listening);
        ASSERT_TRUE(listening);
    }

    void TearDown() override
    {
        thread.quit();
        thread.wait();
    }

    QList<QStringList> receivedSoFar()
    {
        const QMutexLocker lock(&mutex);
        return received;
    }

    QTemporaryDir folder;
    QThread thread;
    SingleInstance *instance = nullptr;
    QMutex mutex;
    QList<QStringList> received;
};

struct HandOverCase
{
    const char *name;
    QStringList arguments;
    bool taken;
};

// The wire form of one argument of the given length is that length plus the brackets and
// quotes: ["…"].
QStringList oneArgumentOnTheWire(qsizetype wireLength)
{
    return {QString(wireLength - 4, u'a')};
}

const HandOverCase kHandOverCases[] = {
    {"argumentStartingWithAByteOrderMark", {QString(QChar(0xFEFF)) + u"--open"_s}, true},
    {"byteOrderMarkAlone", {QString(QChar(0xFEFF)), QString()}, true},
    {"messageAtTheLimit", oneArgumentOnTheWire(SingleInstance::maxMessageSize), true},
    {"messageOverTheLimit", oneArgumentOnTheWire(SingleInstance::maxMessageSize + 1), false},
};

class HandOver : public RunningCopy, public testing::WithParamInterface<HandOverCase>
{
};

// What a later start hands over arrives as it was; what the running copy would not take is
// refused by the later start, never reported as handed over.
TEST_P(HandOver, DeliversExactlyWhatItReportsHandedOver)
{
    const HandOverCase &row = GetParam();
    ASSERT_EQ(SingleInstance::encode(oneArgumentOnTheWire(100)).size(), 101);

    const bool handed = SingleInstance::handOver(row.arguments, folder.filePath(u"instance"_s), 5s);
    EXPECT_EQ(handed, row.taken);
    // A short hand-over after it shows what the running copy did with the first.
    ASSERT_TRUE(SingleInstance::handOver({u"next"_s}, folder.filePath(u"instance"_s), 5s));
    ASSERT_TRUE(QTest::qWaitFor([this] {
        const QList<QStringList> sofar = receivedSoFar();
        return !sofar.isEmpty() && sofar.constLast() == QStringList{u"next"_s};
    }));
    QList<QStringList> expected;
    if (row.taken)
        expected.append(row.arguments);
    expected.append(QStringList{u"next"_s});
    EXPECT_EQ(receivedSoFar(), expected);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, HandOver, testing::ValuesIn(kHandOverCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
} // namespace talmora::test
