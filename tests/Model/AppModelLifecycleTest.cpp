/*
 * Takes an AppModel through the turns of its account life: signing out with and without an unsaved
 * meeting, terminating, reloading what the store holds, and telling a local build. The sign-out
 * tests start from a stored session and script a fake meeting, whose flags decide whether there is
 * unsaved work and whether its save succeeds. The model's session, account problem and signing-out
 * flag then show which way the sign-out went. The reload tests instead put the draft and the store
 * at odds and check which of the two wins.
 */
#include "Model/AppModel.h"

#include "FakeMeeting.h"
#include "Model/AppModelKeys.h"
#include "ModelTestEnvironment.h"

#include "Shared/SharedStore.h"
#include "support/RunTask.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// SetUp points the environment at the fake meeting before a test makes its model, so each test can
// change the fake's flags afterwards and the model still meets them.
class Lifecycle : public testing::Test, protected test::ModelTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        meeting = &fakeMeeting;
    }

    AppModel &signedInModel()
    {
        // The session has to be stored before the model is made: the model finds it there and
        // comes up signed in as u-1.
        AuthSessionStore::storeSession(account(u"u-1"_s, u"tok-1"_s));
        return makeModel();
    }

    test::FakeMeeting fakeMeeting;
};

TEST_F(Lifecycle, SigningOutWithAnUnsavedMeetingIsRefused)
{
    AppModel &model = signedInModel();
    fakeMeeting.unsaved = true;

    model.signOut();

    EXPECT_EQ(model.accountProblem(), u"save or discard the meeting before signing out."_s);
    ASSERT_TRUE(model.session());
    // A refusal has to leave the stored session too, not just the one in memory, or the next
    // launch would come up signed out.
    EXPECT_TRUE(AuthSessionStore::loadStoredSession());
    EXPECT_EQ(fakeMeeting.saves, 0);

    fakeMeeting.unsaved = false;
    model.signOut();
    EXPECT_FALSE(model.session());
}

TEST_F(Lifecycle, SigningOutDuringAnotherAccountActionDoesNothing)
{
    AppModel &model = signedInModel();
    // Stands in for an account action already under way. Both ways of signing out must give up at
    // this flag, and the second must still run to its end rather than wait for the flag to clear.
    model.setSigningOut(true);

    model.signOut();
    ASSERT_TRUE(test::runTask(model.discardMeetingAndSignOut()));

    EXPECT_TRUE(model.session());
    EXPECT_EQ(fakeMeeting.saves, 0);
}

struct MeetingSaveCase
{
    const char *name;
    bool saved;
    // What the meeting itself says went wrong. When a failed save leaves this empty, the model
    // falls back to its own sentence, as in the third row.
    std::optional<QString> meetingProblem;
    // The account problem afterwards; none for a sign-out.
    std::optional<QString> problem;
};

const MeetingSaveCase kMeetingSaves[] = {
    {"savedThenSignedOut", true, std::nullopt, std::nullopt},
    {"notSavedWithTheMeetingsText", false, u"the disk is full."_s, u"the disk is full."_s},
    {"notSavedWithoutText", false, std::nullopt,
     u"the meeting could not be saved. you are still signed in."_s},
};

class MeetingSave : public Lifecycle, public testing::WithParamInterface<MeetingSaveCase>
{
};

