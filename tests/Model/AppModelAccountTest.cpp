/*
 * Checks what signing in, signing out, deleting an account and changing consent do to an AppModel
 * that talks to a scripted service. The state under test lives in several places that must agree:
 * the model's session, the stored session, the account store with its drafts and history, and the
 * consent settings. A stored session is read when the model is built, so it has to be written
 * first, and replies have to be scripted before the call that requests them. Tests about late
 * replies start a task, wait until its request has arrived, change the model while the reply is
 * delayed, and only then run the task to its end.
 */
#include "Model/AppModel.h"

#include "FakeMeeting.h"
#include "Model/AppModelKeys.h"
#include "Model/AppModelTexts.h"
#include "ModelTestEnvironment.h"

#include "Service/ProxyClient.h"
#include "Shared/SharedStore.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::ScriptedReply;

namespace {

class Account : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override { ASSERT_TRUE(environmentReady()); }

    // A model that starts signed in as u-1, with one dictation in its history.
    AppModel &signedInModel()
    {
        // Has to come before makeModel(), because the model takes its session from this storage
        // when it starts.
        AuthSessionStore::storeSession(account(u"u-1"_s, u"tok-1"_s));
        AppModel &model = makeModel();
        Operations::Result result;
        result.id = QUuid::createUuid();
        result.kind = u"dictation"_s;
        result.text = u"kept words"_s;
        result.message = u"saved in your draft."_s;
        result.createdAt = QDateTime::currentDateTimeUtc();
        // Puts one entry into the account's history. Later checks for a size of 1 use it to show
        // that the local data was kept.
        model.handleResult(result);
        return model;
    }

    // Returns once the service has received the request, which with a delayed reply leaves the
    // task suspended in between. It expects exactly one request of that kind, so it can't be used
    // for a second one to the same path.
    void waitForRequest(const QByteArray &method, const QString &path)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return requestsTo(method, path) == 1; }));
    }
};

TEST_F(Account, SignInStoresTheSessionInTheKeychainAndConfirmsIt)
{
    AppModel &model = makeModel();
    // Given before the sign-in, so that the missing consent below is the work of the sign-in and
    // not just the starting state.
    model.setConsent(true);
    scriptSignIn(u"u-7"_s, "tok-7");

    // The assertion is about the task finishing in time, not about the sign-in succeeding; the
    // refused sign-in below passes the same one.
    ASSERT_TRUE(test::runTask(model.performSignIn(u"ada@example.com"_s, u"secret"_s)));

    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->userId, u"u-7"_s);
    EXPECT_EQ(model.session()->token, u"tok-7"_s);
    // The stored session must equal the model's as a whole, so that the next start finds the same
    // account.
    EXPECT_EQ(AuthSessionStore::loadStoredSession(), model.session());
    ASSERT_TRUE(model.accountConfirmation());
    EXPECT_EQ(model.accountConfirmation()->text, QString(signedInText));
    EXPECT_FALSE(model.accountConfirmation()->isProblem);
    EXPECT_EQ(localDefaults()->boolean(u"account.signedOut"_s), false);
    EXPECT_FALSE(model.signingIn());
    // A new sign-in starts without AI-sharing consent.
    EXPECT_FALSE(model.consent());
    EXPECT_FALSE(model.store()->hasAISharingConsent());
    // The account store is keyed by service address and user ID together, so the same user ID at
    // another service is another account.
    EXPECT_EQ(model.store()->accountData().currentContext().account,
              AccountDataStore::accountKey(service.url(), u"u-7"_s));
}

TEST_F(Account, ARefusedSignInShowsTheServiceProblem)
{
    AppModel &model = makeModel();
    service.script("POST", u"/api/auth/sign-in/email"_s, ScriptedReply::json(401, {}));

    ASSERT_TRUE(test::runTask(model.performSignIn(u"ada@example.com"_s, u"wrong"_s)));

    EXPECT_FALSE(model.session());
    ASSERT_TRUE(model.accountProblem());
    // The problem is shown in two places, beside the account and as the general message, and both
    // must carry the same text.
    EXPECT_EQ(model.message(), model.accountProblem());
    EXPECT_FALSE(AuthSessionStore::loadStoredSession());
}

