/*
 * Drives the account pane through its widgets and checks what it shows against the model and the
 * requests the local service received. The fixture builds a model with fake audio, workspace and
 * meeting recorder, then a pane on that model; a session or a running meeting is added where a
 * test needs one. Replies are scripted before the action that sends the request, several with a
 * delay, so that the pane can be checked while the request runs and again once it has ended. The
 * pane refers to the model, so it is made after the model and destroyed before it.
 */
#include "Settings/AccountView.h"

#include "Model/AppModelKeys.h"
#include "Model/AppModelTexts.h"
#include "SettingsTestEnvironment.h"

#include "Audio/AudioCapture.h"
#include "Brand/SettingsKit.h"
#include "Brand/Spinner.h"
#include "FakeMeetingRecording.h"
#include "Meeting/MeetingSession.h"
#include "Model/LiveMeetingSession.h"
#include "Settings/AppleSignInButton.h"
#include "Shared/SharedStore.h"
#include "Workspace.h"
#include "fake/FakeAudioInput.h"
#include "fake/FakeWorkspace.h"
#include "support/RunTask.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QAccessible>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using talmora::test::buttonTitled;
using talmora::test::RecordedRequest;
using talmora::test::ScriptedReply;
using talmora::test::shown;
using talmora::test::showsText;

namespace {

// The pane on a model whose meeting session is the application's own, recording through a
// fake recorder, against the local service.
class AccountPane : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    // The fakes go in before any test makes a model, because the model and its meeting session are
    // built later, in meetingModel(). They are handed over by address and have to be taken out
    // again in TearDown().
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs on a
        // half-built environment; TearDown() still runs.
        ASSERT_TRUE(environmentReady());
        AudioInput::install(&input);
        Workspace::install(&workspace);
        input.setDevices({{"mic", u"Virtual"_s}});
    }
    void TearDown() override
    {
        // The application object outlives the test, so a property left on it would reach the next
        // one. Setting an invalid QVariant removes a dynamic property.
        qApp->setProperty(localBuildProperty.data(), QVariant());
        // The order matters: the pane holds on to the model and goes first, then the model with
        // its meeting session, and the fakes are uninstalled last. The model belongs to the base
        // class, so without the reset here it would outlive the fakes, which are members of this
        // class.
        pane.reset();
        model.reset();
        Workspace::install(nullptr);
        AudioInput::install(nullptr);
    }

    // Replaces makeMeeting in the base environment, so that the model gets a session with the
    // application's live wiring in which only the recorder is swapped. Each call makes a new model
    // and drops the one before, so call it before the pane exists.
    AppModel &meetingModel()
    {
        AppModel::Environment given = environment();
        given.makeMeeting = [this](AppModel &owner) {
            MeetingSession::Environment live = LiveMeetingSession::environment(owner);
            // Runs when the session asks for a recorder, which is after this function has
            // returned. It captures the fixture and no locals for that reason.
            live.makeRecorder = [this](MeetingRecording::UpdateHandler onUpdate,
                                       MeetingRecording::EndHandler onEnded) {
                auto recorder =
                    std::make_shared<FakeMeetingRecording>(std::move(onUpdate), std::move(onEnded));
                // The fixture keeps a share of the recorder, so a test can push updates into the
                // same object the session listens to.
                recorders.append(recorder);
                return std::shared_ptr<MeetingRecording>(recorder);
            };
            return std::make_unique<MeetingSession>(live);
        };
        model = std::make_unique<AppModel>(given);
        // The fake operations work on a model pointer and have to follow each new model.
        operations.model = model.get();
        model->meeting();
        return *model;
    }

    // Makes a model only if the test has none yet: signed-out tests call this directly, while
    // signedIn() has already prepared a model with a session. A second call replaces the pane.
    AccountView &show()
    {
        if (!model)
            meetingModel();
        pane = std::make_unique<AccountView>(*model);
        pane->resize(640, 900);
        pane->show();
        return *pane;
    }

    // The session is set before the pane is built, so the pane starts out signed in. appleLinked
    // has three states: linked, not linked, and nullopt for not known. The default, false, is what
    // puts the Apple link button on the pane, and the deletion test relies on it.
    AccountView &signedIn(std::optional<bool> appleLinked = false)
    {
        meetingModel();
        model->setSession(AuthSession(u"u-1"_s, u"tok-1"_s, u"ada@example.com"_s,
                                      AccountStatus::active, appleLinked));
        return show();
    }

    // Finds a field by object name. findChild() gives null when nothing matches and callers use
    // the result unchecked, so this is for fields the current form has.
    QLineEdit *field(const char *name) const
    {
        return pane->findChild<QLineEdit *>(QLatin1StringView(name));
    }
    // Goes through shown() and not findChild(), so a button the pane is not showing does not count
    // as found. Callers that look at hidden or closed widgets use findChild() themselves.
    QAbstractButton *button(const char *name) const
    {
        return shown<QAbstractButton>(*pane, QLatin1StringView(name));
    }
    // setText() replaces the old text and emits textChanged but not textEdited, so the pane has to
    // react to the former for these tests to see its buttons change.
    void type(const QString &email, const QString &password)
    {
        field("mac.email")->setText(email);
        field("mac.password")->setText(password);
    }

    // Leaves the model with a running meeting that has unsaved work, which is the state in which
    // signing out has to ask. It needs a model with a session already set. A failed ASSERT returns
    // from this helper only; the calling test carries on.
    void recordMeeting()
    {
        MeetingSession &meeting = model->meeting();
        meeting.start();
        // The phase is polled with the event loop running because start() need not have reached
        // recording when it returns.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return meeting.phase() == MeetingSession::Phase::recording; }, 10'000));
        // The newest recorder belongs to the meeting just started. One line of text gives the
        // session something to lose, and the check below confirms that it counts as unsaved work.
        recorders.back()->update({{0, u"we reviewed the budget"_s}}, QString());
        QCoreApplication::processEvents();
        ASSERT_TRUE(meeting.hasUnsavedWork());
    }

    // Picks the email sign-ins out of everything the service has received, so other requests of
    // the model do not disturb the counts. The list is built anew on each call and does not grow
    // while a test holds it.
    QList<RecordedRequest> signIns() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service.requests())
            if (request.path == u"/api/auth/sign-in/email"_s)
                found.append(request);
        return found;
    }

    FakeAudioInput input;
    FakeWorkspace workspace;
    // In the order they were made, so the last one belongs to the latest meeting.
    QList<std::shared_ptr<FakeMeetingRecording>> recorders;
    std::unique_ptr<AccountView> pane;
};

