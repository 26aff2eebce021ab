/*
 * Drives the model's Apple sign-in from the start request to its final state against a scripted
 * service and a fake browser. The fixture scripts the start replies and answers an opened page
 * with the URL held in callback; a test changes or clears that URL, or scripts other finish
 * replies, before it starts the flow. Without a session the flow ends at web/finish and takes on a
 * new account; with one it ends at web/link/finish and keeps the session. Two tests sign out in
 * the middle, to show that a result arriving afterwards is dropped.
 */
#include "Model/AppModel.h"

#include "FakeMeeting.h"
#include "ModelTestEnvironment.h"

#include "Shared/SharedStore.h"
#include "WebAuthSession.h"
#include "fake/FakeWebAuthSession.h"
#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::ScriptedReply;

namespace {

const QString kState = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_s;

// The service plays both ends of the Apple flow; the browser is a fake that answers with
// the callback the test sets, or waits for the test when there is none.
class AppleSignIn : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-built environment.
        ASSERT_TRUE(environmentReady());
        meeting = &fakeMeeting;
        WebAuthSession::install(&browser);
        browser.onStart = [this](FakeWebAuthSession &page) {
            // The lambda reads callback when the page starts, not when SetUp runs, so a test may
            // still change it after SetUp. With no value the page stays open until the test
            // completes it.
            if (callback)
                page.complete(*callback, std::nullopt);
        };
        // The state handed out here is the one the default callback carries back, so the two match
        // unless a test says otherwise. Sign-in and linking have separate start routes but get the
        // same reply.
        const ScriptedReply started = ScriptedReply::json(
            200, {{"state"_L1, kState},
                  {"url"_L1, u"https://appleid.apple.com/auth/authorize?client_id=app"_s}});
        service.script("POST", u"/api/auth/apple/web/start"_s, started);
        service.script("POST", u"/api/auth/apple/web/link/start"_s, started);
    }

    // The installed pointer refers to a member of the fixture, so it is taken out before the
    // fixture is destroyed.
    void TearDown() override { WebAuthSession::install(nullptr); }

    // The service turns the proof into tok-7 for u-7.
    void scriptAppleSignIn()
    {
        // The user object can stay empty: the token comes from the set-auth-token header and the
        // user id from the /v1/me reply.
        ScriptedReply finished = ScriptedReply::json(200, {{"user"_L1, QJsonObject()}});
        finished.headers.append({QByteArray("set-auth-token"), QByteArray("tok-7")});
        service.script("POST", u"/api/auth/apple/web/finish"_s, finished);
        service.script("GET", u"/v1/me"_s, ScriptedReply::json(200, meJson(u"u-7"_s)));
    }

    // True means the task ended before the watchdog, not that the sign-in succeeded; a cancelled
    // or refused sign-in returns true as well.
    bool signIn(AppModel &model) { return test::runTask(model.signInWithApple(), test::kWatchdog); }

    test::FakeMeeting fakeMeeting;
    FakeWebAuthSessions browser;
    std::optional<QUrl> callback = QUrl(u"talmora-apple://callback?state="_s + kState);
};

TEST_F(AppleSignIn, TheCallbackCompletesTheSignInWithoutConsent)
{
    AppModel &model = makeModel();
    // Consent is given before signing in so that the checks below can show it does not carry over
    // to the new account.
    model.setConsent(true);
    scriptAppleSignIn();
    QList<bool> signingIn;
    QObject::connect(&model, &AppModel::signingInChanged,
                     [&] { signingIn.append(model.signingIn()); });

    ASSERT_TRUE(signIn(model));

    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->userId, u"u-7"_s);
    EXPECT_EQ(model.session()->token, u"tok-7"_s);
    EXPECT_EQ(AuthSessionStore::loadStoredSession(), model.session());
    EXPECT_EQ(localDefaults()->boolean(u"account.signedOut"_s), false);
    ASSERT_TRUE(model.accountConfirmation());
    EXPECT_EQ(model.accountConfirmation()->text, u"signed in with Apple."_s);
    EXPECT_FALSE(model.accountConfirmation()->isProblem);
    EXPECT_FALSE(model.accountProblem());
    EXPECT_FALSE(model.consent());
    EXPECT_FALSE(model.store()->hasAISharingConsent());
    // The store's active account is keyed by service URL and user id together.
    EXPECT_EQ(model.store()->accountData().currentContext().account,
              AccountDataStore::accountKey(service.url(), u"u-7"_s));
    // The exact list shows one change to true and one back to false, with no extra signals in
    // between.
    EXPECT_EQ(signingIn, (QList<bool>{true, false}));
    EXPECT_EQ(browser.madeCount(), 1);
}

