#include "Shell/TalmoraApp.h"

#include "Shell/AppDelegate.h"
#include "Shell/AppLog.h"
#include "Shell/SingleInstance.h"
#include "linux/TerminationSignals.h"
#include "linux/UrlCallbackChannel.h"
#include "linux/UrlSchemeHandler.h"
#include "linux/X11Display.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The application needs an X display (XWayland on a Wayland desktop) for its shortcuts, its
// key posting and the application in front; without one it says so in one line.
bool hasDesktopSession()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        std::fputs("talmora: no desktop session: DISPLAY is not set; start talmora from a "
                   "desktop session.\n",
                   stderr);
        return false;
    }
    if (!X11Display().isOpen()) {
        std::fprintf(stderr,
                     "talmora: no desktop session: the display \"%s\" cannot be opened; start "
                     "talmora from a desktop session.\n",
                     display.constData());
        return false;
    }
    return true;
}

bool isCallbackURL(const QString &argument)
{
    return QUrl(argument).scheme().compare(AppDelegate::callbackScheme, Qt::CaseInsensitive) == 0;
}

// A sign-in callback goes straight to the sign-in waiting for it; true when it was taken.
bool forwardCallbacks(const QStringList &arguments)
{
    bool forwarded = false;
    for (const QString &argument : arguments)
        if (isCallbackURL(argument))
            forwarded = UrlCallbackChannel::forward(QUrl(argument)) || forwarded;
    return forwarded;
}

} // namespace

void TalmoraApp::configure()
{
    QApplication::setApplicationName(u"talmora"_s);
    QApplication::setDesktopFileName(u"com.kelvanor.talmora.mac"_s);
    // The status item keeps the application running without a window.
    QApplication::setQuitOnLastWindowClosed(false);
}

int TalmoraApp::main(int argc, char **argv)
{
    if (!hasDesktopSession())
        return 1;
    QApplication application(argc, argv);
    configure();

    const QStringList arguments = QApplication::arguments().mid(1);
    if (forwardCallbacks(arguments))
        return 0;

    SingleInstance instance;
    if (!instance.listen()) {
        if (SingleInstance::handOver(arguments))
            return 0;
        std::fputs("talmora: another copy is starting and did not answer; try again.\n", stderr);
        return 1;
    }
    // From here a request to end from outside waits for the event loop and asks the quit
    // guard, as the menu's quit does.
    TerminationSignals termination;
    if (std::any_of(arguments.begin(), arguments.end(), isCallbackURL))
        qCInfo(appLog) << "a sign-in callback arrived while no sign-in was waiting";
    if (!UrlSchemeHandler::install(QApplication::applicationFilePath()))
        qCWarning(appLog) << "the sign-in link handler could not be registered";

    AppDelegate delegate(AppDelegate::Environment::live());
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate,
                     &AppDelegate::handleArguments);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &AppDelegate::applicationWillTerminate);
    QObject::connect(&termination, &TerminationSignals::received, &delegate, &AppDelegate::quit);
    QTimer::singleShot(0, &delegate, &AppDelegate::setUpAfterLaunch);
    return QApplication::exec();
}

} // namespace talmora
