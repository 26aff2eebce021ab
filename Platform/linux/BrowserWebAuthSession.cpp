/*
 * Runs a sign-in through the desktop's browser: a session opens its page there and waits for the
 * answer to come back as a URL on a local channel. The sessions object owns that channel and lets
 * one session wait at a time. Starting a session listens first and opens the page second, so an
 * answer can't arrive before the channel is ready. An arriving URL, a refusal by the opener or a
 * newer session ends the wait through the completion, while cancelling or destroying the session
 * ends it silently. Sessions hold a plain reference to the sessions object, which must outlive
 * them.
 */
#include "linux/BrowserWebAuthSession.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

bool BrowserWebAuthSessions::openInDesktopBrowser(const QUrl &url, std::function<void()> refused)
{
    // Without xdg-open the result of openUrl is all the caller learns; refused is not called on
    // this path.
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // Qt starts xdg-open detached and counts that as opened; its own failure (no browser for the
    // link) would then show only as a line on the terminal.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    // Opening has already been reported as successful by now, so a later failure, say exit code 3,
    // can reach the session only through refused.
    QObject::connect(
        process, &QProcess::finished, process,
        [process, refused = std::move(refused)](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                refused();
            process->deleteLater();
        });
    return true;
}

BrowserWebAuthSessions::BrowserWebAuthSessions(QString socketPath, Opener opener, QObject *parent)
    : QObject(parent), m_channel(std::move(socketPath)), m_opener(std::move(opener))
{
    connect(&m_channel, &UrlCallbackChannel::urlReceived, this, &BrowserWebAuthSessions::deliver);
}

BrowserWebAuthSessions::~BrowserWebAuthSessions() = default;

std::unique_ptr<WebAuthSession> BrowserWebAuthSessions::make(const QUrl &url,
                                                             const QString &callbackScheme,
                                                             WebAuthSession::Completion completion)
{
    return std::make_unique<BrowserWebAuthSession>(*this, url, callbackScheme,
                                                   std::move(completion));
}

bool BrowserWebAuthSessions::begin(BrowserWebAuthSession &session)
{
    if (!m_channel.listen())
        return false;
    // Cleared before the older completion runs: if that destroys its session, end() finds another
    // waiting value and leaves the newly opened channel alone.
    if (BrowserWebAuthSession *older = std::exchange(m_waiting, nullptr))
        older->complete(std::nullopt,
                        WebAuthSession::Error{u"another sign-in took this one's place."_s});
    const quint64 serial = ++m_serial;
    // The opener may answer after this object is gone, hence the guarded pointer. The serial ties
    // the answer to one start: if session 1 was replaced by session 2, a late refusal carrying 1
    // is ignored.
    const auto refused = [self = QPointer<BrowserWebAuthSessions>(this), serial] {
        if (self)
            self->refuse(serial);
    };
    if (!m_opener(session.m_url, refused)) {
        m_channel.close();
        return false;
    }
    m_waiting = &session;
    return true;
}

void BrowserWebAuthSessions::refuse(quint64 serial)
{
    BrowserWebAuthSession *session = m_waiting;
    if (!session || serial != m_serial)
        return;
    end(*session);
    session->complete(std::nullopt,
                      WebAuthSession::Error{u"the browser could not open the page."_s, true});
}

void BrowserWebAuthSessions::end(const BrowserWebAuthSession &session)
{
    if (m_waiting != &session)
        return;
    m_waiting = nullptr;
    m_channel.close();
}

void BrowserWebAuthSessions::deliver(const QUrl &url)
{
    BrowserWebAuthSession *session = m_waiting;
    if (!session || url.scheme() != session->m_callbackScheme)
        return;
    // Ended first, because the completion may destroy the session or start another, whose channel
    // must stay open.
    end(*session);
    session->complete(url, std::nullopt);
}

BrowserWebAuthSession::BrowserWebAuthSession(BrowserWebAuthSessions &owner, QUrl url,
                                             QString callbackScheme, Completion completion)
    : m_owner(owner), m_url(std::move(url)), m_callbackScheme(std::move(callbackScheme)),
      m_completion(std::move(completion))
{
}

BrowserWebAuthSession::~BrowserWebAuthSession()
{
    m_owner.end(*this);
}

bool BrowserWebAuthSession::start()
{
    return m_owner.begin(*this);
}

void BrowserWebAuthSession::cancel()
{
    m_completion = nullptr;
    m_owner.end(*this);
}

void BrowserWebAuthSession::complete(std::optional<QUrl> callbackURL, std::optional<Error> error)
{
    // Moved to a local first, so the completion runs at most once and may destroy this session
    // while it runs.
    if (Completion completion = std::exchange(m_completion, nullptr))
        completion(std::move(callbackURL), std::move(error));
}

} // namespace talmora