TEST_F(Account, ASignInReplyThatArrivesAfterSignOutChangesNothing)
{
    AppModel &model = signedInModel();
    // The delay of 300 ms is the window in which the sign-out below takes place.
    scriptSignIn(u"u-2"_s, "tok-2", std::chrono::milliseconds(300));

    QCoro::Task<> signIn = model.performSignIn(u"bob@example.com"_s, u"secret"_s);
    waitForRequest("POST", u"/api/auth/sign-in/email"_s);
    // The request for u-2 is already with the service, so its reply still comes, but it must
    // neither bring in u-2 nor bring back u-1.
    model.finishSignOut(false);
    ASSERT_FALSE(model.session());
    ASSERT_TRUE(test::runTask(std::move(signIn)));

    EXPECT_FALSE(model.session());
    EXPECT_FALSE(AuthSessionStore::loadStoredSession());
    EXPECT_EQ(localDefaults()->boolean(u"account.signedOut"_s), true);
    ASSERT_TRUE(model.accountConfirmation());
    // The confirmation is still that of the sign-out; the late reply hasn't replaced it with that
    // of a sign-in.
    EXPECT_EQ(model.accountConfirmation()->text, QString(signedOutText));
    EXPECT_EQ(model.store()->accountData().currentContext().account, u"guest"_s);
    // A dropped reply must still end the busy state, or the model would look as if it were signing
    // in from then on.
    EXPECT_FALSE(model.signingIn());
}

TEST_F(Account, DeletingTheAccountRemovesLocalDataOnlyAfterTheServiceConfirmed)
{
    AppModel &model = signedInModel();
    const QString accountKey = AccountDataStore::accountKey(service.url(), u"u-1"_s);
    ScriptedReply confirmed = ScriptedReply::json(200, {{"ok"_L1, true}});
    // Holds the confirmation back for 200 ms, so the checks after waitForRequest see the model
    // with the deletion asked for but not yet confirmed.
    confirmed.delay = std::chrono::milliseconds(200);
    service.script("DELETE", u"/v1/me"_s, confirmed);

    QCoro::Task<> deletion = model.deleteAccount();
    waitForRequest("DELETE", u"/v1/me"_s);
    EXPECT_TRUE(model.deleting());
    // Nothing local may be removed yet: until the reply comes, the service could still refuse.
    EXPECT_EQ(model.store()->history().size(), 1);
    ASSERT_TRUE(test::runTask(std::move(deletion)));

    EXPECT_FALSE(model.session());
    EXPECT_FALSE(AuthSessionStore::loadStoredSession());
    // Only the beginning is compared, as the warning may go on after it.
    EXPECT_TRUE(model.accountWarning()->startsWith(u"account deleted."_s));
    EXPECT_EQ(model.message(), model.accountWarning());
    EXPECT_FALSE(model.accountConfirmation());
    EXPECT_FALSE(model.deleting());
    // The deleted account's data is gone: activating it again finds an empty history.
    ASSERT_TRUE(model.store()->accountData().activate(accountKey));
    EXPECT_TRUE(model.store()->history().isEmpty());
}

// One reply that doesn't confirm a deletion. Status and body vary separately, because a 200 counts
// only when its body also has ok set to true.
struct RefusedDeletionCase
{
    const char *name;
    int status;
    QJsonObject body;
};

const RefusedDeletionCase kRefusedDeletions[] = {
    {"serviceError", 500, {}},
    {"okFalse", 200, {{"ok"_L1, false}}},
    {"noOk", 200, {}},
    {"sessionExpired", 401, {}},
};

class RefusedDeletion : public Account, public testing::WithParamInterface<RefusedDeletionCase>
{
};

