#pragma once

#include "WebAuthSession.h"
#include "linux/UrlCallbackChannel.h"

#include <QObject>

#include <functional>

namespace talmora {

class BrowserWebAuthSession;

// Sign-in pages in the desktop's web browser. The browser ends the page at a URL of the
// application's scheme; the desktop starts a new copy of the program with it (see
// UrlSchemeHandler), which hands it over the callback channel to the session waiting here.
// One session waits at a time: a newer one ends the older one with an error.
class BrowserWebAuthSessions : public QObject, public WebAuthSession::Factory
{
    Q_OBJECT
public:
    // Opens the page; false when it cannot. A failure that shows only later is reported through
    // refused, which may come after the session has gone.
    using Opener = std::function<bool(const QUrl &url, std::function<void()> refused)>;

    // The desktop's opener, xdg-open, when it is installed: a page it could not open (it ends
    // with a failure, as it does on a desktop without a browser) is refused.
    static bool openInDesktopBrowser(const QUrl &url, std::function<void()> refused);

    explicit BrowserWebAuthSessions(QString socketPath = UrlCallbackChannel::defaultSocketPath(),
                                    Opener opener = openInDesktopBrowser,
                                    QObject *parent = nullptr);
    ~BrowserWebAuthSessions() override;

    std::unique_ptr<WebAuthSession> make(const QUrl &url, const QString &callbackScheme,
                                         WebAuthSession::Completion completion) override;

    bool isListening() const { return m_channel.isListening(); }

private:
    friend class BrowserWebAuthSession;

    bool begin(BrowserWebAuthSession &session);
    void end(const BrowserWebAuthSession &session);
    void deliver(const QUrl &url);
    void refuse(quint64 serial);

    UrlCallbackChannel m_channel;
    const Opener m_opener;
    BrowserWebAuthSession *m_waiting = nullptr;
    // Counts the sessions begun, so a late refusal reaches only the session it was about.
    quint64 m_serial = 0;
};

// One sign-in page in the browser. The browser window is the user's own: closing the session
// stops the waiting but leaves the window to the user.
class BrowserWebAuthSession : public WebAuthSession
{
public:
    BrowserWebAuthSession(BrowserWebAuthSessions &owner, QUrl url, QString callbackScheme,
                          Completion completion);
    ~BrowserWebAuthSession() override;

    bool start() override;
    void cancel() override;

private:
    friend class BrowserWebAuthSessions;

    void complete(std::optional<QUrl> callbackURL, std::optional<Error> error);

    BrowserWebAuthSessions &m_owner;
    const QUrl m_url;
    const QString m_callbackScheme;
    Completion m_completion;
};

} // namespace talmora