TEST_F(AccountPane, SignedOutOffersAppleAndEmailSignInWithItsLinks)
{
    AccountView &view = show();
    EXPECT_TRUE(showsText(view, u"sign in"_s));
    AppleSignInButton *apple = shown<AppleSignInButton>(view, u"mac.account.apple.signIn"_s);
    // Fatal because the next line uses the pointer; the same goes for the link casts below, where
    // qobject_cast gives null both for a missing button and for one of another type.
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->text(), u"sign in with Apple"_s);
    EXPECT_TRUE(showsText(view, u"new here? use Apple. have an email account? sign in below."_s));
    EXPECT_FALSE(button("mac.signIn")->isEnabled()) << "both fields are empty";
    EXPECT_FALSE(button("mac.forgotPassword")->isEnabled());
    EXPECT_EQ(button("mac.forgotPassword")->text(), u"forgot password?"_s);
    EXPECT_EQ(field("mac.password")->echoMode(), QLineEdit::Password);
    auto *support = qobject_cast<LinkButton *>(buttonTitled(view, u"talmora support"_s));
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->url(), QUrl(u"mailto:support@talmora.app"_s));
    auto *beta = qobject_cast<LinkButton *>(buttonTitled(view, u"ask for a beta account"_s));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->url().toString(), u"https://talmora.app/mac/#join"_s);
    auto *privacy = qobject_cast<LinkButton *>(buttonTitled(view, u"privacy policy"_s));
    ASSERT_NE(privacy, nullptr);
    EXPECT_EQ(privacy->url(), AISharingConsent::privacyURL());
    EXPECT_TRUE(showsText(view, QString(AccountView::noteText)));
    EXPECT_FALSE(shown(view, u"mac.account.warning"_s));
    EXPECT_FALSE(shown(view, u"mac.account.confirmation"_s));
}

