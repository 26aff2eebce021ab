#include "App/DictationProgram.h"
#include "Service/AuthSession.h"
#include "support/AccessibleProgram.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/LocalHttpService.h"
#include "support/ProgramSignIn.h"
#include "support/TargetWindow.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

constexpr std::chrono::seconds kTimeout{30};

// Presses the keys in order, holds them as a person does and releases them in reverse. Held,
// a shortcut's grab lasts long enough for GTK to take the focused state from its field.
bool pressKeys(std::initializer_list<unsigned long> chord, int holdMilliseconds = 150)
{
    bool sent = true;
    for (const unsigned long keysym : chord)
        sent = sendKey(keysym, true) && sent;
    QTest::qWait(holdMilliseconds);
    for (auto keysym = std::rbegin(chord); keysym != std::rend(chord); ++keysym)
        sent = sendKey(*keysym, false) && sent;
    return sent;
}

// The quick transform as the user lives it, in the built program against a local service: signed
// in and sharing allowed from the settings window, the user selects text in another
// application's field, presses the transform shortcut, picks the first action with its digit,
// sees the preview, and Return puts the rewrite in place of the selection; the field keeps the
// keyboard focus throughout and the clipboard is as it was. The shortcut and the digit are held
// as a person holds them, over a field (GTK, Qt) the program never captured before.
class QuickPanelProgramTest : public ::testing::TestWithParam<TargetWindow::Toolkit>
{
};

TEST_P(QuickPanelProgramTest, ADigitThenReturnReplacesTheSelectionWithTheRewrite)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                            DesktopService::AccessibilityBus);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    LocalHttpService service;
    ASSERT_TRUE(service.isListening());
    scriptSignIn(service, u"ada@example.com"_s);
    service.script("POST", u"/v1/transform"_s,
                   ScriptedReply::json(200, {{u"text"_s, u"Please send the report today."_s}}));
    ASSERT_TRUE(AccessibleProgram::connect());
    // The session's keyring is shared by the run's tests: start signed out.
    AuthSessionStore::storeSession(std::nullopt);

    DictationProgram program(root.path());
    program.setEnvironmentValue(u"TALMORA_SERVICE_URL"_s, service.url().toString());
    program.setEnvironmentValue(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    const auto started = program.start(std::nullopt, kTimeout);
    ASSERT_TRUE(started) << started.error().toStdString();
    const AccessibleProgram widgets(program.processId());

    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"sign in, opens account settings"_s));
    ASSERT_TRUE(widgets.enter(ATSPI_ROLE_TEXT, u"email"_s, u"ada@example.com"_s));
    ASSERT_TRUE(widgets.enter(ATSPI_ROLE_PASSWORD_TEXT, u"password"_s, u"secret"_s));
    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"sign in"_s));
    ASSERT_TRUE(widgets.waitFor(ATSPI_ROLE_LABEL, u"ada@example.com"_s));
    // The switch answers the user's click or key, not an assistive toggle.
    const QString consent = u"let talmora send my text to OpenAI"_s;
    ASSERT_TRUE(widgets.focus(ATSPI_ROLE_CHECK_BOX, consent));
    ASSERT_TRUE(sendKeys({XK_space}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const AccessibleHandle toggle = widgets.waitFor(ATSPI_ROLE_CHECK_BOX, consent);
            return toggle && AccessibleProgram::hasState(toggle.get(), ATSPI_STATE_CHECKED);
        },
        10'000))
        << "sharing was not allowed";

    auto target = TargetWindow::start(GetParam(), u"Notes"_s, u"please send report today"_s);
    ASSERT_TRUE(target) << target.error().toStdString();
    ASSERT_TRUE((*target)->activate());
    QGuiApplication::clipboard()->setText(u"the user's own clipboard"_s);
    ASSERT_TRUE(sendKeys({XK_Control_L, XK_a}));
    // A person pauses between selecting and the shortcut. The field's focus report on the
    // accessibility bus reaches the program in that pause (a few hundred milliseconds under the
    // sanitizers); a held shortcut's capture needs it once GTK has taken the focused state away.
    QTest::qWait(500);

    const std::size_t windowsBefore = viewableWindows(program.processId()).size();
    ASSERT_TRUE(pressKeys({XK_Control_L, XK_Alt_L, XK_t}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewableWindows(program.processId()).size() > windowsBefore; },
                        int(std::chrono::milliseconds(kTimeout).count())))
        << "the panel did not show\n"
        << program.log().toStdString();
    // GTK gives the field's focus back once the shortcut's grab ends with its release.
    EXPECT_TRUE((*target)->waitForFocus(std::chrono::seconds(2)))
        << "the panel took the keyboard focus";
    const QString folder = QCoreApplication::applicationDirPath() + u"/program-pictures"_s;
    QDir().mkpath(folder);
    QTest::qWait(500);
    screenImage().save(folder + u"/quick-panel-choosing.png"_s);

    ASSERT_TRUE(pressKeys({XK_1}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const RecordedRequest &request : service.requests())
                if (request.path == u"/v1/transform"_s)
                    return true;
            return false;
        },
        int(std::chrono::milliseconds(kTimeout).count())))
        << program.log().toStdString();
    EXPECT_TRUE(widgets.waitFor(ATSPI_ROLE_LABEL, u"Please send the report today."_s))
        << "the preview shows the rewrite";
    screenImage().save(folder + u"/quick-panel-preview.png"_s);
    // The digit's release ends its grab; the field's focus report follows a moment later.
    EXPECT_TRUE((*target)->waitForFocus(std::chrono::seconds(2)))
        << "the panel took the keyboard focus";

    // Held longer than the insertion takes: the field is set while Return still holds the
    // keyboard and GTK shows it without the focused state.
    ASSERT_TRUE(pressKeys({XK_Return}, 200));
    EXPECT_TRUE((*target)->waitForText(u"Please send the report today."_s))
        << (*target)->text().toStdString() << "\n"
        << program.log().toStdString();
    EXPECT_TRUE((*target)->waitForFocus(std::chrono::seconds(2)));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->text() == u"the user's own clipboard"_s; },
        10'000))
        << QGuiApplication::clipboard()->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Toolkits, QuickPanelProgramTest,
                         ::testing::Values(TargetWindow::Toolkit::Gtk, TargetWindow::Toolkit::Qt),
                         [](const auto &info) {
                             return info.param == TargetWindow::Toolkit::Gtk ? "Gtk" : "Qt";
                         });

} // namespace
} // namespace talmora::test