// The refusals all end alike, the expired session included: the user stays signed in, the history
// keeps its entry, and the problem is shown. Dropping local data here would lose it while the
// account still exists.
TEST_P(RefusedDeletion, KeepsTheAccountAndItsLocalData)
{
    AppModel &model = signedInModel();
    service.script("DELETE", u"/v1/me"_s, ScriptedReply::json(GetParam().status, GetParam().body));

    // Passes when the task has finished; the refusal itself shows in the model's state below.
    ASSERT_TRUE(test::runTask(model.deleteAccount()));

    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->userId, u"u-1"_s);
    EXPECT_EQ(model.store()->history().size(), 1);
    EXPECT_TRUE(AuthSessionStore::loadStoredSession());
    ASSERT_TRUE(model.accountProblem());
    EXPECT_EQ(model.message(), model.accountProblem());
    EXPECT_FALSE(model.deleting());
}

INSTANTIATE_TEST_SUITE_P(Model, RefusedDeletion, testing::ValuesIn(kRefusedDeletions),
                         [](const auto &info) { return std::string(info.param.name); });

// Signing out removes the session but not the data, unlike a deletion: opening the same account
// key again finds the history entry.
TEST_F(Account, SigningOutConfirmsAndRemovesTheStoredSession)
{
    AppModel &model = signedInModel();

    model.finishSignOut(false);

    EXPECT_FALSE(model.session());
    EXPECT_FALSE(AuthSessionStore::loadStoredSession());
    EXPECT_EQ(localDefaults()->boolean(u"account.signedOut"_s), true);
    ASSERT_TRUE(model.accountConfirmation());
    EXPECT_EQ(model.accountConfirmation()->text, QString(signedOutText));
    EXPECT_FALSE(model.accountWarning());
    // The signed-out account's data stays on this machine.
    EXPECT_TRUE(model.store()->accountData().activate(
        AccountDataStore::accountKey(service.url(), u"u-1"_s)));
    EXPECT_EQ(model.store()->history().size(), 1);
}

// A draft too long for the synced draft belongs to the account that wrote it: the next
// account neither sees it nor saves over its own draft once it is shortened.
TEST_F(Account, ALongDraftStaysWithItsAccount)
{
    AppModel &model = signedInModel();
    // One character over the limit, the shortest draft that is too long to be synced.
    const QString longDraft(maxDraftLength + 1, u'a');
    model.setDraft(longDraft);

    model.setSession(account(u"u-2"_s, u"tok-2"_s));
    EXPECT_EQ(model.draft(), QString());
    // The warning about the length belongs to the draft, so it must go away together with it.
    EXPECT_NE(model.message(), QString(draftOverLimitText));
    model.setDraft(u"second account's draft"_s);

    model.setSession(account(u"u-1"_s, u"tok-1"_s));
    EXPECT_EQ(model.draft(), longDraft);
    EXPECT_EQ(model.message(), QString(draftOverLimitText));

    // Shortened, it is the first account's synced draft again; the long copy is gone.
    model.setDraft(u"short again"_s);
    // Going to the other account and back makes both drafts come from what was kept for each
    // account, not from what the model happened to show last.
    model.setSession(account(u"u-2"_s, u"tok-2"_s));
    EXPECT_EQ(model.draft(), u"second account's draft"_s);
    model.setSession(account(u"u-1"_s, u"tok-1"_s));
    EXPECT_EQ(model.draft(), u"short again"_s);
}

// How the next account arrives when the account store cannot open it.
enum class Arrival
{
    // Through setSession(), with no request to the service.
    sessionChange,
    // Through performSignIn(), where the refusal comes only after the service has accepted the
    // sign-in.
    signIn,
};

struct RefusedChangeCase
{
    const char *name;
    Arrival arrival;
};

const RefusedChangeCase kRefusedChanges[] = {
    {"sessionChange", Arrival::sessionChange},
    {"signIn", Arrival::signIn},
};

