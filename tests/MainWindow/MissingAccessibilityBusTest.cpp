#include "MainWindowFixture.h"

#include "Desktop/InsertionTarget.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

class MissingAccessibilityBus : public test::MainWindowFixture
{
};

// libatspi reads the bus address from the environment before asking the session bus, so a
// process pointed at a socket nobody listens on has no accessibility bus at all. The library
// ends such a process at its first call after the failed connection; the window must still
// open, say that typing into applications is not allowed, and a dictation's target check must
// answer the same. The check runs in a process of its own: the connection is made once per
// process.
TEST_F(MissingAccessibilityBus, TheWindowOpensAndTheTargetIsRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray deadBus = "unix:path=" + folder.filePath(u"a11y-bus"_s).toUtf8();
    const QByteArray previous = qgetenv("AT_SPI_BUS_ADDRESS");
    const bool hadPrevious = qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS");
    const auto restore = qScopeGuard([&] {
        if (hadPrevious)
            qputenv("AT_SPI_BUS_ADDRESS", previous);
        else
            qunsetenv("AT_SPI_BUS_ADDRESS");
    });
    qputenv("AT_SPI_BUS_ADDRESS", deadBus);
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    const auto openAndCheck = [this] {
        MainRootView &window = makeRoot();
        QCoreApplication::processEvents();
        const auto *notice = window.findChild<QWidget *>(u"mac.draft.accessibilityNotice"_s);
        const auto target = InsertionTarget::capture(
            RunningApplication{1, u"org.example.init"_s, u"init"_s}, false);
        const bool refused = !target && target.error().kind == InsertionFailure::Kind::permission;
        std::fprintf(stderr, "notice %s, target %s\n",
                     notice && notice->isVisible() ? "shown" : "hidden",
                     refused ? "refused" : "taken");
        std::fflush(stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(openAndCheck(), testing::ExitedWithCode(0), "notice shown, target refused");
}

} // namespace
