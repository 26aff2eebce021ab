#include "fake/FakeWebAuthSession.h"

namespace talmora {

FakeWebAuthSession::FakeWebAuthSession(FakeWebAuthSessions &owner, QUrl url, QString callbackScheme,
                                       Completion completion)
    : url(std::move(url)), callbackScheme(std::move(callbackScheme)), m_owner(owner),
      m_completion(std::move(completion))
{
    m_owner.m_alive.append(this);
}

FakeWebAuthSession::~FakeWebAuthSession()
{
    m_owner.m_alive.removeOne(this);
}

bool FakeWebAuthSession::start()
{
    started = true;
    if (!m_owner.startSucceeds)
        return false;
    if (m_owner.onStart)
        m_owner.onStart(*this);
    return true;
}

void FakeWebAuthSession::cancel()
{
    ++m_owner.m_cancelCount;
}

void FakeWebAuthSession::complete(std::optional<QUrl> callbackURL, std::optional<Error> error)
{
    if (m_completion)
        m_completion(std::move(callbackURL), std::move(error));
}

std::unique_ptr<WebAuthSession> FakeWebAuthSessions::make(const QUrl &url,
                                                          const QString &callbackScheme,
                                                          WebAuthSession::Completion completion)
{
    ++m_madeCount;
    return std::make_unique<FakeWebAuthSession>(*this, url, callbackScheme, std::move(completion));
}

} // namespace talmora