class RefusedAccountChange : public Account, public testing::WithParamInterface<RefusedChangeCase>
{
protected:
    // A folder where the store writes its owner file: no account can be opened until it
    // goes, which it does as the first account load after it finishes.
    void blockActivationOnce(AppModel &model)
    {
        // Exists only after an account has been opened, so a signed-in model is needed before this
        // helper is called; otherwise the removal below fails.
        const QString fence = model.store()->accountData().path() + u".owner"_s;
        ASSERT_TRUE(QFile::remove(fence));
        // The inner folder keeps the outer one from being empty, so it can't simply be replaced by
        // a file of that name.
        ASSERT_TRUE(QDir().mkpath(fence + u"/blocked"_s));
        blocked = true;
        fakeMeeting.onReload = [this, fence] {
            // The exchange clears the flag on the first reload, so the path is cleared once. After
            // that the store has its own file there again, which later reloads must leave alone.
            if (std::exchange(blocked, false))
                QDir(fence).removeRecursively();
        };
    }

    test::FakeMeeting fakeMeeting;
    bool blocked = false;
};

// The undo of a refused change opens the previous account again: its draft stays, and an
// edit made afterwards is saved to it.
TEST_P(RefusedAccountChange, KeepsThePreviousAccountsDraftSaved)
{
    // Set before the model is built, so that the model works with this fake and its reload hook.
    meeting = &fakeMeeting;
    AppModel &model = signedInModel();
    model.setDraft(u"first account's draft"_s);
    // Must follow the sign-in and the draft, which need a store that can still open the first
    // account.
    blockActivationOnce(model);

    if (GetParam().arrival == Arrival::sessionChange) {
        model.setSession(account(u"u-2"_s, u"tok-2"_s));
    } else {
        scriptSignIn(u"u-2"_s, "tok-2");
        ASSERT_TRUE(test::runTask(model.performSignIn(u"bob@example.com"_s, u"secret"_s)));
    }

    // The new account could not be opened, so the model must not end up with the session of one
    // account and the data of another: session, store, draft and history are all u-1's.
    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->userId, u"u-1"_s);
    EXPECT_EQ(model.accountProblem(), QString(accountChangeFailedText));
    EXPECT_EQ(model.store()->accountData().currentContext().account,
              AccountDataStore::accountKey(service.url(), u"u-1"_s));
    EXPECT_EQ(model.draft(), u"first account's draft"_s);
    EXPECT_EQ(model.history().size(), 1);

    model.setDraft(u"edited after"_s);
    // Read from the store and not from the model: an undo that restored only what is shown would
    // lose this edit.
    EXPECT_EQ(model.store()->scratchpad(), u"edited after"_s);
}

INSTANTIATE_TEST_SUITE_P(Model, RefusedAccountChange, testing::ValuesIn(kRefusedChanges),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Account, TheServiceClientIsKeptWhileTheTokenStays)
{
    AppModel &model = signedInModel();

    // The model owns the client and hands out a plain pointer, so it shouldn't be used after a
    // later change of token or session.
    ProxyClient *first = model.serviceClient();
    ASSERT_TRUE(first);
    EXPECT_EQ(model.serviceClient(), first);
    EXPECT_EQ(first->config().token, u"tok-1"_s);
    EXPECT_EQ(first->consentStore(), model.store());

    model.setSession(account(u"u-1"_s, u"tok-2"_s));
    ProxyClient *second = model.serviceClient();
    ASSERT_TRUE(second);
    // Compares the token and not the two pointers, since a new client could be given the address
    // of a deleted one.
    EXPECT_EQ(second->config().token, u"tok-2"_s);

    model.setSession(std::nullopt);
    EXPECT_FALSE(model.serviceClient());
}