TEST_F(AccountPane, ALocalBuildSignsInWithEmailOnly)
{
    // Set before the pane is built, so the pane is made as a local build's pane. TearDown()
    // removes it.
    qApp->setProperty(localBuildProperty.data(), true);
    AccountView &view = show();
    EXPECT_TRUE(showsText(view, u"this test build signs in with email only."_s));
    EXPECT_FALSE(shown(view, u"mac.account.apple.signIn"_s));
}

// The address goes without its surrounding spaces, and the password leaves the field at once,
// before the service answers; the fields are closed while the request runs.
TEST_F(AccountPane, SigningInWithEmailTrimsTheAddressAndEmptiesThePasswordAtOnce)
{
    AccountView &view = show();
    // The 300 ms delay keeps the request open long enough for the checks after the click. The
    // account name differs from the typed address on purpose: it shows later where the displayed
    // address comes from.
    scriptSignIn(u"u-7"_s, "tok-7", std::chrono::milliseconds(300));
    type(u"  ada@example.com \n"_s, u"secret"_s);
    ASSERT_TRUE(button("mac.signIn")->isEnabled());

    button("mac.signIn")->click();

    // The test does not wait between the click and these checks, so they pass only if the pane
    // empties and closes its fields as part of the click itself.
    EXPECT_TRUE(view.password().isEmpty());
    EXPECT_TRUE(model->signingIn());
    EXPECT_FALSE(field("mac.email")->isEnabled());
    EXPECT_FALSE(field("mac.password")->isEnabled());
    EXPECT_FALSE(button("mac.signIn")->isEnabled());
    EXPECT_FALSE(button("mac.forgotPassword")->isEnabled());
    auto *apple = shown<AppleSignInButton>(view, u"mac.account.apple.signIn"_s);
    EXPECT_EQ(apple->text(), u"signing in…"_s);
    EXPECT_FALSE(apple->isEnabled());
    EXPECT_TRUE(shown<Spinner>(view, QString()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return model->session().has_value(); }, 5000));
    // One click must lead to one request, and first() below needs a list that is not empty.
    ASSERT_EQ(signIns().size(), 1);
    EXPECT_EQ(signIns().first().json().value(u"email"_s).toString(), u"ada@example.com"_s);
    EXPECT_EQ(signIns().first().json().value(u"password"_s).toString(), u"secret"_s);
    EXPECT_TRUE(showsText(view, u"your account"_s));
    EXPECT_TRUE(showsText(view, u"u-7@example.com"_s));
    EXPECT_TRUE(showsText(view, QString(signedInText)));
}

TEST_F(AccountPane, AFailedSignInShowsTheProblemWithThePasswordGone)
{
    AccountView &view = show();
    service.script("POST", u"/api/auth/sign-in/email"_s, ScriptedReply::json(401, {}));
    type(u"ada@example.com"_s, u"wrong"_s);
    // Emits the field's own signal, which stands for the Return key without needing focus or an
    // active window.
    field("mac.password")->returnPressed();
    // Works because the sign-in has already begun when the signal returns. If it began later,
    // signingIn() would still be false and the wait would end before any request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->signingIn(); }, 5000));

    EXPECT_FALSE(model->session());
    EXPECT_TRUE(view.password().isEmpty());
    // The address stays, so a second try needs only the password.
    EXPECT_EQ(view.email(), u"ada@example.com"_s);
    QLabel *problem = shown<QLabel>(view, u"mac.account.problem"_s);
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->text(), *model->accountProblem());
    EXPECT_TRUE(field("mac.email")->isEnabled());
}

// One row of typed text and the button states expected for it. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores and must be unique in its table.
struct FieldCase
{
    const char *name;
    const char16_t *email;
    const char16_t *password;
    bool signInEnabled;
    bool resetEnabled;
};

// GoogleTest finds this by argument type and uses it to print the parameter. Without it the raw
// bytes of the struct are printed, pointers included.
void PrintTo(const FieldCase &row, std::ostream *out)
{
    *out << row.name;
}

class AccountFields : public AccountPane, public testing::WithParamInterface<FieldCase>
{
};

