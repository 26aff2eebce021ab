#include "App/ProgramEnvironment.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/LocalHttpService.h"
#include "support/TargetWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <atspi/atspi.h>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectHandle = std::unique_ptr<T, ObjectUnref>;
using AccessibleHandle = GObjectHandle<AtspiAccessible>;

struct GFree
{
    void operator()(gpointer data) const { g_free(data); }
};

bool hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    const GObjectHandle<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

QString nameOf(AtspiAccessible *accessible)
{
    const std::unique_ptr<gchar, GFree> name(atspi_accessible_get_name(accessible, nullptr));
    return QString::fromUtf8(name.get());
}

AccessibleHandle applicationOf(qint64 processId)
{
    const AccessibleHandle desktop(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
        AccessibleHandle application(
            atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (application &&
            atspi_accessible_get_process_id(application.get(), nullptr) == guint(processId))
            return application;
    }
    return {};
}

// The showing objects' roles, names and whether they are enabled, depth first, to tell what
// was there instead.
void describe(AtspiAccessible *accessible, int depth, QStringList &lines)
{
    lines.append(QString(depth * 2, u' ') +
                 QString::number(atspi_accessible_get_role(accessible, nullptr)) + u' ' +
                 nameOf(accessible) +
                 (hasState(accessible, ATSPI_STATE_ENABLED) ? QString() : u" (disabled)"_s));
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        const AccessibleHandle child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        if (child && hasState(child.get(), ATSPI_STATE_SHOWING))
            describe(child.get(), depth + 1, lines);
    }
}

// The first showing object of that role and name, depth first.
AccessibleHandle findShowing(AtspiAccessible *accessible, AtspiRole role, const QString &name)
{
    if (atspi_accessible_get_role(accessible, nullptr) == role && nameOf(accessible) == name)
        return AccessibleHandle(ATSPI_ACCESSIBLE(g_object_ref(accessible)));
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        const AccessibleHandle child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        if (!child || !hasState(child.get(), ATSPI_STATE_SHOWING))
            continue;
        if (AccessibleHandle found = findShowing(child.get(), role, name))
            return found;
    }
    return {};
}

bool chord(std::initializer_list<unsigned long> keys)
{
    for (const unsigned long key : keys)
        if (!sendKey(key, true))
            return false;
    bool released = true;
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        released = sendKey(*key, false) && released;
    return released;
}