TEST_P(MeetingSave, SignsOutOnlyOnceTheTranscriptIsSaved)
{
    AppModel &model = signedInModel();
    fakeMeeting.unsaved = true;
    fakeMeeting.saveSucceeds = GetParam().saved;
    fakeMeeting.problemText = GetParam().meetingProblem;
    // Starts empty so that a save that never ran fails the comparison with true below, just as a
    // save run without the flag would.
    std::optional<bool> signingOutDuringSave;
    fakeMeeting.duringSave = [&] { signingOutDuringSave = model.signingOut(); };

    ASSERT_TRUE(test::runTask(model.discardMeetingAndSignOut()));

    EXPECT_EQ(signingOutDuringSave, true);
    EXPECT_FALSE(model.signingOut());
    // Saved and still signed in exclude each other: saved true must leave no session, saved false
    // must keep it.
    EXPECT_EQ(model.session().has_value(), !GetParam().saved);
    EXPECT_EQ(model.accountProblem(), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Model, MeetingSave, testing::ValuesIn(kMeetingSaves),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lifecycle, AnAccountThatCameInDuringTheMeetingSaveIsNotSignedOut)
{
    AppModel &model = signedInModel();
    fakeMeeting.unsaved = true;
    fakeMeeting.saveSucceeds = false;
    // The account changes from u-1 to u-2 while the save is pending. The failure that follows
    // belongs to u-1's meeting, so u-2 must neither be signed out nor be shown the problem, yet
    // the signing-out flag still has to be cleared.
    fakeMeeting.duringSave = [&] { model.setSession(account(u"u-2"_s, u"tok-2"_s)); };

    ASSERT_TRUE(test::runTask(model.discardMeetingAndSignOut()));

    ASSERT_TRUE(model.session());
    EXPECT_EQ(model.session()->userId, u"u-2"_s);
    EXPECT_FALSE(model.accountProblem());
    EXPECT_FALSE(model.signingOut());
}

TEST_F(Lifecycle, TerminationClosesTheMeetingAndInvalidatesEveryCapturedRequest)
{
    AppModel &model = signedInModel();
    model.setScreenshotData(QByteArray("jpeg"));
    model.setShowingScreenshot(true);
    model.setShowingTransform(true);
    operations.setPhase(Operations::Phase::processing);
    const std::function<bool()> isValid =
        model.requestValidity(std::nullopt, false, OperationKind::transform);
    // Checked before terminating, so that the false afterwards can only come from
    // prepareForTermination.
    ASSERT_TRUE(isValid());
    // The counters are compared with their values from here, since making and setting up the model
    // may already have moved them. Termination must add exactly one cancel, and that one must be
    // quiet.
    const int cancels = operations.cancels;
    const int quietCancels = operations.quietCancels;
    const int closes = fakeMeeting.closes;

    model.prepareForTermination();

    EXPECT_FALSE(isValid());
    EXPECT_EQ(fakeMeeting.closes, closes + 1);
    EXPECT_EQ(operations.cancels, cancels + 1);
    EXPECT_EQ(operations.quietCancels, quietCancels + 1);
    EXPECT_FALSE(model.busy());
    EXPECT_FALSE(model.screenshotData());
    EXPECT_FALSE(model.showingScreenshot());
    EXPECT_FALSE(model.showingTransform());
}

TEST_F(Lifecycle, ReloadingKeepsADraftOverTheLimitAndStillReloadsTheLists)
{
    AppModel &model = makeModel();
    // Has to stay longer than the draft limit. A shorter text would be stored by setDraft, and the
    // first reload would then follow the store instead of keeping it.
    const QString longDraft(100'001, u'a');
    model.setDraft(longDraft);
    model.store()->setDictionaryEntries({DictionaryEntry{QUuid::createUuid(), u"Talmora"_s, {}}});
    model.store()->setSnippets({TextSnippet{QUuid::createUuid(), u"sig"_s, u"Ada"_s}});
    model.store()->setScratchpad(u"stored"_s);

    model.reloadAccountData(false);
    EXPECT_EQ(model.draft(), longDraft);
    EXPECT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.snippets().size(), 1);

    // With true the store wins whatever the draft holds, so the long draft gives way to the stored
    // text.
    model.reloadAccountData(true);
    EXPECT_EQ(model.draft(), u"stored"_s);
}

// A sync change reloads the draft only while the draft is what the store last held.
TEST_F(Lifecycle, ReloadingFollowsTheStoreButKeepsAnEditItDidNotTake)
{
    AppModel &model = makeModel();
    model.setDraft(u"mine"_s);
    // What a sync brings in for the same account.
    model.store()->setScratchpad(u"from another device"_s);
    // The store had taken "mine", so the draft holds no edit of its own and may be replaced by
    // what the sync brought.
    model.reloadAccountData(false);
    EXPECT_EQ(model.draft(), u"from another device"_s);

    // No account owns the store any more: the edit is in the draft alone.
    model.store()->accountData().activate(std::nullopt);
    model.setDraft(u"typed, not stored"_s);
    model.reloadAccountData(false);
    EXPECT_EQ(model.draft(), u"typed, not stored"_s);
}

TEST_F(Lifecycle, ReloadingReplacesAStoredFormatAndToneThatNoLongerExist)
{
    AppModel &model = makeModel();
    model.store()->setOutputShapeID(u"gone"_s);
    // Read first and written back with only the tone changed, so the format's other preferences
    // stay as they were.
    FormatWritingPreferences preferences = model.store()->formatPreferences(u"message"_s);
    preferences.toneID = u"cool"_s;
    model.store()->setFormatPreferences(preferences, u"message"_s);

    model.reloadAccountData(false);

    // The unknown ids fall back to known ones, "gone" to "message" and "cool" to "casual", and
    // both the store and the model must answer with the replacements.
    EXPECT_EQ(model.store()->outputShapeID(), u"message"_s);
    EXPECT_EQ(model.store()->formatPreferences(u"message"_s).toneID, u"casual"_s);
    EXPECT_EQ(model.shapeID(), u"message"_s);
    EXPECT_EQ(model.styleID(), u"casual"_s);
}

struct LocalBuildCase
{
    const char *name;
    QVariant value;
    bool local;
};

const LocalBuildCase kLocalBuilds[] = {
    {"booleanTrue", QVariant(true), true},
    {"booleanFalse", QVariant(false), false},
    {"textTrue", QVariant(u"true"_s), false},
    {"numberOne", QVariant(1), false},
    {"absent", QVariant(), false},
};

// Needs neither the environment nor a model, because isLocalBuild is static and reads a property
// of the application object.
class LocalBuild : public testing::TestWithParam<LocalBuildCase>
{
};

// The text "true" and the number 1 would both pass a plain QVariant::toBool, so these rows hold
// only while the type is checked as well as the value.
TEST_P(LocalBuild, OnlyABooleanTrueMarksALocalBuild)
{
    QCoreApplication::instance()->setProperty(localBuildProperty.data(), GetParam().value);
    EXPECT_EQ(AppModel::isLocalBuild(), GetParam().local);
    // The application object is shared by the whole test run. Setting an invalid QVariant removes
    // the dynamic property, so no later test sees this row's value.
    QCoreApplication::instance()->setProperty(localBuildProperty.data(), QVariant());
}

INSTANTIATE_TEST_SUITE_P(Model, LocalBuild, testing::ValuesIn(kLocalBuilds),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