// "sign in" wants both fields as typed; the reset wants an address once trimmed.
TEST_P(AccountFields, EnableSignInAndResetByWhatIsTyped)
{
    show();
    type(QString::fromUtf16(GetParam().email), QString::fromUtf16(GetParam().password));
    EXPECT_EQ(button("mac.signIn")->isEnabled(), GetParam().signInEnabled);
    EXPECT_EQ(button("mac.forgotPassword")->isEnabled(), GetParam().resetEnabled);
}

// The last row tells the two rules apart: three spaces are not empty as typed, so signing in is
// offered, but they trim to nothing, so the reset is not. A missing password closes only the
// sign-in, a missing address closes both.
const FieldCase kFields[] = {
    {"both", u"ada@example.com", u"secret", true, true},
    {"noPassword", u"ada@example.com", u"", false, true},
    {"noEmail", u"", u"secret", false, false},
    {"spacesOnly", u"   ", u"secret", true, false},
};

// Uses the row's name in place of an index, so a failure reads as AccountPane/AccountFields with
// the ending both or spacesOnly.
INSTANTIATE_TEST_SUITE_P(AccountPane, AccountFields, testing::ValuesIn(kFields),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccountPane, SpacesForAnAddressSignInWithAnEmptyOneAndReturnWithoutOneDoesNothing)
{
    AccountView &view = show();
    service.script("POST", u"/api/auth/sign-in/email"_s, ScriptedReply::json(401, {}));
    // The empty address has to stop the sign-in. The password still standing in its field is the
    // sign that nothing began, because a sign-in that starts empties it at once.
    type(QString(), u"secret"_s);
    field("mac.password")->returnPressed();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->signingIn());
    EXPECT_EQ(view.password(), u"secret"_s);

    type(u"   "_s, u"secret"_s);
    // Three spaces pass the check on the typed text, so a request does go out, and its address is
    // trimmed to an empty string.
    view.signIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signIns().size() == 1; }, 5000));
    EXPECT_EQ(signIns().first().json().value(u"email"_s).toString(), QString());
}

// After a link was sent the button rests until the address changes once trimmed; going back
// to the first address offers it again.
TEST_F(AccountPane, TheResetLinkIsOfferedAgainOnlyForAnotherAddress)
{
    AccountView &view = show();
    ScriptedReply sent = ScriptedReply::json(200, {{u"status"_s, true}});
    // Keeps the reset running while the closed controls are checked.
    sent.delay = std::chrono::milliseconds(200);
    service.script("POST", u"/api/auth/request-password-reset"_s, sent);
    type(u"ada@example.com"_s, QString());

    button("mac.forgotPassword")->click();
    EXPECT_TRUE(model->resetting());
    EXPECT_FALSE(field("mac.email")->isEnabled());
    EXPECT_FALSE(button("mac.forgotPassword")->isEnabled());
    EXPECT_TRUE(shown<AppleSignInButton>(view, u"mac.account.apple.signIn"_s)->isEnabled())
        << "a reset leaves Apple sign-in open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->resetting(); }, 5000));

    // Prints the model's own account problem on failure, since a refused reset is the likeliest
    // cause.
    ASSERT_TRUE(model->recoverySent()) << model->accountProblem().value_or(QString()).toStdString();
    EXPECT_EQ(button("mac.forgotPassword")->text(), u"reset link sent"_s);
    EXPECT_FALSE(button("mac.forgotPassword")->isEnabled());
    EXPECT_TRUE(showsText(view, QString(resetSentText)));
    // Trimmed, this equals the address the link went to, so it does not count as a change.
    field("mac.email")->setText(u"  ada@example.com  "_s);
    EXPECT_EQ(button("mac.forgotPassword")->text(), u"reset link sent"_s);
    field("mac.email")->setText(u"bob@example.com"_s);
    EXPECT_EQ(button("mac.forgotPassword")->text(), u"forgot password?"_s);
    field("mac.email")->setText(u"ada@example.com"_s);
    EXPECT_EQ(button("mac.forgotPassword")->text(), u"forgot password?"_s);
    EXPECT_TRUE(button("mac.forgotPassword")->isEnabled());
}

