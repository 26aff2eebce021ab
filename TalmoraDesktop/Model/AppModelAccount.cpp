// The account half of the model: the session and its handlers, the service client, the
// checks of the session against the service, sign-out and the local clean-up after a
// deletion.
#include "Model/AppModel.h"

#include "Defaults.h"
#include "Model/AppModelKeys.h"
#include "Model/AppModelTexts.h"
#include "Service/ProxyClient.h"
#include "Shared/SharedStore.h"
#include "Sync/AccountSync.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The same account: both absent, or the same user id (two absent ids count as the same) and
// the same token.
bool sameAccount(const std::optional<AuthSession> &first, const std::optional<AuthSession> &second)
{
    // One absent session against one present counts as a change; the test also keeps the
    // dereferences below valid.
    if (!first || !second)
        return !first && !second;
    // Only these two fields decide, so a new token for the same user is a change of account, while
    // a difference elsewhere in the session is not.
    return first->userId == second->userId && first->token == second->token;
}

} // namespace

// The cached client is checked against the token on each call instead of being reset when the
// session changes. The model owns the returned pointer: a later call that finds no session or
// another token destroys that client, so don't keep it across a co_await.
ProxyClient *AppModel::serviceClient()
{
    if (!m_session) {
        m_pipelineToken.reset();
        m_pipelineClient.reset();
        return nullptr;
    }
    if (m_pipelineClient && m_pipelineToken == m_session->token)
        return m_pipelineClient.get();
    // The model's own store answers the consent question, so the client reads consent where
    // the settings write it.
    m_pipelineClient = std::make_unique<ProxyClient>(
        ProxyConfig{m_environment.serviceURL, m_session->token}, *m_httpSession, m_store);
    m_pipelineToken = m_session->token;
    return m_pipelineClient.get();
}

std::optional<TransformClient> AppModel::transformClient()
{
    const ProxyClient *client = serviceClient();
    if (!client)
        return std::nullopt;
    return TransformClient{TransformEndpoint{client->config().baseURL, client->config().token},
                           m_httpSession, client->consentStore()};
}

// The first half runs while m_session still holds the old account, the second once the new value
// is in place. A refused change is rolled back in the second half, so a caller has to look at
// m_session afterwards to learn whether it took effect.
void AppModel::setSession(const std::optional<AuthSession> &session)
{
    sessionWillChange(session);
    const std::optional<AuthSession> oldValue = m_session;
    publish(m_session, session, &AppModel::sessionChanged);
    sessionDidChange(oldValue);
}

void AppModel::sessionWillChange(const std::optional<AuthSession> &newValue)
{
    // During a rollback the account state was already reset on the way to the refused session.
    if (m_restoringRejectedSession)
        return;
    if (!sameAccount(m_session, newValue))
        resetAccountState();
}

void AppModel::sessionDidChange(const std::optional<AuthSession> &oldValue)
{
    if (m_restoringRejectedSession || !m_sync)
        return;
    // A session whose user id goes from absent to known differs here and is loaded anew, even with
    // an unchanged token.
    if (sameAccount(oldValue, m_session))
        return;
    if (loadAccount())
        return;
    // The flag makes both halves of the nested setSession return at once, so it only swaps the
    // value back and signals it; without it a second refusal would recurse.
    m_restoringRejectedSession = true;
    setSession(oldValue);
    m_restoringRejectedSession = false;
    // The refused activation left the store with no account: the previous account opens
    // again, so that its draft shows and later edits are saved where they belong.
    loadAccount();
}

void AppModel::resetAccountState()
{
    // The account signing out still owns the store: its long draft stays with it.
    keepLongDraftWithAccount();
    // Account actions in flight compare this number after each wait. A sign-in begun at 4 finds 5
    // and drops its result.
    ++m_accountActionGeneration;
    clearAccountProblem();
    // Compared before the warning is cleared below, because afterwards the message could no longer
    // be recognised as the warning's. A message about something else stays.
    if (m_message == m_accountWarning)
        setMessage(std::nullopt);
    setAccountWarning(std::nullopt);
    setAccountConfirmation(std::nullopt);
    publish(m_rewritesToday, std::nullopt, &AppModel::rewritesTodayChanged);
    m_lastArchivedOperation.reset();
    m_lastArchivedText.clear();
    // What runs ends as at the application's end: no request of the account outlives it.
    prepareForTermination();
    m_operationListens = false;
    setCaptureState(CaptureState::idle);
    m_target.reset();
    m_targetName.reset();
    publish(m_undoDraft, std::nullopt, &AppModel::undoDraftChanged);
    publish(m_liveText, QString(), &AppModel::liveTextChanged);
    publish(m_outcome, std::nullopt, &AppModel::outcomeChanged);
    m_store->resetTransientState();
}