TEST_F(AppleSignIn, AKeychainThatCannotKeepTheSessionSignsInForThisRunOnly)
{
    AppModel &model = makeModel();
    scriptAppleSignIn();
    // The sign-in itself still succeeds; only saving fails. The model therefore has a session and
    // a warning but no confirmation, and account.signedOut reads true where the saved case reads
    // false.
    keychain.setAvailable(false);

    ASSERT_TRUE(signIn(model));

    ASSERT_TRUE(model.session());
    const QString warning =
        u"signed in for now. the keyring could not save the session; sign in again after relaunch."_s;
    EXPECT_EQ(model.accountWarning(), warning);
    EXPECT_EQ(model.message(), warning);
    EXPECT_FALSE(model.accountConfirmation());
    EXPECT_EQ(localDefaults()->boolean(u"account.signedOut"_s), true);
}

TEST_F(AppleSignIn, ClosingTheAppleSheetEndsSilently)
{
    AppModel &model = makeModel();
    // The state still matches, so the error parameter alone ends the flow, and a cancel by the
    // user is not reported as a problem.
    callback = QUrl(u"talmora-apple://callback?state="_s + kState + u"&error=user_cancelled"_s);

    ASSERT_TRUE(signIn(model));

    EXPECT_FALSE(model.session());
    EXPECT_FALSE(model.accountProblem());
    EXPECT_FALSE(model.message());
    EXPECT_FALSE(model.signingIn());
}

TEST_F(AppleSignIn, ARefusedFinishShowsTheServicesProblem)
{
    AppModel &model = makeModel();
    // The start request and the page still succeed, so the problem text can only come from the 503
    // on the finish request.
    service.script("POST", u"/api/auth/apple/web/finish"_s, ScriptedReply::text(503, ""));

    ASSERT_TRUE(signIn(model));

    EXPECT_FALSE(model.session());
    EXPECT_EQ(model.accountProblem(), u"sign in with apple isn't available right now."_s);
    EXPECT_FALSE(model.signingIn());
}

TEST_F(AppleSignIn, ASignOutWhileTheSheetIsOpenDropsTheLaterResult)
{
    AppModel &model = makeModel();
    callback.reset();
    scriptAppleSignIn();

    QCoro::Task<> signingIn = model.signInWithApple();
    // The coroutine returns to the test before the page exists, so the test waits for the page
    // before it goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.alive().isEmpty(); }, 20'000));
    // A second start while the first runs is ignored.
    ASSERT_TRUE(signIn(model));
    EXPECT_EQ(browser.madeCount(), 1);
    // The sign-out has to come before the page completes. The callback that follows is valid, yet
    // the finish request must never be sent.
    model.finishSignOut(false);
    browser.alive().first()->complete(QUrl(u"talmora-apple://callback?state="_s + kState),
                                      std::nullopt);
    ASSERT_TRUE(test::runTask(std::move(signingIn), test::kWatchdog));

    EXPECT_FALSE(model.session());
    EXPECT_FALSE(model.accountProblem());
    EXPECT_FALSE(model.signingIn());
    EXPECT_EQ(requestsTo("POST", u"/api/auth/apple/web/finish"_s), 0);
}