TEST_F(AccountPane, SignedInShowsTheAccountAndTodaysRewrites)
{
    AccountView &view = signedIn();
    EXPECT_TRUE(showsText(view, u"your account"_s));
    EXPECT_TRUE(showsText(view, u"ada@example.com"_s));
    EXPECT_TRUE(showsText(view, u"active"_s));
    // The session was made by hand and carries no limits, so there is no number to show until the
    // account is reloaded.
    EXPECT_FALSE(showsText(view, u"rewrites today"_s));

    // The reply is for u-1, the account already signed in. Its transform limit of 3 used out of 50
    // is what appears as "3 of 50".
    QJsonObject me = meJson(u"u-1"_s);
    me.insert(u"limits"_s,
              QJsonObject{{u"transform"_s, QJsonObject{{u"used"_s, 3}, {u"cap"_s, 50}}}});
    service.script("GET", u"/v1/me"_s, ScriptedReply::json(200, me));
    // runTask() drives the coroutine to its end, so the reloaded limits are in the model before
    // the texts are read.
    ASSERT_TRUE(test::runTask(model->reloadSession()));
    EXPECT_TRUE(showsText(view, u"rewrites today"_s));
    EXPECT_TRUE(showsText(view, u"3 of 50"_s));
    EXPECT_EQ(button("mac.account.signOut")->text(), u"sign out"_s);
    EXPECT_TRUE(buttonTitled(view, u"delete account…"_s)->isEnabled());
    EXPECT_FALSE(shown(view, u"mac.email"_s));
}

// The session's link state and the kind of build go in; which of the two Apple rows is to be seen
// comes out. Both can be absent, but no case expects both.
struct AppleRowCase
{
    const char *name;
    std::optional<bool> linked;
    bool localBuild;
    bool connected;
    bool linkButton;
};

void PrintTo(const AppleRowCase &row, std::ostream *out)
{
    *out << row.name;
}

class AppleRow : public AccountPane, public testing::WithParamInterface<AppleRowCase>
{
};

TEST_P(AppleRow, FollowsTheSessionsAppleLink)
{
    qApp->setProperty(localBuildProperty.data(), GetParam().localBuild);
    AccountView &view = signedIn(GetParam().linked);
    EXPECT_EQ(shown(view, u"mac.account.apple.connected"_s) != nullptr, GetParam().connected);
    AppleSignInButton *link = shown<AppleSignInButton>(view, u"mac.account.apple.link"_s);
    // Fatal on a mismatch, so the block below runs only where a button is expected and found.
    ASSERT_EQ(link != nullptr, GetParam().linkButton);
    if (link) {
        EXPECT_EQ(link->text(), u"continue with Apple"_s);
        EXPECT_TRUE(showsText(view, u"add Apple sign-in to this account."_s));
    }
}

