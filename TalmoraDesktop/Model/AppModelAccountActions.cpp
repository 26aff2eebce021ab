// The account actions the user starts: e-mail sign-in, AI-sharing consent, the password-reset
// mail, account deletion, and the meeting save that must succeed before the account changes.
#include "Model/AppModel.h"

#include "Defaults.h"
#include "Model/AppModelKeys.h"
#include "Model/AppModelTexts.h"
#include "Service/ProxyClient.h"
#include "Shared/SharedStore.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

// The parameters are taken by value because a coroutine outlives the caller's full expression, and
// references could dangle after the first wait.
QCoro::Task<> AppModel::performSignIn(QString email, QString password)
{
    QPointer<AppModel> self(this);
    if (m_signingIn || m_signingOut || m_deleting || m_resetting)
        co_return;
    publish(m_signingIn, true, &AppModel::signingInChanged);
    clearAccountProblem();
    // Noted before the first wait; resetAccountState and finishSignOut raise the member, which
    // marks this attempt as outdated.
    const int generation = m_accountActionGeneration;
    cancelOperation(false);
    setBusy(false);

    const EmailSignInBody body{std::move(email), std::move(password)};
    const std::expected<AuthSession, ProxyFailure> signedIn = co_await ProxyClient::signIn(
        m_environment.serviceURL, u"api/auth/sign-in/email"_s, body, *m_httpSession);
    if (!self)
        co_return;
    if (!signedIn) {
        if (generation == m_accountActionGeneration)
            showAccountProblem(talmora::message(signedIn.error()));
        // Each exit from here on lowers the flag, except when the model is gone. Left up, it would
        // make the guard at the top refuse every later sign-in.
        publish(m_signingIn, false, &AppModel::signingInChanged);
        co_return;
    }
    // A sign-out or an account reset happened meanwhile: the new session is dropped.
    if (generation != m_accountActionGeneration) {
        publish(m_signingIn, false, &AppModel::signingInChanged);
        co_return;
    }
    const bool mayChange = co_await saveMeetingBeforeAccountChange();
    if (!self)
        co_return;
    // The save was another wait, so the generation is tested again. If the save itself failed, the
    // account problem has already been set there.
    if (!mayChange || generation != m_accountActionGeneration) {
        publish(m_signingIn, false, &AppModel::signingInChanged);
        co_return;
    }

    installSignedInSession(*signedIn, signedInText, signedInUnsavedText);
    publish(m_signingIn, false, &AppModel::signingInChanged);
}

void AppModel::installSignedInSession(const AuthSession &session, QLatin1StringView savedText,
                                      QLatin1StringView unsavedText)
{
    setSession(session);
    // The store refused the new account and setSession put the old one back: neither consent nor
    // the stored session may be touched then.
    if (m_session != session)
        return;
    // A new sign-in starts without AI-sharing consent. Withdrawn once the new account is in
    // force, so that the audio consent it also withdraws is that account's, not the previous
    // one's.
    setConsent(false);
    AuthSessionStore::storeSession(session);
    // Success is judged by reading the session back. Only an equal copy counts as saved; otherwise
    // the signed-out flag is set although the session is in force for now.
    const bool saved = AuthSessionStore::loadStoredSession() == session;
    m_defaults->setValue(QString(signedOutKey), !saved);
    if (saved) {
        confirm(QString(savedText));
    } else {
        setAccountWarning(QString(unsavedText));
        setMessage(m_accountWarning);
    }
}

// Stops the running operation on either answer, so none begun under the old one carries on.
void AppModel::setConsent(bool allowed)
{
    ++m_permissionEpoch;
    cancelOperation(false);
    setBusy(false);
    publish(m_consent, allowed, &AppModel::consentChanged);
    // The store has the new answer before the meeting is told, so a meeting that reads it in
    // response finds the current value.
    m_store->setAISharingConsent(allowed);
    if (m_environment.meeting)
        m_environment.meeting->sharingChanged();
    // Withdrawal takes the screenshot and the cloud audio consent with it; granting consent later
    // does not bring them back.
    if (!allowed) {
        setScreenshotData(std::nullopt);
        setCloudAudioConsent(false);
    }
}

void AppModel::updateRecoveryEmail(const QString &email)
{
    m_recoveryGate.addressChanged(email);
    setRecoverySent(m_recoveryGate.sentToCurrent());
}