// The built program pointed at a local service that signs in and rewrites, with a GTK window
// whose field holds the text; its widgets are driven over the accessibility bus as a screen
// reader would, its keys through XTest.
class PaletteProgramTest : public ::testing::Test
{
protected:
    static constexpr int timeout = 30000;

    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                                DesktopService::AccessibilityBus);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(service.isListening());
        const int connected = atspi_init();
        ASSERT_TRUE(connected == 0 || connected == 1) << "atspi_init gave " << connected;
    }

    void TearDown() override
    {
        if (program.state() == QProcess::NotRunning)
            return;
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    void scriptService()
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
        service.script("POST", u"/v1/transform"_s,
                       ScriptedReply::json(200, {{u"text"_s, u"Hello there, friend."_s}}));
    }

    // Starts the program and waits for its main window, which takes the focus at launch.
    void start()
    {
        QProcessEnvironment environment = programEnvironment(root.path());
        environment.insert(u"TALMORA_SERVICE_URL"_s, service.url().toString());
        environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TALMORA_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(20000));
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const std::optional<X11Window> active = activeWindow();
                return active && active->title == u"talmora"_s;
            },
            timeout))
            << "the main window did not take the focus";
    }

    // The program's showing object of that role and name within the wait, or none.
    AccessibleHandle showing(AtspiRole role, const QString &name, int wait)
    {
        AccessibleHandle found;
        QTest::qWaitFor(
            [&] {
                const AccessibleHandle application = applicationOf(program.processId());
                if (!application)
                    return false;
                atspi_accessible_clear_cache(application.get());
                found = findShowing(application.get(), role, name);
                return found != nullptr;
            },
            wait);
        return found;
    }

    // Selects the field's text and presses the transform shortcut until the quick panel is
    // there: the program may still take its own window for the one in front for a moment.
    bool openQuickPanelOnSelection(TargetWindow &target)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!target.activate() || !chord({XK_Control_L, XK_a}))
                return false;
            QTest::qWait(300);
            if (!chord({XK_Control_L, XK_Alt_L, XK_t}))
                return false;
            if (showing(ATSPI_ROLE_PUSH_BUTTON, u"more options, press 0"_s, 5000))
                return true;
        }
        return false;
    }

    AccessibleHandle waitFor(AtspiRole role, const QString &name, bool enabled = false)
    {
        AccessibleHandle found;
        const bool appeared = QTest::qWaitFor(
            [&] {
                const AccessibleHandle application = applicationOf(program.processId());
                if (!application)
                    return false;
                atspi_accessible_clear_cache(application.get());
                found = findShowing(application.get(), role, name);
                return found && (!enabled || hasState(found.get(), ATSPI_STATE_ENABLED));
            },
            timeout);
        if (!appeared) {
            QStringList lines;
            if (const AccessibleHandle application = applicationOf(program.processId()))
                describe(application.get(), 0, lines);
            ADD_FAILURE() << "no " << int(role) << " named " << name.toStdString()
                          << (enabled ? " enabled" : "") << " in:\n"
                          << lines.join(u'\n').toStdString();
            saveScreen(u"program-missing"_s);
        }
        return appeared ? std::move(found) : AccessibleHandle();
    }

    // Runs the object's action of that name ("Press", "Toggle") as a screen reader would.
    bool press(AtspiRole role, const QString &name, const QString &actionName = u"Press"_s)
    {
        const AccessibleHandle target = waitFor(role, name, true);
        if (!target)
            return false;
        const GObjectHandle<AtspiAction> action(atspi_accessible_get_action_iface(target.get()));
        if (!action)
            return false;
        const gint count = atspi_action_get_n_actions(action.get(), nullptr);
        for (gint i = 0; i < count; ++i) {
            const std::unique_ptr<gchar, GFree> named(
                atspi_action_get_action_name(action.get(), i, nullptr));
            if (QString::fromUtf8(named.get()) == actionName)
                return atspi_action_do_action(action.get(), i, nullptr);
        }
        ADD_FAILURE() << name.toStdString() << " has no action " << actionName.toStdString();
        return false;
    }

    bool enter(AtspiRole role, const QString &name, const QString &text)
    {
        const AccessibleHandle target = waitFor(role, name);
        if (!target)
            return false;
        const GObjectHandle<AtspiEditableText> editable(
            atspi_accessible_get_editable_text_iface(target.get()));
        return editable && atspi_editable_text_set_text_contents(
                               editable.get(), text.toUtf8().constData(), nullptr);
    }

    // Signs in on the settings window's account page and allows sharing with OpenAI.
    void signInAndConsent()
    {
        ASSERT_TRUE(chord({XK_Control_L, XK_comma}));
        ASSERT_TRUE(press(ATSPI_ROLE_PAGE_TAB, u"account & privacy"_s));
        // The session's keyring may still hold the account of an earlier run.
        bool signedIn = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const AccessibleHandle application = applicationOf(program.processId());
                if (!application)
                    return false;
                atspi_accessible_clear_cache(application.get());
                signedIn = bool(findShowing(application.get(), ATSPI_ROLE_LABEL,
                                            u"your account"_s));
                return signedIn ||
                       findShowing(application.get(), ATSPI_ROLE_TEXT, u"email"_s) != nullptr;
            },
            timeout));
        if (!signedIn) {
            ASSERT_TRUE(enter(ATSPI_ROLE_TEXT, u"email"_s, u"ada@example.com"_s));
            ASSERT_TRUE(enter(ATSPI_ROLE_PASSWORD_TEXT, u"password"_s, u"secret"_s));
            ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"sign in"_s));
            ASSERT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"your account"_s));
        }
        const QString consent = u"let talmora send my text to OpenAI"_s;
        const AccessibleHandle toggle = waitFor(ATSPI_ROLE_CHECK_BOX, consent);
        ASSERT_TRUE(toggle);
        // The switch answers a click, not a screen reader's toggle: it takes the focus and
        // the space bar, as from the keyboard.
        if (!hasState(toggle.get(), ATSPI_STATE_CHECKED)) {
            const GObjectHandle<AtspiComponent> component(
                atspi_accessible_get_component_iface(toggle.get()));
            ASSERT_TRUE(component && atspi_component_grab_focus(component.get(), nullptr));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return hasState(toggle.get(), ATSPI_STATE_FOCUSED); }, timeout));
            ASSERT_TRUE(chord({XK_space}));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const AccessibleHandle toggle = waitFor(ATSPI_ROLE_CHECK_BOX, consent);
                return toggle && hasState(toggle.get(), ATSPI_STATE_CHECKED);
            },
            timeout));
    }

    QList<RecordedRequest> transforms() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service.requests())
            if (request.path == u"/v1/transform"_s)
                found.append(request);
        return found;
    }

    void saveScreen(const QString &name) const
    {
        const QString folder = QCoreApplication::applicationDirPath() + u"/palette"_s;
        QDir().mkpath(folder);
        screenImage().save(folder + u"/"_s + name + u".png"_s);
    }

    // From the field's text, selected, to the palette's preview of polish.
    void previewPolishOf(TargetWindow &target)
    {
        ASSERT_TRUE(openQuickPanelOnSelection(target)) << "the quick panel did not open";
        ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"more options, press 0"_s));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<X11Window> active = activeWindow();
                return active && active->title == u"rewrite"_s;
            },
            timeout))
            << "the palette did not become the active window";
        ASSERT_TRUE(press(ATSPI_ROLE_CHECK_BOX, u"polish, fix grammar, drop the filler"_s,
                          u"Toggle"_s));
        ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"preview polish"_s));
        ASSERT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"Hello there, friend."_s));
    }

    std::unique_ptr<TargetWindow> signedInWithField()
    {
        scriptService();
        auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Notes"_s,
                                          u"hello there friend"_s);
        EXPECT_TRUE(target) << target.error().toStdString();
        if (!target)
            return nullptr;
        start();
        signInAndConsent();
        return std::move(*target);
    }

    QTemporaryDir root;
    LocalHttpService service;
    QProcess program;
};

