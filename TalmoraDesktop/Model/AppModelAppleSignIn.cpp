// Sign in with Apple from the model: signed out it signs in and installs the new session,
// signed in it links an Apple ID to the account. The browser part and the service calls are
// the service client's; here are the guards, the checks after every wait and the texts.
#include "Model/AppModel.h"

#include "Model/AppModelTexts.h"
#include "Service/AppleWebSignIn.h"
#include "Service/ProxyClient.h"
#include "Shared/SharedStore.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Templated because the browser step and the service calls fail with different variants. A
// cancelled step ends quietly, so callers ask this before showing any text.
template <typename... Errors> bool isCancellation(const std::variant<Errors...> &failure)
{
    return std::holds_alternative<CancellationError>(failure);
}

template <typename... Errors> QString describe(const std::variant<Errors...> &failure)
{
    return std::visit([](const auto &error) { return talmora::message(error); }, failure);
}

} // namespace

QCoro::Task<> AppModel::signInWithApple()
{
    // The model can be destroyed during a wait. The pointer then turns null, and no member may be
    // touched after a co_await until it has been checked.
    QPointer<AppModel> self(this);
    if (m_signingIn || m_signingOut || m_deleting)
        co_return;
    // Set before the first wait, so a second call during the browser step returns at the guard
    // above. Each later exit with the model still alive has to clear it.
    setSigningIn(true);
    clearAccountProblem();
    // Remembers which account state the request began in. Its token also picks the path below:
    // with one the Apple ID is linked, without one a session is installed.
    const AccountActionStamp stamp{m_accountActionGeneration, tokenOf(m_session)};

    // A fresh browser flow each time; it outlives the model if the model goes first.
    const auto webSignIn = std::make_unique<AppleWebSignIn>(*m_httpSession);
    const std::expected<ProxyClient::AppleWebProof, AppleSignInFailure> proof =
        co_await webSignIn->authorize(m_environment.serviceURL, stamp.token);
    if (!self)
        co_return;
    if (!proof) {
        if (!isCancellation(proof.error()))
            showAppleProblem(describe(proof.error()), stamp);
        setSigningIn(false);
        co_return;
    }
    if (!accountActionStillApplies(stamp)) {
        setSigningIn(false);
        co_return;
    }
    if (stamp.token)
        co_await linkApple(*proof, stamp);
    else
        co_await completeAppleSignIn(*proof, stamp);
    // Both helpers simply return on failure or cancellation, so the flag is cleared here for all
    // their outcomes.
    if (self)
        setSigningIn(false);
}

QCoro::Task<> AppModel::completeAppleSignIn(ProxyClient::AppleWebProof proof,
                                            AccountActionStamp stamp)
{
    QPointer<AppModel> self(this);
    const std::expected<AuthSession, ProxyFailure> signedIn =
        co_await ProxyClient::finishAppleSignIn(std::move(proof), m_environment.serviceURL,
                                                *m_httpSession);
    if (!self)
        co_return;
    if (!signedIn) {
        if (!isCancellation(signedIn.error()))
            showAppleProblem(describe(signedIn.error()), stamp);
        co_return;
    }
    if (!accountActionStillApplies(stamp))
        co_return;
    const bool mayChange = co_await saveMeetingBeforeAccountChange();
    // Saving the meeting is another wait, so the stamp is checked a second time. If saving refuses
    // the change, the new session is dropped and the current one stays.
    if (!self || !mayChange || !accountActionStillApplies(stamp))
        co_return;

    installSignedInSession(*signedIn, appleSignedInText, appleSignedInUnsavedText);
}

// Needs a stamp with a token, which is dereferenced for the client; signInWithApple calls it only
// in that case.
QCoro::Task<> AppModel::linkApple(ProxyClient::AppleWebProof proof, AccountActionStamp stamp)
{
    QPointer<AppModel> self(this);
    ProxyClient client(ProxyConfig{m_environment.serviceURL, *stamp.token}, *m_httpSession,
                       m_store);
    const std::expected<void, ProxyFailure> linked =
        co_await client.finishAppleLink(std::move(proof));
    if (!self)
        co_return;
    if (!linked) {
        if (!isCancellation(linked.error()))
            showAppleProblem(describe(linked.error()), stamp);
        co_return;
    }
    if (!accountActionStillApplies(stamp))
        co_return;
    confirm(QString(appleLinkedText));
    // The link call returns no session data, so the session is loaded again. Nothing touches the
    // model after this wait, and the caller checks its own pointer.
    co_await reloadSession();
}

// Both parts must match. A stamp with generation 7 and no token fails at generation 8, and also at
// 7 once the session has a token.
bool AppModel::accountActionStillApplies(const AccountActionStamp &stamp) const
{
    return stamp.generation == m_accountActionGeneration && tokenOf(m_session) == stamp.token;
}

// A failure that arrives after the account changed is dropped, so it doesn't appear against a
// different session.
void AppModel::showAppleProblem(const QString &text, const AccountActionStamp &stamp)
{
    if (accountActionStillApplies(stamp))
        setAccountProblem(text);
}

void AppModel::setSigningIn(bool signingIn)
{
    publish(m_signingIn, signingIn, &AppModel::signingInChanged);
}

} // namespace talmora
