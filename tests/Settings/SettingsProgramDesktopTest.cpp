#include "App/ProgramEnvironment.h"
#include "Service/AuthSession.h"
#include "support/AccessibleProgram.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/LocalHttpService.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// The desktop's panel as far as the program's status item uses it: a StatusNotifierWatcher
// with a host, which takes the item's registration. The panel then drives the item's menu over
// D-Bus, as a user's click in it does.
class StatusNotifierWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return registered; }

    QStringList registered;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service) { registered.append(service); }
    void RegisterStatusNotifierHost(const QString &) {}
};

// One entry of a D-Bus menu layout: its id, its properties and its children.
struct MenuEntry
{
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;
};

MenuEntry readEntry(const QDBusArgument &argument)
{
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.children.append(readEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

std::optional<int> entryLabelled(const MenuEntry &entry, const QString &label)
{
    if (entry.properties.value(u"label"_s).toString() == label)
        return entry.id;
    for (const MenuEntry &child : entry.children)
        if (const std::optional<int> found = entryLabelled(child, label))
            return found;
    return std::nullopt;
}

// The built program with a panel on the session bus, pointed at a local service, its widgets
// on the accessibility bus.
class SettingsProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(service.isListening());
        ASSERT_TRUE(AccessibleProgram::connect());
        // The session's keyring is shared by the run's tests: start signed out.
        AuthSessionStore::storeSession(std::nullopt);
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.registerObject(u"/StatusNotifierWatcher"_s, &watcher,
                                       QDBusConnection::ExportAllSlots |
                                           QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService(u"org.kde.StatusNotifierWatcher"_s));
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished(10000);
            }
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
        bus.unregisterObject(u"/StatusNotifierWatcher"_s);
    }

    void start()
    {
        QProcessEnvironment environment = programEnvironment(root.path());
        environment.insert(u"TALMORA_SERVICE_URL"_s, service.url().toString());
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(TALMORA_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(20000));
    }

    // Clicks the status menu's entry as the panel does.
    void clickMenuEntry(const QString &label)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.registered.isEmpty(), 30000);
        const QString item = watcher.registered.first();
        QDBusMessage layout = QDBusMessage::createMethodCall(
            item, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"GetLayout"_s);
        layout << 0 << -1 << QStringList();
        std::optional<int> id;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QDBusMessage reply = QDBusConnection::sessionBus().call(layout);
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
                    return false;
                id =
                    entryLabelled(readEntry(reply.arguments().at(1).value<QDBusArgument>()), label);
                return id.has_value();
            }(),
            30000);
        QDBusMessage click = QDBusMessage::createMethodCall(
            item, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"Event"_s);
        click << *id << u"clicked"_s << QVariant::fromValue(QDBusVariant(0)) << 0u;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(click);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    AccessibleHandle waitFor(AtspiRole role, const QString &name) const
    {
        return AccessibleProgram(program.processId()).waitFor(role, name);
    }

    bool press(AtspiRole role, const QString &name) const
    {
        return AccessibleProgram(program.processId()).press(role, name);
    }

    bool enter(AtspiRole role, const QString &name, const QString &text) const
    {
        return AccessibleProgram(program.processId()).enter(role, name, text);
    }

    QList<RecordedRequest> signIns() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service.requests())
            if (request.path == u"/api/auth/sign-in/email"_s)
                found.append(request);
        return found;
    }

    QTemporaryDir root;
    LocalHttpService service;
    StatusNotifierWatcher watcher;
    QProcess program;
};

// The status menu's "settings…" opens the window; on its account tab the user signs in with
// e-mail and password against the service; the pane and the main window's account block then
// show the account.
TEST_F(SettingsProgramTest, TheStatusMenuOpensSettingsWhereTheUserSignsIn)
{
    ScriptedReply signedIn = ScriptedReply::json(200, {{u"user"_s, QJsonObject()}});
    signedIn.headers.append({QByteArray("set-auth-token"), QByteArray("tok-7")});
    service.script("POST", u"/api/auth/sign-in/email"_s, signedIn);
    service.script("GET", u"/v1/me"_s,
                   ScriptedReply::json(200, {{u"userId"_s, u"u-7"_s},
                                             {u"email"_s, u"ada@example.com"_s},
                                             {u"name"_s, u"Ada"_s},
                                             {u"role"_s, u"member"_s},
                                             {u"status"_s, u"active"_s},
                                             {u"appleLinked"_s, false}}));
    start();
    ASSERT_TRUE(waitFor(ATSPI_ROLE_PUSH_BUTTON, u"sign in, opens account settings"_s))
        << "the main window's account block offers the sign-in first";

    clickMenuEntry(u"settings…"_s);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const X11Window &window : viewableWindows(program.processId()))
                if (window.title == u"settings"_s)
                    return true;
            return false;
        }(),
        30000);

    ASSERT_TRUE(press(ATSPI_ROLE_PAGE_TAB, u"account & privacy"_s));
    ASSERT_TRUE(enter(ATSPI_ROLE_TEXT, u"email"_s, u" ada@example.com "_s));
    ASSERT_TRUE(enter(ATSPI_ROLE_PASSWORD_TEXT, u"password"_s, u"secret"_s));
    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"sign in"_s));

    QTRY_COMPARE_WITH_TIMEOUT(signIns().size(), 1, 20000);
    EXPECT_EQ(signIns().first().json().value(u"email"_s).toString(), u"ada@example.com"_s);
    EXPECT_EQ(signIns().first().json().value(u"password"_s).toString(), u"secret"_s);
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"your account"_s)) << "the pane shows the account";
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"ada@example.com"_s));
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"active"_s));
    EXPECT_TRUE(
        waitFor(ATSPI_ROLE_PUSH_BUTTON, u"account ada@example.com, opens account settings"_s))
        << "the main window's account block shows the account";

    const QString folder = QCoreApplication::applicationDirPath() + u"/settings-pages"_s;
    QDir().mkpath(folder);
    screenImage().save(folder + u"/program-signed-in.png"_s);
}

} // namespace
} // namespace talmora::test

#include "SettingsProgramDesktopTest.moc"