TEST_F(Account, ASessionWithTheSameAccountAndTokenClearsNothing)
{
    AppModel &model = signedInModel();
    model.setDraft(u"working"_s);
    const int generation = model.accountActionGeneration();

    AuthSession changed = account(u"u-1"_s, u"tok-1"_s);
    // Makes the new session differ from the old one while user ID and token stay the same. Only
    // those two may start a new generation and clear what the user is working on.
    changed.appleLinked = true;
    model.setSession(changed);

    EXPECT_EQ(model.accountActionGeneration(), generation);
    EXPECT_EQ(model.draft(), u"working"_s);
}

TEST_F(Account, ASessionWithoutUserIdIsVerifiedAgainstTheService)
{
    // With no user ID the model can't tell whose data to open, so it has to ask the service who
    // the token belongs to.
    AuthSessionStore::storeSession(
        AuthSession(std::nullopt, u"tok-3"_s, u"c@example.com"_s, AccountStatus::active, {}));
    // Scripted before the model exists, as the model sends this request by itself once it starts.
    service.script("GET", u"/v1/me"_s, ScriptedReply::json(200, meJson(u"u-3"_s)));

    AppModel &model = makeModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.session() && model.session()->userId; }));
    EXPECT_EQ(model.session()->userId, u"u-3"_s);
    // The ID found is also written back to the stored session, so the next start has it at hand.
    EXPECT_EQ(AuthSessionStore::loadStoredSession(), model.session());
}

// The settings page, the model's store and the rewrite client keep consent in one suite:
// a withdrawal written where the settings write it refuses the next rewrite.
TEST_F(Account, AConsentWithdrawalInTheSettingsSuiteRefusesTheNextRewrite)
{
    AppModel &model = signedInModel();
    model.setConsent(true);
    service.script("POST", u"/v1/transform"_s,
                   ScriptedReply::json(200, {{"text"_L1, u"Hello."_s}}));
    // The same client is used before and after the withdrawal, so consent has to be read for each
    // request and not once when the client is made.
    const std::optional<TransformClient> client = model.transformClient();
    ASSERT_TRUE(client);
    const TransformRequest request{u"hello"_s, u"fix it"_s, {}, {}, false};

    const auto allowed = test::runTask(client->transform(request));
    // Two layers: the outer value says that the task finished, the inner one that the rewrite
    // succeeded.
    ASSERT_TRUE(allowed && *allowed);
    EXPECT_EQ(requestsTo("POST", u"/v1/transform"_s), 1);

    // A second store object on the same suite, as the settings would open it; the model isn't told
    // about the change by any call.
    const std::shared_ptr<SharedStore> settings = SharedStore::create(QString(localSuite));
    ASSERT_TRUE(settings);
    settings->setAISharingConsent(false);

    const auto refused = test::runTask(client->transform(request));
    ASSERT_TRUE(refused);
    ASSERT_FALSE(*refused);
    EXPECT_TRUE(std::holds_alternative<AIConsentError>(refused->error()));
    // Still the one request from before: the refusal comes before anything is sent.
    EXPECT_EQ(requestsTo("POST", u"/v1/transform"_s), 1);
    EXPECT_EQ(model.draftTransformBlocker(), AppModel::RewriteReadiness::noConsent);
}

// Consent is withdrawn once the new account is in force: the audio consent that goes with it
// is the new account's, and the previous account's own choice is left alone.
TEST_F(Account, ANewSignInWithdrawsTheNewAccountsAudioConsent)
{
    const std::shared_ptr<Defaults> defaults = localDefaults();
    // Both accounts start with audio consent, and the user ID ends the key. A withdrawal made too
    // early, with u-1 still in force, would therefore show as a change to the wrong key.
    defaults->setValue(u"mac.cloudConsent.u-1"_s, true);
    defaults->setValue(u"mac.cloudConsent.u-2"_s, true);
    AppModel &model = signedInModel();
    ASSERT_TRUE(model.cloudAudioConsent());
    scriptSignIn(u"u-2"_s, "tok-2");

    ASSERT_TRUE(test::runTask(model.performSignIn(u"bob@example.com"_s, u"secret"_s)));

    ASSERT_EQ(model.session()->userId, u"u-2"_s);
    EXPECT_FALSE(model.cloudAudioConsent());
    EXPECT_EQ(defaults->boolean(u"mac.cloudConsent.u-2"_s), false);
    EXPECT_EQ(defaults->boolean(u"mac.cloudConsent.u-1"_s), true);
}

