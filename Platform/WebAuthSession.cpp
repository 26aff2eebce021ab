/*
 * Makes sign-in sessions through an installed factory or, without one, through a single
 * browser-backed maker shared by the whole process. The completion is moved into whichever of the
 * two makes the session.
 */
#include "WebAuthSession.h"

#include "linux/BrowserWebAuthSession.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>

namespace talmora {

namespace {
std::atomic<WebAuthSession::Factory *> installedFactory{nullptr};
}

std::unique_ptr<WebAuthSession> WebAuthSession::make(const QUrl &url, const QString &callbackScheme,
                                                     Completion completion)
{
    if (Factory *factory = installedFactory.load())
        return factory->make(url, callbackScheme, std::move(completion));
    // Owned by the application object, so its socket closes while Qt is still there.
    static const QPointer<BrowserWebAuthSessions> browser = new BrowserWebAuthSessions(
        UrlCallbackChannel::defaultSocketPath(), BrowserWebAuthSessions::openInDesktopBrowser,
        QCoreApplication::instance());
    // The QPointer turns null once the application object has deleted the maker, so a late call
    // gets no session and its completion is never called.
    if (!browser)
        return nullptr;
    return browser->make(url, callbackScheme, std::move(completion));
}

void WebAuthSession::install(Factory *factory)
{
    installedFactory.store(factory);
}

QString message(const WebAuthSession::Error &error)
{
    return error.description;
}

} // namespace talmora