// An unknown link state shows neither row, since the pane can neither confirm the link nor offer
// to add one. A local build drops the link button for an account that is not linked, just as its
// signed-out form has no Apple button.
const AppleRowCase kAppleRows[] = {
    {"linked", true, false, true, false},
    {"notLinked", false, false, false, true},
    {"notLinkedInALocalBuild", false, true, false, false},
    {"unknown", std::nullopt, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(AccountPane, AppleRow, testing::ValuesIn(kAppleRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccountPane, SigningOutWithoutAMeetingSignsOutAtOnce)
{
    AccountView &view = signedIn();
    button("mac.account.signOut")->click();
    // Checked without a wait: with no meeting to save, the click itself ends the session, and the
    // same pane turns into the sign-in form.
    EXPECT_FALSE(model->session());
    EXPECT_FALSE(view.confirmSignOut());
    EXPECT_TRUE(showsText(view, u"sign in"_s));
    EXPECT_TRUE(showsText(view, QString(signedOutText)));
}

TEST_F(AccountPane, SigningOutDuringAMeetingAsksAndKeepListeningChangesNothing)
{
    AccountView &view = signedIn();
    recordMeeting();
    button("mac.account.signOut")->click();
    ASSERT_TRUE(view.confirmSignOut());
    QMessageBox *dialog = view.signOutDialog();
    EXPECT_EQ(dialog->text(), u"save this meeting before signing out?"_s);
    EXPECT_NE(dialog->findChild<QPushButton *>(u"mac.meeting.saveAndSignOut"_s), nullptr);
    EXPECT_NE(dialog->findChild<QPushButton *>(u"mac.meeting.discardAndSignOut"_s), nullptr);

    buttonTitled(*dialog, u"keep listening"_s)->click();
    EXPECT_FALSE(view.confirmSignOut());
    // Closing the question must leave both sides alone: the account stays signed in and the
    // recording goes on.
    EXPECT_TRUE(model->session());
    EXPECT_EQ(model->meeting().phase(), MeetingSession::Phase::recording);
}

TEST_F(AccountPane, DiscardingTheMeetingSignsOut)
{
    AccountView &view = signedIn();
    recordMeeting();
    button("mac.account.signOut")->click();
    view.signOutDialog()->findChild<QPushButton *>(u"mac.meeting.discardAndSignOut"_s)->click();

    // Discarding needs no wait either. The meeting is back at idle with nothing unsaved by the
    // time the click returns.
    EXPECT_FALSE(model->session());
    EXPECT_EQ(model->meeting().phase(), MeetingSession::Phase::idle);
    EXPECT_FALSE(model->meeting().hasUnsavedWork());
}

TEST_F(AccountPane, DiscardingWhileADeletionRunsOnlyClosesTheDialog)
{
    AccountView &view = signedIn();
    // The delay keeps the deletion running while the dialog is used, and the 500 makes it fail.
    ScriptedReply slow = ScriptedReply::json(500, {});
    slow.delay = std::chrono::milliseconds(400);
    service.script("DELETE", u"/v1/me"_s, slow);
    recordMeeting();
    button("mac.account.signOut")->click();
    // A QPointer turns null if the dialog is destroyed, where a plain pointer would dangle.
    QPointer<QMessageBox> dialog = view.signOutDialog();
    // Started on the model because the open sign-out question is in front of the pane. The task is
    // kept so that it can be awaited at the end, before the fixture is taken down.
    QCoro::Task<> deletion = model->deleteAccount();
    ASSERT_TRUE(model->deleting());

    dialog->findChild<QPushButton *>(u"mac.meeting.discardAndSignOut"_s)->click();
    EXPECT_FALSE(view.confirmSignOut());
    // The discard is turned down as a whole: neither the session nor the recording may be touched
    // while the deletion is undecided.
    EXPECT_TRUE(model->session());
    EXPECT_EQ(model->meeting().phase(), MeetingSession::Phase::recording);
    EXPECT_TRUE(test::runTask(std::move(deletion)));
}

// Saving first: while the meeting saves, the sign-out reads "saving meeting…" and the whole
// form is closed; a failed save keeps the account with the reason.
TEST_F(AccountPane, SavingTheMeetingFirstClosesTheFormUntilItIsSaved)
{
    AccountView &view = signedIn();
    recordMeeting();
    QStringList whileSaving;
    // Records the pane's state at the moment the sign-out starts, which may be too short to catch
    // by polling. Qt calls slots in the order they were connected, so slots the pane connected
    // while it was built have already run.
    QObject::connect(model.get(), &AppModel::signingOutChanged, &view, [&] {
        // The signal also comes when the sign-out ends. Skipping that one leaves exactly one pair
        // of entries, as expected below.
        if (!model->signingOut())
            return;
        whileSaving.append(button("mac.account.signOut")->text());
        whileSaving.append(view.findChild<QWidget *>(u"mac.aiConsent"_s)->isEnabled()
                               ? u"consent open"_s
                               : u"consent closed"_s);
    });
    button("mac.account.signOut")->click();
    view.signOutDialog()->findChild<QPushButton *>(u"mac.meeting.saveAndSignOut"_s)->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->signingOut(); }, 10'000));
    EXPECT_EQ(whileSaving, QStringList({u"saving meeting…"_s, u"consent closed"_s}));
    EXPECT_FALSE(model->session());
    // The consent switch belongs to the signed-out pane too and must open again.
    EXPECT_TRUE(view.findChild<QWidget *>(u"mac.aiConsent"_s)->isEnabled());
}

TEST_F(AccountPane, DeletingTheAccountAsksThenClosesItsActionsWhileItRuns)
{
    AccountView &view = signedIn();
    ScriptedReply confirmed = ScriptedReply::json(200, {{u"ok"_s, true}});
    confirmed.delay = std::chrono::milliseconds(300);
    service.script("DELETE", u"/v1/me"_s, confirmed);

    buttonTitled(view, u"delete account…"_s)->click();
    ASSERT_TRUE(view.confirmDelete());
    EXPECT_EQ(view.deleteDialog()->text(), u"delete your talmora account?"_s);
    EXPECT_EQ(view.deleteDialog()->informativeText(),
              u"this deletes the account and everything synced to it, for good."_s);
    view.deleteDialog()->findChild<QPushButton *>(u"mac.account.confirmDelete"_s)->click();

    // The checks below mean something only while the deletion is still running, hence the fatal
    // check and the 300 ms delay.
    ASSERT_TRUE(model->deleting());
    EXPECT_FALSE(button("mac.account.signOut")->isEnabled());
    EXPECT_FALSE(buttonTitled(view, u"delete account…"_s)->isEnabled());
    EXPECT_FALSE(shown<AppleSignInButton>(view, u"mac.account.apple.link"_s)->isEnabled());
    EXPECT_FALSE(view.findChild<QWidget *>(u"mac.aiConsent"_s)->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->deleting(); }, 5000));
    EXPECT_FALSE(model->session());
    // In this setup a confirmed deletion still leaves a warning in the model, and the pane has to
    // show it although the account is gone.
    QLabel *warning = shown<QLabel>(view, u"mac.account.warning"_s);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text(), *model->accountWarning());
}