TEST_F(AppleSignIn, ASignOutDuringTheFinishRequestDropsTheNewSession)
{
    AppModel &model = makeModel();
    scriptAppleSignIn();
    ScriptedReply late = ScriptedReply::json(200, {{"user"_L1, QJsonObject()}});
    late.headers.append({QByteArray("set-auth-token"), QByteArray("tok-7")});
    // The 300 ms hold the reply back so that the sign-out lands after the request has reached the
    // service and before its answer is handled.
    late.delay = std::chrono::milliseconds(300);
    service.script("POST", u"/api/auth/apple/web/finish"_s, late);

    QCoro::Task<> signingIn = model.signInWithApple();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return requestsTo("POST", u"/api/auth/apple/web/finish"_s) == 1; }, 20'000));
    model.finishSignOut(false);
    ASSERT_TRUE(test::runTask(std::move(signingIn), test::kWatchdog));

    EXPECT_FALSE(model.session());
    // The late token must not reach the keychain either, or it could be loaded as a session later.
    EXPECT_FALSE(AuthSessionStore::loadStoredSession());
    EXPECT_FALSE(model.accountProblem());
    EXPECT_FALSE(model.signingIn());
}

TEST_F(AppleSignIn, AFailedMeetingSaveKeepsTheAccountAsItWas)
{
    AuthSessionStore::storeSession(account(u"u-1"_s, u"tok-1"_s));
    AppModel &model = makeModel();
    // Signing out again leaves no session, so this takes the sign-in path, and the unchanged
    // account checked below is the signed-out one.
    model.finishSignOut(false);
    scriptAppleSignIn();
    fakeMeeting.unsaved = true;
    fakeMeeting.saveSucceeds = false;

    ASSERT_TRUE(signIn(model));

    // The save is tried once, and its failure stops the switch to the new account.
    EXPECT_EQ(fakeMeeting.saves, 1);
    EXPECT_FALSE(model.session());
    EXPECT_EQ(model.accountProblem(),
              u"the meeting could not be saved. your account is unchanged."_s);
    EXPECT_FALSE(model.signingIn());
}

TEST_F(AppleSignIn, LinkingWhileSignedInKeepsTheSessionAndReloadsTheAccount)
{
    // Stored before the model is made, so the model starts out signed in and the flow takes the
    // linking path.
    AuthSessionStore::storeSession(account(u"u-1"_s, u"tok-1"_s));
    AppModel &model = makeModel();
    model.setConsent(true);
    // This reply has no set-auth-token header: linking issues no new token, and tok-1 stays in
    // use.
    service.script("POST", u"/api/auth/apple/web/link/finish"_s,
                   ScriptedReply::json(200, {{"ok"_L1, true}}));
    QJsonObject linked = meJson(u"u-1"_s);
    linked.insert("appleLinked"_L1, true);
    service.script("GET", u"/v1/me"_s, ScriptedReply::json(200, linked));

    ASSERT_TRUE(signIn(model));

    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->token, u"tok-1"_s);
    EXPECT_EQ(model.session()->appleLinked, true);
    // Consent survives here, unlike in a sign-in to a new account, because the account stays the
    // same.
    EXPECT_TRUE(model.consent());
    EXPECT_EQ(model.accountConfirmation()->text, u"Apple linked to this account."_s);
    EXPECT_EQ(requestsTo("GET", u"/v1/me"_s), 1);
    EXPECT_EQ(service.requests().at(1).header("Authorization"), QByteArray("Bearer tok-1"));
    EXPECT_FALSE(model.signingIn());
}

// The call returns before the first request, so no page opens and no text appears.
TEST_F(AppleSignIn, StartsNothingAndSaysNothingWhileSigningOut)
{
    AppModel &model = makeModel();
    model.setSigningOut(true);

    ASSERT_TRUE(signIn(model));

    EXPECT_EQ(browser.madeCount(), 0);
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(model.message());
    EXPECT_FALSE(model.accountProblem());
    EXPECT_FALSE(model.signingIn());
}

} // namespace