// Moves store, sync and the published fields to the account of m_session. Returns false when the
// store refused it, which sessionDidChange answers with a rollback.
bool AppModel::loadAccount()
{
    // Words heard under the account current until now stay with it.
    writeUnsavedRecovery();
    // Sync has no address, token or user while the store switches accounts; it gets the new ones
    // only after the activation.
    m_sync->configure(std::nullopt, std::nullopt, std::nullopt);
    const std::optional<QString> userID = m_session ? m_session->userId : std::nullopt;
    // The user id is absent both when signed out and when a session has not learned its id yet;
    // the last argument tells the two apart.
    const std::optional<AccountContext> context =
        m_store->activateAccount(m_environment.serviceURL, userID, !m_session);
    m_sync->configure(m_environment.serviceURL,
                      m_session ? std::optional<QString>(m_session->token) : std::nullopt, userID);
    // A refusal does not end the load: the fields below are still refreshed from the store as it
    // now stands.
    if (!context)
        showAccountProblem(QString(accountChangeFailedText));
    reloadAccountData(true);
    const std::optional<QByteArray> recovery =
        m_store->accountData().localValue(QString(recoveryValueName), std::nullopt);
    const QString recoveryText = recovery ? QString::fromUtf8(*recovery) : QString();
    // Bytes that are not UTF-8 come back with replacement characters: treated as absent.
    const bool valid = recovery && recoveryText.toUtf8() == *recovery;
    // A lone byte FF decodes to U+FFFD, which encodes back as EF BF BD, so the comparison fails
    // and an empty text is published.
    publish(m_recovery, valid ? recoveryText : QString(), &AppModel::recoveryChanged);
    loadAccountSettings();
    m_recoveryGate = RecoveryGate();
    setRecoverySent(false);
    if (m_environment.meeting)
        m_environment.meeting->reloadForAccount();
    return context.has_value();
}

void AppModel::loadAccountSettings()
{
    // Set first, because the choice of the processing mode below reads m_cleanup.
    setCleanup(m_defaults->boolean(accountDefaultsKey(u"rewriteDictation")).value_or(true));
    // A stored mode wins. Only without one does a switched-off cleanup select local processing,
    // and the next step reads the result back from the store.
    if (!m_store->hasStoredProcessingMode() && !m_cleanup)
        m_store->setProcessingMode(DictationProcessingMode::local);
    setProcessingModeValue(m_store->processingMode());
    // Cloud speech and its audio consent stay off unless a stored value turns them on.
    setCloudSpeech(m_defaults->boolean(accountDefaultsKey(u"cloud")).value_or(false));
    setCloudAudioConsent(m_defaults->boolean(accountDefaultsKey(u"cloudConsent")).value_or(false));
}

// Asks the service for the user id of a session that has only a token. With no session, an empty
// token or a known id, it just starts a sync.
QCoro::Task<> AppModel::refreshAccount()
{
    // The model may be destroyed while the coroutine is suspended; the pointer then reads null,
    // and no member may be touched after a wait before it is tested.
    QPointer<AppModel> self(this);
    if (!m_session || m_session->token.isEmpty() || m_session->userId) {
        m_sync->syncNow();
        co_return;
    }
    const QString token = m_session->token;
    // The call checks no consent; the model's own store stands as the client's, like every
    // client the model makes.
    ProxyClient client(ProxyConfig{m_environment.serviceURL, token}, *m_httpSession, m_store);
    const std::expected<MeResponse, ProxyFailure> reply =
        co_await client.send<MeResponse>("GET"_ba, u"v1/me"_s);
    if (!self)
        co_return;
    if (!reply) {
        setMessage(QString(verifyAccountText));
        co_return;
    }
    // The reply belongs to the token it was asked with. After a sign-out or another sign-in during
    // the wait it must not be installed, and the same test follows the meeting save, which waits
    // too.
    if (!m_session || m_session->token != token)
        co_return;
    const bool mayChange = co_await saveMeetingBeforeAccountChange();
    if (!self || !mayChange)
        co_return;
    if (!m_session || m_session->token != token)
        co_return;
    setSession(AuthSession(*reply, token));
    // Stores m_session, not the reply, so that after a refused activation the restored session is
    // what gets saved.
    AuthSessionStore::storeSession(m_session);
}