// Text selected in a GTK field goes to the palette (through the quick panel's "more options"),
// the chosen change is previewed, and "replace selection" puts the rewrite into the field.
TEST_F(PaletteProgramTest, TheChosenRewriteReplacesTheSelectionInAGtkField)
{
    const std::unique_ptr<TargetWindow> target = signedInWithField();
    ASSERT_TRUE(target && !HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(previewPolishOf(*target));
    ASSERT_EQ(transforms().size(), 1);
    EXPECT_TRUE(transforms().first().json().value(u"text"_s).toString().contains(
        u"hello there friend"_s));
    saveScreen(u"program-preview"_s);

    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"replace selection"_s));
    EXPECT_TRUE(target->waitForText(u"Hello there, friend."_s, std::chrono::seconds(20)))
        << "the field holds: " << target->text().toStdString();
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL, u"replacement"_s));
    saveScreen(u"program-replaced"_s);
}

// The field's text changed after the preview: nothing is typed into it, and the palette says
// why.
TEST_F(PaletteProgramTest, AFieldThatChangedSinceTheSelectionIsLeftAlone)
{
    const std::unique_ptr<TargetWindow> target = signedInWithField();
    ASSERT_TRUE(target && !HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(previewPolishOf(*target));

    ASSERT_TRUE(target->activate());
    ASSERT_TRUE(chord({XK_End}) && chord({XK_s}));
    ASSERT_TRUE(target->waitForText(u"hello there friends"_s))
        << "the field holds: " << target->text().toStdString();
    ASSERT_TRUE(press(ATSPI_ROLE_PUSH_BUTTON, u"replace selection"_s));
    EXPECT_TRUE(waitFor(ATSPI_ROLE_LABEL,
                        u"the text there changed while you were talking, so nothing was "
                        u"replaced. your words are saved: use insert again."_s));
    QTest::qWait(1000);
    EXPECT_EQ(target->text(), u"hello there friends"_s);
    saveScreen(u"program-stale"_s);
}

} // namespace
} // namespace talmora::test
