#include "App/DictationProgram.h"
#include "Service/AuthSession.h"
#include "Shared/DictationResult.h"
#include "TextRecognizer.h"
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/Eventually.h"

#include <QDateTime>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

// After Qt's headers: Xlib's macros would break them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

constexpr auto kEntry = "remember the blue umbrella tomorrow";

// The program's main window while it is on screen; the tray icon, a small window of the same
// title, is not it.
std::optional<X11Window> mainWindow(qint64 processId)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const auto close = qScopeGuard([display] { XCloseDisplay(display); });
    for (const X11Window &window : viewableWindows(processId)) {
        XWindowAttributes attributes{};
        if (window.title == u"talmora"_s && XGetWindowAttributes(display, window.id, &attributes) &&
            attributes.width >= 780)
            return window;
    }
    return std::nullopt;
}

// Asks the window to close, as the window manager does for its close button.
void closeWindow(unsigned long window)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

void click(int x, int y)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XCloseDisplay(display);
}

void press(unsigned long keysym)
{
    sendKey(keysym, true);
    sendKey(keysym, false);
    QTest::qWait(80);
}

// The program with a tray: its main window shows at launch; closed, it comes back through the
// status menu's "open talmora", and its history lists the result stored before the start.
TEST(MainWindowProgram, ShowsAtLaunchComesBackFromTheMenuAndListsTheHistory)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    // The stored result is the signed-out user's: a sign-in that an earlier program test left in
    // the session's keyring would open another account's empty history. Outside the test
    // session the item is the user's own and stays.
    if (AuthSessionStore::read(QString(AuthSessionStore::sessionAccount))) {
        if (!desktopSessionComplete())
            GTEST_SKIP() << "a sign-in is stored already; run the tests through scripts/test";
        AuthSessionStore::storeSession(std::nullopt);
    }
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    DictationProgram program(root.path());
    ASSERT_TRUE(program.storeHistory(DictationResult(
        QUuid::createUuid().toString(QUuid::WithoutBraces), u"clean"_s, QString::fromLatin1(kEntry),
        QString::fromLatin1(kEntry), QDateTime::currentDateTimeUtc().addSecs(-120),
        DictationResult::Source::app)));

    QProcess tray;
    tray.start(u"trayer"_s, {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s,
                             u"request"_s, u"--height"_s, u"32"_s});
    ASSERT_TRUE(tray.waitForStarted(20000));
    const auto stop = qScopeGuard([&] {
        program.stop();
        tray.terminate();
        if (!tray.waitForFinished(10000))
            tray.kill();
        tray.waitForFinished(10000);
    });
    TALMORA_ASSERT_EVENTUALLY(x11TrayRunning(), 30000);

    // It returns once the main window, shown at launch, is on screen.
    const auto started = program.start(std::nullopt, std::chrono::seconds(60));
    ASSERT_TRUE(started) << started.error().toStdString();
    TALMORA_ASSERT_EVENTUALLY(mainWindow(program.processId()).has_value(), 10000);

    closeWindow(mainWindow(program.processId())->id);
    TALMORA_ASSERT_EVENTUALLY(!mainWindow(program.processId()), 10000);
    EXPECT_EQ(program.process().state(), QProcess::Running) << "closing the window does not quit";

    // The tray icon opens the menu; from its end: quit, the pill's submenu, settings, then
    // "open talmora".
    QTest::qWait(500);
    click(1280 - 16, 16);
    QTest::qWait(700);
    for (int step = 0; step < 4; ++step)
        press(XK_Up);
    press(XK_Return);
    TALMORA_ASSERT_EVENTUALLY(mainWindow(program.processId()).has_value(), 10000);

    requestActivation(mainWindow(program.processId())->id);
    QTest::qWait(300);
    sendKey(XK_Control_L, true);
    press(XK_2);
    sendKey(XK_Control_L, false);
    QTest::qWait(700);

    const QImage screen = screenImage();
    if (const QString folder = qEnvironmentVariable("TALMORA_RENDER_DIR"); !folder.isEmpty())
        screen.save(folder + u"/main-window-history.png"_s);
    const QImage large =
        screen.scaled(screen.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto lines = TextRecognizer::shared().recognizeText(large, u"en"_s);
    ASSERT_TRUE(lines.has_value());
    QStringList texts;
    for (const RecognizedTextLine &line : *lines)
        texts.append(line.text);
    EXPECT_TRUE(texts.join(u'\n').contains(u"blue umbrella"_s)) << texts.join(u" | ").toStdString();
}

} // namespace
} // namespace talmora::test
