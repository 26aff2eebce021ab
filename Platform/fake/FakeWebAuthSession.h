#pragma once

#include "WebAuthSession.h"

#include <QList>

#include <functional>

namespace talmora {

class FakeWebAuthSessions;

// A page that nobody shows: the test plays the browser and ends it with complete().
class FakeWebAuthSession : public WebAuthSession
{
public:
    FakeWebAuthSession(FakeWebAuthSessions &owner, QUrl url, QString callbackScheme,
                       Completion completion);
    ~FakeWebAuthSession() override;

    bool start() override;
    void cancel() override;

    // What the browser would hand back.
    void complete(std::optional<QUrl> callbackURL, std::optional<Error> error);

    const QUrl url;
    const QString callbackScheme;
    bool started = false;

private:
    FakeWebAuthSessions &m_owner;
    Completion m_completion;
};

// Makes fake sessions and keeps track of those alive. Used on one thread.
class FakeWebAuthSessions : public WebAuthSession::Factory
{
public:
    std::unique_ptr<WebAuthSession> make(const QUrl &url, const QString &callbackScheme,
                                         WebAuthSession::Completion completion) override;

    // Whether start() succeeds.
    bool startSucceeds = true;
    // Called when a session starts, e.g. to complete it the way a browser would.
    std::function<void(FakeWebAuthSession &session)> onStart;

    // Sessions made so far, alive or not, and how often one was cancelled.
    int madeCount() const { return m_madeCount; }
    int cancelCount() const { return m_cancelCount; }
    // The sessions still alive, oldest first.
    const QList<FakeWebAuthSession *> &alive() const { return m_alive; }

private:
    friend class FakeWebAuthSession;

    int m_madeCount = 0;
    int m_cancelCount = 0;
    QList<FakeWebAuthSession *> m_alive;
};

} // namespace talmora
