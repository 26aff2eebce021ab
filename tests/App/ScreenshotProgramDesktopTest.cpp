#include "App/ChatApplication.h"
#include "App/DictationProgram.h"
#include "Service/AuthSession.h"
#include "support/AccessibleProgram.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/LocalHttpService.h"
#include "support/ProgramSignIn.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// After Qt's headers: Xlib's macros would break them.
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

constexpr int kTimeout = 30'000;

bool tap(unsigned long keysym)
{
    return sendKey(keysym, true) && sendKey(keysym, false);
}

std::optional<X11Window> windowTitled(qint64 processId, const QString &title)
{
    for (const X11Window &window : viewableWindows(processId))
        if (window.title == title)
            return window;
    return std::nullopt;
}

// The screenshot reply as the user lives it, in the built program against a local service:
// signed in with sharing allowed, the user opens the reply page from the draft's "bring in"
// menu, allows sending the image, lists the windows, chooses another application's chat
// window (standing clear on the screen), captures it and generates; the service receives the
// captured chat as the attached JPEG, and the reply lands in the draft.
TEST(ScreenshotProgramTest, CapturesAnotherApplicationsChatWindowAndDraftsTheReply)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager,
                            DesktopService::AccessibilityBus);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    LocalHttpService service;
    ASSERT_TRUE(service.isListening());
    scriptSignIn(service, u"ada@example.com"_s);
    service.script("POST", u"/v1/transform"_s,
                   ScriptedReply::json(200, {{u"text"_s, u"Eight is perfect, see you there!"_s}}));
    ASSERT_TRUE(AccessibleProgram::connect());
    AuthSessionStore::storeSession(std::nullopt);

    DictationProgram program(root.path());
    program.setEnvironmentValue(u"TALMORA_SERVICE_URL"_s, service.url().toString());
    program.setEnvironmentValue(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    const auto started = program.start(std::nullopt, std::chrono::milliseconds(kTimeout));
    ASSERT_TRUE(started) << started.error().toStdString();
    const AccessibleProgram widgets(program.processId());

    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"sign in, opens account settings"_s));
    ASSERT_TRUE(widgets.enter(ATSPI_ROLE_TEXT, u"email"_s, u"ada@example.com"_s));
    ASSERT_TRUE(widgets.enter(ATSPI_ROLE_PASSWORD_TEXT, u"password"_s, u"secret"_s));
    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"sign in"_s));
    ASSERT_TRUE(widgets.waitFor(ATSPI_ROLE_LABEL, u"ada@example.com"_s));
    const auto switchOn = [&](const QString &name) {
        // The switch answers the user's click or key, not an assistive toggle.
        const AccessibleHandle toggle = widgets.waitFor(ATSPI_ROLE_CHECK_BOX, name);
        if (!toggle)
            return false;
        if (!AccessibleProgram::hasState(toggle.get(), ATSPI_STATE_CHECKED) &&
            !(widgets.focus(ATSPI_ROLE_CHECK_BOX, name) && tap(XK_space)))
            return false;
        return QTest::qWaitFor(
            [&] {
                const AccessibleHandle now = widgets.waitFor(ATSPI_ROLE_CHECK_BOX, name);
                return now && AccessibleProgram::hasState(now.get(), ATSPI_STATE_CHECKED);
            },
            10'000);
    };
    ASSERT_TRUE(switchOn(u"let talmora send my text to OpenAI"_s)) << "sharing was not allowed";

    ChatApplication chat;
    ASSERT_TRUE(chat.start(kTimeout)) << "the chat window did not show";

    // The page, from the draft's "bring in" menu.
    const std::optional<X11Window> mainWindow = windowTitled(program.processId(), u"talmora"_s);
    ASSERT_TRUE(mainWindow);
    ASSERT_TRUE(requestActivation(mainWindow->id));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return activeWindow() && activeWindow()->id == mainWindow->id; }, kTimeout));
    const QString pictures = QCoreApplication::applicationDirPath() + u"/program-pictures"_s;
    QDir().mkpath(pictures);
    // The pointer clicks it, as the user would: a button whose menu runs its own event loop
    // answers no assistive action until the menu closes.
    const std::optional<QPoint> bringIn = widgets.middleOf(ATSPI_ROLE_PUSH_BUTTON, u"bring in"_s);
    ASSERT_TRUE(bringIn && sendClick(*bringIn));
    QTest::qWait(1000);
    screenImage().save(pictures + u"/screenshot-bring-in.png"_s);
    // The open menu has the keyboard; its last entry is the screenshot reply.
    ASSERT_TRUE(tap(XK_Up) && tap(XK_Return));
    ASSERT_TRUE(widgets.waitFor(ATSPI_ROLE_PUSH_BUTTON, u"choose a window…"_s));
    ASSERT_TRUE(switchOn(u"let talmora send this image to OpenAI"_s))
        << "screenshot replies were not allowed";

    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"choose a window…"_s));
    // A combo box reads as its current row, and takes no assistive focus: its list opens to a
    // click. The first listed window is the chat: the program's own are not listed.
    const std::optional<QPoint> picker =
        widgets.middleOf(ATSPI_ROLE_COMBO_BOX, u"choose a window"_s);
    ASSERT_TRUE(picker && sendClick(*picker));
    QTest::qWait(500);
    ASSERT_TRUE(tap(XK_Down) && tap(XK_Return));
    ASSERT_TRUE(widgets.waitFor(ATSPI_ROLE_COMBO_BOX, ChatApplication::listedName()));
    ASSERT_TRUE(chat.bringToFront(kTimeout));
    screenImage().save(pictures + u"/screenshot-before-capture.png"_s);
    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"capture selected window"_s));
    ASSERT_TRUE(widgets.waitFor(ATSPI_ROLE_FILLER, u"selected screenshot preview"_s));
    ASSERT_TRUE(requestActivation(mainWindow->id));
    QTest::qWait(500);
    screenImage().save(pictures + u"/screenshot-page-captured.png"_s);

    ASSERT_TRUE(widgets.press(ATSPI_ROLE_PUSH_BUTTON, u"generate reply"_s));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const RecordedRequest &request : service.requests())
                if (request.path == u"/v1/transform"_s)
                    return true;
            return false;
        },
        kTimeout))
        << program.log().toStdString();
    QJsonObject sent;
    for (const RecordedRequest &request : service.requests())
        if (request.path == u"/v1/transform"_s)
            sent = request.json();
    const QString image = sent.value(u"image"_s).toString();
    const QImage received = ChatApplication::fromJpegDataUrl(image);
    ASSERT_FALSE(received.isNull()) << image.left(40).toStdString();
    received.save(pictures + u"/screenshot-received.png"_s);
    EXPECT_TRUE(ChatApplication::isWindowPicture(received))
        << "the service did not receive the chat window's picture";

    const AccessibleHandle draft = widgets.waitFor(ATSPI_ROLE_TEXT, u"draft"_s);
    ASSERT_TRUE(draft);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return AccessibleProgram::textOf(draft.get()) == u"Eight is perfect, see you there!"_s;
        },
        kTimeout))
        << AccessibleProgram::textOf(draft.get()).toStdString();
}

} // namespace
} // namespace talmora::test
