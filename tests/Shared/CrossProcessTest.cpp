/*
 * Runs one exchange between two processes over one store: the test starts a helper program, waits
 * until it reports ready, then writes a partial text and posts the state note. The helper's
 * printed lines show what it read before and after, and a result note sets a flag here. The order
 * matters, since the helper's first read has to come before the write.
 */
#include "Shared/SharedStore.h"
#include "Vocabulary/DarwinBus.h"

#include "NotifyCenter.h"
#include "fake/FakePaths.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// This process and a second one share the desktop suite through the same folders and the
// session bus, as the desktop application and another process of the product do.
TEST(SharedStoreAcrossProcesses, ASecondProcessSeesTheWriteAndTheNotesBothWays)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "run the tests through scripts/test, which starts a session bus";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const FakePaths paths(base.path());
    Paths::install(&paths);
    NotifyCenter::install(nullptr);

    const std::shared_ptr<SharedStore> store =
        SharedStore::create(u"com.kelvanor.talmora.mac.local"_s);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->accountData().activate(u"guest"_s));
    bool answered = false;
    // The lambda writes to answered by reference, so the flag is declared first and outlives the
    // observation.
    const auto observation = DarwinBus::observe(DarwinNote::result, [&] { answered = true; });

    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, paths.preferences());
    environment.insert(u"XDG_DATA_HOME"_s, paths.applicationSupport());
    peer.setProcessEnvironment(environment);
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QString::fromUtf8(TALMORA_SHARED_PEER), {});
    ASSERT_TRUE(peer.waitForStarted());
    QByteArray output;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += peer.readAllStandardOutput();
            // Also ends when the helper exits early, so the next check fails at once instead of
            // after ten seconds.
            return output.contains("ready\n") || peer.state() == QProcess::NotRunning;
        },
        10'000));
    ASSERT_TRUE(output.contains("ready\n")) << output.constData();

    store->setPartialText(u"from the first process"_s);
    DarwinBus::post(DarwinNote::state);

    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 10'000));
    // The answer may have come in together with the peer's exit.
    ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(10'000));
    // Appends to what the ready wait already took, so the checks below see the output from its
    // first line.
    output += peer.readAllStandardOutput();
    EXPECT_EQ(peer.exitCode(), 0);
    EXPECT_TRUE(output.startsWith("read: \nready\n")) << output.constData();
    EXPECT_TRUE(output.endsWith("read: from the first process\n")) << output.constData();

    // paths is a local object, so the installed pointer is cleared before it goes out of scope.
    Paths::install(nullptr);
}

} // namespace