// Withdrawing the general consent takes the rest with it: audio consent, the attached screenshot
// and the operation that is running.
TEST_F(Account, WithdrawingConsentCancelsTheOperationAndDropsTheScreenshot)
{
    AppModel &model = signedInModel();
    model.setConsent(true);
    model.setCloudAudioConsent(true);
    model.setScreenshotData(QByteArray("jpeg"));
    // Puts an operation under way, so that there is something to cancel.
    operations.setPhase(Operations::Phase::processing);
    const int epoch = model.permissionEpoch();

    model.setConsent(false);

    // At least one cancel is required; a repeated one does no harm.
    EXPECT_GE(operations.cancels, 1);
    EXPECT_FALSE(model.cloudAudioConsent());
    EXPECT_FALSE(model.screenshotData());
    // The number must rise, so that work begun under the earlier permission can be told from work
    // begun after it.
    EXPECT_GT(model.permissionEpoch(), epoch);
}

TEST_F(Account, APasswordResetMailGoesOncePerAddress)
{
    AppModel &model = makeModel();
    service.script("POST", u"/api/auth/request-password-reset"_s,
                   ScriptedReply::json(200, {{"status"_L1, true}}));

    // The spaces around the address are deliberate: the second call without them must count as the
    // same address and send nothing, leaving the count at 1.
    ASSERT_TRUE(test::runTask(model.sendPasswordReset(u" ada@example.com "_s)));
    EXPECT_TRUE(model.recoverySent());
    ASSERT_TRUE(model.accountConfirmation());
    EXPECT_EQ(model.accountConfirmation()->text, QString(resetSentText));

    ASSERT_TRUE(test::runTask(model.sendPasswordReset(u"ada@example.com"_s)));
    EXPECT_EQ(requestsTo("POST", u"/api/auth/request-password-reset"_s), 1);

    // Moving to another address clears the sent mark. Going back to the first one doesn't restore
    // it, so the next call sends again and the count becomes 2.
    model.updateRecoveryEmail(u"bob@example.com"_s);
    EXPECT_FALSE(model.recoverySent());
    model.updateRecoveryEmail(u"ada@example.com"_s);
    ASSERT_TRUE(test::runTask(model.sendPasswordReset(u"ada@example.com"_s)));
    EXPECT_EQ(requestsTo("POST", u"/api/auth/request-password-reset"_s), 2);
}

// The reply is for the address that was current when the request went out. Reporting it after a
// change would tell the user that a mail had gone to the new address.
TEST_F(Account, ResetReplyForAnAddressSinceChangedReportsNothing)
{
    AppModel &model = makeModel();
    ScriptedReply late = ScriptedReply::json(200, {{"status"_L1, true}});
    late.delay = std::chrono::milliseconds(200);
    service.script("POST", u"/api/auth/request-password-reset"_s, late);

    QCoro::Task<> reset = model.sendPasswordReset(u"ada@example.com"_s);
    waitForRequest("POST", u"/api/auth/request-password-reset"_s);
    model.updateRecoveryEmail(u"bob@example.com"_s);
    ASSERT_TRUE(test::runTask(std::move(reset)));

    EXPECT_FALSE(model.recoverySent());
    EXPECT_FALSE(model.accountConfirmation());
    EXPECT_FALSE(model.resetting());
    // The gate has to be released even when the result is dropped, or the old address would stay
    // marked as being on its way.
    EXPECT_FALSE(model.recoveryGate().inFlightEmail);
}

} // namespace