// Consent either way stops a running dictation; the switch shows the model's value.
TEST_F(AccountPane, TheConsentSwitchSetsConsentAndStopsADictation)
{
    AccountView &view = signedIn();
    auto *consent = view.findChild<QAbstractButton *>(u"mac.aiConsent"_s);
    ASSERT_NE(consent, nullptr);
    EXPECT_EQ(consent->accessibleName(), u"let talmora send my text to OpenAI"_s);
    // Relies on consent being off at the start: the first click turns it on, the second off.
    for (const bool allowed : {true, false}) {
        // Set again in each round, so that there is a dictation to stop for both directions. The
        // cancels are compared with the count before the click, not with a fixed total.
        operations.setPhase(Operations::Phase::listening);
        const int before = operations.cancels;
        consent->click();
        EXPECT_EQ(model->consent(), allowed);
        EXPECT_EQ(model->store()->hasAISharingConsent(), allowed);
        EXPECT_EQ(consent->isChecked(), allowed);
        EXPECT_EQ(operations.cancels, before + 1);
    }
}

// An assistive technology's toggle used to flip the switch without changing the consent.
TEST_F(AccountPane, TheConsentSwitchAnswersAnAssistiveTechnologysToggleAsAClick)
{
    AccountView &view = signedIn();
    auto *consent = view.findChild<QAbstractButton *>(u"mac.aiConsent"_s);
    ASSERT_NE(consent, nullptr);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(consent);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"let talmora send my text to OpenAI"_s);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    // doAction() is only worth calling if the switch offers the toggle by name.
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // Both values are worked out before the first toggle, so the loop fits either starting state:
    // from off it expects on, then off.
    for (const bool allowed : {!model->consent(), model->consent()}) {
        actions->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(model->consent(), allowed);
        EXPECT_EQ(model->store()->hasAISharingConsent(), allowed);
        EXPECT_EQ(consent->isChecked(), allowed);
        EXPECT_TRUE(accessible->state().checkable);
        EXPECT_EQ(bool(accessible->state().checked), allowed);
    }
}

// The confirmation line goes 4 seconds after it is shown; one that arrives while the pane is
// hidden waits for the pane.
TEST_F(AccountPane, AConfirmationGoesFourSecondsAfterThePaneShowsIt)
{
    AccountView &view = signedIn();
    auto *wait = view.findChild<QTimer *>(u"dismissConfirmation"_s);
    ASSERT_NE(wait, nullptr);
    // The pane is hidden first and the model signed out directly, so the confirmation arrives
    // while nobody can see it and the timer must not start.
    view.hide();
    model->signOut();
    ASSERT_TRUE(model->accountConfirmation());
    EXPECT_FALSE(wait->isActive());

    view.show();
    EXPECT_TRUE(wait->isActive());
    EXPECT_EQ(wait->interval(), 4000);
    // The timer removes the confirmation from the model, and the pane follows. Waiting up to 6
    // seconds leaves 2 to spare over the interval.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->accountConfirmation(); }, 6000));
    EXPECT_FALSE(shown(view, u"mac.account.confirmation"_s));
}

} // namespace