QCoro::Task<> AppModel::sendPasswordReset(QString email)
{
    QPointer<AppModel> self(this);
    if (m_deleting || m_resetting)
        co_return;
    // The gate decides whether a request may start and which address it uses. Without an address
    // nothing is sent and the flag is not raised.
    const std::optional<QString> address = m_recoveryGate.begin(email);
    if (!address)
        co_return;
    publish(m_resetting, true, &AppModel::resettingChanged);
    clearAccountProblem();
    const std::expected<void, ProxyFailure> sent = co_await ProxyClient::requestPasswordReset(
        *address, m_environment.serviceURL, *m_httpSession);
    if (!self)
        co_return;
    // A reply for an address the user has since changed reports nothing.
    const bool forCurrentAddress = m_recoveryGate.currentEmail == *address;
    // finish stands first so that it runs for each reply; the other way round, a changed address
    // would skip it and leave the gate's request open.
    if (m_recoveryGate.finish(*address, sent.has_value()) && forCurrentAddress) {
        if (sent) {
            clearAccountProblem();
            setRecoverySent(m_recoveryGate.sentToCurrent());
            confirm(QString(resetSentText));
        } else {
            setAccountProblem(talmora::message(sent.error()));
            setRecoverySent(false);
            setMessage(talmora::message(sent.error()));
        }
    }
    publish(m_resetting, false, &AppModel::resettingChanged);
}

// Deletes at the service first and locally second. The ticket fixes which account is meant, since
// the session and the store may move on to another one during the wait.
QCoro::Task<> AppModel::deleteAccount()
{
    QPointer<AppModel> self(this);
    if (!m_session || m_session->token.isEmpty() || !m_session->userId || m_deleting ||
        m_signingOut)
        co_return;
    const AccountContext context = m_store->accountData().currentContext();
    const AccountDeletionTicket ticket{m_session->token, *m_session->userId, context.account,
                                       context.generation};
    publish(m_deleting, true, &AppModel::deletingChanged);
    clearAccountProblem();
    cancelOperation(false);
    setBusy(false);

    // A client of its own, because serviceClient may replace or drop the shared one if the session
    // changes during the wait.
    ProxyClient client(ProxyConfig{m_environment.serviceURL, ticket.token}, *m_httpSession,
                       m_store);
    std::expected<OkResponse, ProxyFailure> reply =
        co_await client.send<OkResponse>("DELETE"_ba, u"v1/me"_s);
    if (!self)
        co_return;
    // An answer that arrives but does not confirm is turned into an error, so the local data
    // stays.
    if (reply && !reply->ok)
        reply = std::unexpected(ProxyError{ProxyError::Kind::malformed});

    // Evaluated at each call, not once: the local deletion below can change what it reads.
    const auto stillCurrent = [&] {
        return m_session && m_session->token == ticket.token &&
               m_session->userId == ticket.userID &&
               m_store->accountData().currentContext().generation == ticket.generation;
    };
    if (reply) {
        // Only now that the service confirmed the deletion does the local data go.
        if (ticket.owner) {
            // The open meeting is discarded only while the deleted account is still the current
            // one; otherwise it belongs to another account. The ticket owner's data is removed
            // either way.
            if (m_store->accountData().currentContext().account == ticket.owner &&
                m_environment.meeting)
                m_environment.meeting->discard();
            m_store->deleteLocalAccountData(*ticket.owner);
        }
        if (stillCurrent())
            finishSignOut(true);
    } else if (stillCurrent()) {
        // An error is shown only to the account that asked for the deletion.
        showAccountProblem(talmora::message(reply.error()));
    }
    // Lowered last, so that handleAccountDeleted, if it runs during the steps above, still finds
    // the flag up and passes it to finishSignOut.
    publish(m_deleting, false, &AppModel::deletingChanged);
}

// True means the account may change now: there was nothing to save, or the save succeeded and the
// account stayed the same meanwhile.
QCoro::Task<bool> AppModel::saveMeetingBeforeAccountChange()
{
    QPointer<AppModel> self(this);
    AppModelMeeting *meeting = m_environment.meeting;
    if (!meeting || !meeting->hasUnsavedWork())
        co_return true;
    const AccountContext context = m_store->accountData().currentContext();
    const std::optional<QString> token = tokenOf(m_session);
    const bool saved = co_await meeting->saveForExit();
    if (!self)
        co_return false;
    // Tested before the result of the save: if the account changed during the wait, even a
    // successful save returns false, and no problem is set for the new account.
    if (m_store->accountData().currentContext() != context || tokenOf(m_session) != token)
        co_return false;
    if (saved)
        co_return true;
    // The meeting's own explanation comes first, with the general text as fallback. Only the
    // problem is set; the message stays as it was.
    setAccountProblem(meeting->problem().value_or(QString(meetingNotSavedText)));
    co_return false;
}

} // namespace talmora
