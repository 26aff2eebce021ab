// The desktop's accessibility switch on the session's accessibility bus: the program turns it on
// to see Qt applications and gives it back as it found it.
#include "linux/AtspiAccessibility.h"

#include "support/DesktopSession.h"
#include "support/Eventually.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

QDBusMessage statusCall(const QString &method)
{
    return QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                          u"org.freedesktop.DBus.Properties"_s, method);
}

std::optional<bool> status(const QString &property)
{
    QDBusMessage get = statusCall(u"Get"_s);
    get << u"org.a11y.Status"_s << property;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

bool setStatus(const QString &property, bool value)
{
    QDBusMessage set = statusCall(u"Set"_s);
    set << u"org.a11y.Status"_s << property << QVariant::fromValue(QDBusVariant(value));
    return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

struct SwitchCase
{
    const char *name;
    bool onAtStart;
    bool screenReader;
    bool onAtEnd;
};

class AccessibilitySwitch : public ::testing::TestWithParam<SwitchCase>
{
};

const SwitchCase kSwitchCases[] = {
    {"turnedOnIsTurnedOffAgain", false, false, false},
    {"foundOnStaysOn", true, false, true},
    {"aScreenReaderKeepsItOn", false, true, true},
};

TEST_P(AccessibilitySwitch, IsGivenBackAsItWasFound)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::AccessibilityBus);
    const SwitchCase &row = GetParam();
    // The session's other tests expect the switch on and no screen reader.
    const auto restore = qScopeGuard([] {
        setStatus(u"ScreenReaderEnabled"_s, false);
        setStatus(u"IsEnabled"_s, true);
    });
    ASSERT_TRUE(setStatus(u"ScreenReaderEnabled"_s, row.screenReader));
    ASSERT_TRUE(setStatus(u"IsEnabled"_s, row.onAtStart));
    ASSERT_EQ(status(u"IsEnabled"_s), row.onAtStart);

    AtspiAccessibility accessibility;
    accessibility.enableManualAccessibility(QCoreApplication::applicationPid());
    TALMORA_ASSERT_EVENTUALLY_EQ(status(u"IsEnabled"_s), std::optional(true), 5000);
    // The answer to whether it was on arrives through the event loop.
    QTest::qWait(200);

    accessibility.endManualAccessibility();
    EXPECT_EQ(status(u"IsEnabled"_s), row.onAtEnd);
}

// Only the first request used to ask: the switch turned off after it stayed off, whatever the
// user's "enable…" asked.
TEST(AccessibilitySwitchAgain, ALaterRequestTurnsItOnAgain)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::AccessibilityBus);
    const auto restore = qScopeGuard([] { setStatus(u"IsEnabled"_s, true); });
    ASSERT_TRUE(setStatus(u"ScreenReaderEnabled"_s, false));
    AtspiAccessibility accessibility;
    accessibility.enableManualAccessibility(QCoreApplication::applicationPid());
    TALMORA_ASSERT_EVENTUALLY_EQ(status(u"IsEnabled"_s), std::optional(true), 5000);
    QTest::qWait(200);

    ASSERT_TRUE(setStatus(u"IsEnabled"_s, false));
    accessibility.enableManualAccessibility(QCoreApplication::applicationPid());
    TALMORA_ASSERT_EVENTUALLY_EQ(status(u"IsEnabled"_s), std::optional(true), 5000);
}

INSTANTIATE_TEST_SUITE_P(AccessibilitySwitch, AccessibilitySwitch,
                         ::testing::ValuesIn(kSwitchCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace talmora