// Counterpart of refreshAccount for a session whose user id is known. A failed request changes
// nothing and shows nothing.
QCoro::Task<> AppModel::reloadSession()
{
    QPointer<AppModel> self(this);
    if (!m_session || m_session->token.isEmpty() || !m_session->userId)
        co_return;
    const AccountContext context = m_store->accountData().currentContext();
    const QString token = m_session->token;
    ProxyClient client(ProxyConfig{m_environment.serviceURL, token}, *m_httpSession, m_store);
    const std::expected<MeResponse, ProxyFailure> reply =
        co_await client.send<MeResponse>("GET"_ba, u"v1/me"_s);
    if (!self || !reply)
        co_return;
    if (!m_session || m_session->token != token ||
        m_store->accountData().currentContext() != context)
        co_return;
    // A reply without limits clears the count instead of leaving an old one on show.
    publish(m_rewritesToday,
            reply->limits ? std::optional<MeResponse::Usage>(reply->limits->transform)
                          : std::nullopt,
            &AppModel::rewritesTodayChanged);
    const AuthSession fresh(*reply, token);
    // This compares whole sessions, unlike sameAccount: a change outside id and token is still
    // published and stored, but does not reset the account.
    if (fresh == *m_session)
        co_return;
    setSession(fresh);
    AuthSessionStore::storeSession(fresh);
}

void AppModel::finishSignOut(bool accountDeleted)
{
    ++m_accountActionGeneration;
    m_recoveryGate = RecoveryGate();
    setRecoverySent(false);
    cancelOperation(false);
    setBusy(false);
    setSession(std::nullopt);
    // Still holding a session means the store refused the signed-out state and the old account was
    // restored, so nothing is recorded as signed out.
    if (m_session)
        return;
    // Set before the stored session is erased, so the sign-out is on record even if the erase
    // fails and the read-back below still finds a session.
    m_defaults->setValue(QString(signedOutKey), true);
    AuthSessionStore::storeSession(std::nullopt);
    clearAccountProblem();
    if (accountDeleted) {
        setAccountWarning(QString(accountDeletedText));
        setMessage(m_accountWarning);
        return;
    }
    if (!AuthSessionStore::loadStoredSession()) {
        confirm(QString(signedOutText));
        return;
    }
    setAccountWarning(QString(signedOutKeychainText));
    setMessage(m_accountWarning);
}

void AppModel::handleAccountDeleted()
{
    if (m_environment.meeting)
        m_environment.meeting->discard();
    // Session and context are noted before the deletion, which may itself change them. The
    // sign-out follows only if both are unchanged, so an account that took over meanwhile is not
    // signed out.
    const AccountContext context = m_store->accountData().currentContext();
    const std::optional<QString> token =
        m_session ? std::optional<QString>(m_session->token) : std::nullopt;
    const std::optional<QString> userID = m_session ? m_session->userId : std::nullopt;
    if (context.account)
        m_store->deleteLocalAccountData(*context.account);
    const std::optional<QString> tokenNow =
        m_session ? std::optional<QString>(m_session->token) : std::nullopt;
    const std::optional<QString> userIDNow = m_session ? m_session->userId : std::nullopt;
    if (token == tokenNow && userID == userIDNow &&
        m_store->accountData().currentContext() == context)
        finishSignOut(m_deleting);
}

// Each confirmation gets a fresh id, so a late dismissal of an earlier one leaves a newer one
// standing, even with the same text.
void AppModel::dismissAccountConfirmation(const QUuid &id)
{
    if (m_accountConfirmation && m_accountConfirmation->id == id)
        setAccountConfirmation(std::nullopt);
}

void AppModel::clearAccountProblem()
{
    // The message is cleared only if it repeats the problem. When the warning has the same text,
    // the message stays for the warning.
    if (m_accountProblem && m_message == m_accountProblem && m_message != m_accountWarning)
        setMessage(std::nullopt);
    setAccountProblem(std::nullopt);
}

void AppModel::setAccountProblem(const std::optional<QString> &text)
{
    publish(m_accountProblem, text, &AppModel::accountProblemChanged);
}

void AppModel::setAccountWarning(const std::optional<QString> &text)
{
    publish(m_accountWarning, text, &AppModel::accountWarningChanged);
}

void AppModel::setAccountConfirmation(const std::optional<AccountFeedback> &feedback)
{
    publish(m_accountConfirmation, feedback, &AppModel::accountConfirmationChanged);
}

void AppModel::confirm(const QString &text)
{
    setAccountConfirmation(AccountFeedback{QUuid::createUuid(), text, false});
}

// Problem and message get the same text; clearAccountProblem relies on that equality to know the
// message is its own.
void AppModel::showAccountProblem(const QString &text)
{
    setAccountProblem(text);
    setMessage(text);
}

void AppModel::setRecoverySent(bool sent)
{
    publish(m_recoverySent, sent, &AppModel::recoverySentChanged);
}

} // namespace talmora
