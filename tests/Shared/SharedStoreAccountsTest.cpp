/*
 * Checks what happens to stored values when the owning account changes, is reset, fails to open or
 * is deleted. Activating an account picks an owner from the service, the user and the guest flag;
 * values of that owner then live under keys that carry its prefix, beside a few keys that all
 * owners share. The tests write through the store or straight into the defaults, switch owners,
 * and read both back. Reading the posted notes also empties them, so a test drains them just
 * before the step it examines.
 */
#include "Shared/StoreFixture.h"

#include "Codec/JsonCodec.h"
#include "Shared/EngineState.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

const QUrl service(u"https://api.kelvanor.com/"_s);
const QStringList switchNotes{u"accountChanged"_s, u"contentChanged"_s};

// Builds the key prefix without asking the store, whose own ownerKey follows the current owner;
// this way a test can look at the slots of an owner that is not active. For "guest" the prefix is
// "owner.Z3Vlc3Q=.".
QString prefixOf(const QString &account)
{
    return "owner."_L1 + QString::fromLatin1(account.toUtf8().toBase64()) + u'.';
}

DictationResult result(const QString &id)
{
    return DictationResult(id, u"clean"_s, u"raw"_s, u"text"_s,
                           QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()),
                           DictationResult::Source::app);
}

class SharedStoreAccounts : public StoreFixture
{
};

TEST_F(SharedStoreAccounts, SwitchingToTheSameAccountAgainPostsAndClearsNothing)
{
    const std::optional<AccountContext> first = store().activateAccount(service, u"u1"_s, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->account, u"https://api.kelvanor.com|u1"_s);
    EXPECT_EQ(takePosted(), switchNotes);
    // Serves as a marker: a switch that cleared the slots would empty it.
    store().setPartialText(u"still talking"_s);

    const std::optional<AccountContext> second = store().activateAccount(service, u"u1"_s, false);

    EXPECT_EQ(second, first);
    EXPECT_EQ(takePosted(), QStringList());
    EXPECT_EQ(store().partialText(), u"still talking"_s);
}

// One set of inputs for an activation and the owner it must lead to. A null service or user is
// passed on as an absent value, not as an empty one.
struct AccountKeyCase
{
    const char *name;
    const char *service;
    const char *user;
    bool guest;
    // Null for nobody.
    const char *account;
};

// A complete pair of service and user wins over the guest flag, as the second row shows. The flag
// decides only when one of them is missing: with it the owner is "guest", without it there is
// none.
constexpr AccountKeyCase kAccountKeys[] = {
    {"serviceAndUser", "https://api.kelvanor.com", "u1", false, "https://api.kelvanor.com|u1"},
    {"trailingSlashDropped", "https://api.kelvanor.com/", "u1", true,
     "https://api.kelvanor.com|u1"},
    {"guestRequested", nullptr, nullptr, true, "guest"},
    {"userWithoutServiceIsGuest", nullptr, "u1", true, "guest"},
    {"nobody", "https://api.kelvanor.com", nullptr, false, nullptr},
};

class AccountKeys : public StoreFixture, public ::testing::WithParamInterface<AccountKeyCase>
{
};

TEST_P(AccountKeys, OwnerFollowsTheInputs)
{
    const AccountKeyCase &row = GetParam();
    store().activateAccount(
        row.service ? std::optional(QUrl(QString::fromUtf8(row.service))) : std::nullopt,
        row.user ? std::optional(QString::fromUtf8(row.user)) : std::nullopt, row.guest);
    const std::optional<QString> expected =
        row.account ? std::optional(QString::fromUtf8(row.account)) : std::nullopt;
    // Both sides are optionals, so the row without an owner is compared as absent and not as an
    // empty name.
    EXPECT_EQ(store().accountData().currentContext().account, expected);
}

// GoogleTest builds the test names from these, so each row's name must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, AccountKeys, ::testing::ValuesIn(kAccountKeys),
                         [](const auto &info) { return std::string(info.param.name); });

// Fills every hand-off slot of the moment for the current owner.
void fillTransientSlots(SharedStore &store, Defaults &defaults)
{
    store.setResult(result(u"r1"_s));
    store.setPartialText(u"partial"_s);
    // This key has no owner prefix, so all owners share the one slot.
    defaults.setValue(u"dictation.lastRaw"_s, u"raw"_s);
    store.setLastInsertedText(u"inserted"_s);
    store.setLastInsertedField(u"field"_s);
    store.setLastInsertedResultID(u"r1"_s);
    // Written raw under the key of whoever owns the store at this moment, so the account must be
    // activated before the slots are filled. The content does not matter here, only that something
    // is present to be cleared.
    defaults.setValue(store.ownerKey(u"keyboard.pendingTarget"), "{}"_ba);
    store.setLastInsertedDocumentID(QUuid::createUuid());
    defaults.setValue(store.ownerKey(u"dictation.command"), "{}"_ba);
    store.setEngineHeartbeat(QDateTime::currentDateTimeUtc());
    defaults.setValue(store.ownerKey(u"engine.state"), "{}"_ba);
    store.setPendingCommandID(u"c1"_s);
}

TEST_F(SharedStoreAccounts, ResetClearsTheSlotsOfTheMoment)
{
    fillTransientSlots(store(), defaults());
    // Not a slot of the moment: it is set here to show that the reset leaves it alone.
    store().setKeyboardHasConnected(true);

    store().resetTransientState();

    EXPECT_EQ(store().result(), std::nullopt);
    // Present and empty, not absent.
    EXPECT_EQ(defaults().text(store().ownerKey(u"dictation.partial")), QString());
    EXPECT_EQ(defaults().value(u"dictation.lastRaw"_s), std::nullopt);
    EXPECT_EQ(store().lastInsertedText(), std::nullopt);
    EXPECT_EQ(store().lastInsertedField(), std::nullopt);
    EXPECT_EQ(store().lastInsertedResultID(), std::nullopt);
    EXPECT_EQ(defaults().value(store().ownerKey(u"keyboard.pendingTarget")), std::nullopt);
    EXPECT_EQ(store().lastInsertedDocumentID(), std::nullopt);
    EXPECT_EQ(defaults().value(store().ownerKey(u"dictation.command")), std::nullopt);
    EXPECT_EQ(store().engineHeartbeat(), std::nullopt);
    // The engine state is not removed but overwritten with the encoded idle state, so the bytes
    // are compared with a fresh encoding.
    EXPECT_EQ(defaults().data(store().ownerKey(u"engine.state")),
              SharedStore::jsonEncoder().encode(EngineState::idle()));
    EXPECT_EQ(store().pendingCommandID(), std::nullopt);
    EXPECT_EQ(defaults().value(store().ownerKey(u"keyboard.pendingCommandAt")), std::nullopt);
    EXPECT_TRUE(store().keyboardHasConnected());
}

// Both owners get full slots before the switch back, so the first account returns to values it
// left behind itself. Those must be gone, while the second account's copy stays under its own
// prefix.
TEST_F(SharedStoreAccounts, SwitchClearsTheNewOwnersSlots)
{
    store().activateAccount(service, u"u1"_s, false);
    fillTransientSlots(store(), defaults());
    store().activateAccount(service, u"u2"_s, false);
    fillTransientSlots(store(), defaults());
    takePosted();

    store().activateAccount(service, u"u1"_s, false);

    EXPECT_EQ(takePosted(), switchNotes);
    EXPECT_EQ(store().partialText(), QString());
    EXPECT_EQ(store().result(), std::nullopt);
    // The owner that was left keeps its copy until its data is deleted.
    EXPECT_EQ(defaults().text(prefixOf(u"https://api.kelvanor.com|u2"_s) + "dictation.partial"_L1),
              u"partial"_s);
}

TEST_F(SharedStoreAccounts, FailedSwitchStillClearsAndPosts)
{
    // A folder where the database file should be makes every activation fail.
    const QString database = store().accountData().path();
    // The file has to go first, because a folder cannot be made where a file of that name exists.
    ASSERT_TRUE(QFile::remove(database));
    ASSERT_TRUE(QDir().mkpath(database));

    EXPECT_EQ(store().activateAccount(service, u"u1"_s, false), std::nullopt);
    // Observers are told even though no account was opened, since the previous owner's data is no
    // longer the current one.
    EXPECT_EQ(takePosted(), switchNotes);
    EXPECT_EQ(store().accountData().currentContext().account, std::nullopt);
    // After the failure the emptied slot is found under the owner "locked", not under the account
    // that was asked for.
    EXPECT_EQ(defaults().text(prefixOf(u"locked"_s) + "dictation.partial"_L1), QString());
}

// Covers keys from before values had owners. The first activation deletes some, moves others below
// "legacy.unowned." and sets a flag; with the flag set, a later activation leaves the same names
// untouched.
TEST_F(SharedStoreAccounts, LegacyKeysAreMigratedOncePerSuite)
{
    const QStringList removed{u"history"_s,
                              u"draft.history"_s,
                              u"speech.recovery"_s,
                              u"dictation.result"_s,
                              u"dictation.partial"_s,
                              u"dictation.lastRaw"_s,
                              u"keyboard.lastInsertedText"_s,
                              u"keyboard.lastInsertedField"_s,
                              u"dictation.command"_s,
                              u"keyboard.pendingTarget"_s};
    for (const QString &name : removed)
        defaults().setValue(name, u"old"_s);
    defaults().setValue(u"modes.list"_s, "[1]"_ba);
    defaults().setValue(u"personalization.scratchpad"_s, u"draft"_s);

    store().activateAccount(std::nullopt, std::nullopt, true);

    for (const QString &name : removed)
        EXPECT_EQ(defaults().value(name), std::nullopt) << name.toStdString();
    EXPECT_EQ(defaults().value(u"modes.list"_s), std::nullopt);
    EXPECT_EQ(defaults().data(u"legacy.unowned.modes.list"_s), "[1]"_ba);
    EXPECT_EQ(defaults().text(u"legacy.unowned.personalization.scratchpad"_s), u"draft"_s);
    // A key that was never there gets no copy.
    EXPECT_EQ(defaults().value(u"legacy.unowned.shapes.list"_s), std::nullopt);
    EXPECT_EQ(defaults().boolean(u"account.migration.v1"_s), true);

    // The old names are filled again with other values, and another account is activated. If the
    // migration ran twice, "[2]" would replace the kept "[1]" and the new history value would
    // vanish.
    defaults().setValue(u"modes.list"_s, "[2]"_ba);
    defaults().setValue(u"history"_s, u"again"_s);
    store().activateAccount(service, u"u1"_s, false);
    EXPECT_EQ(defaults().data(u"modes.list"_s), "[2]"_ba);
    EXPECT_EQ(defaults().data(u"legacy.unowned.modes.list"_s), "[1]"_ba);
    EXPECT_EQ(defaults().text(u"history"_s), u"again"_s);
}

TEST_F(SharedStoreAccounts, DeletingAnAccountRemovesOnlyItsKeysAndRecords)
{
    const QString first = u"https://api.kelvanor.com|u1"_s;
    // Base64 of this key holds "/" and "+", which must not matter.
    const QString second = u"https://api.kelvanor.com|a~aa?"_s;
    // Each path and history entry is written while its account is the owner, which is what puts it
    // under that account. The guest gets a path only.
    store().activateAccount(service, u"u1"_s, false);
    store().appendHistory(result(u"first"_s));
    store().setArmedReplyPath(u"first"_s);
    store().activateAccount(service, u"a~aa?"_s, false);
    store().appendHistory(result(u"second"_s));
    store().setArmedReplyPath(u"second"_s);
    store().activateAccount(std::nullopt, std::nullopt, true);
    store().setArmedReplyPath(u"guest"_s);
    // Returns to the first account, so the deletion below hits the current owner and not one in
    // the background.
    store().activateAccount(service, u"u1"_s, false);
    defaults().setValue(u"polish.level"_s, u"proper"_s);
    takePosted();

    store().deleteLocalAccountData(first);

    EXPECT_EQ(takePosted(), QStringList());
    // Goes through all remaining keys instead of the known ones, so a forgotten slot of the
    // deleted account would be found too.
    for (const QString &name : defaults().keys())
        EXPECT_FALSE(name.startsWith(prefixOf(first))) << name.toStdString();
    EXPECT_EQ(defaults().text(prefixOf(second) + "keyboard.armedReplyPath"_L1), u"second"_s);
    EXPECT_EQ(defaults().text(prefixOf(u"guest"_s) + "keyboard.armedReplyPath"_L1), u"guest"_s);
    EXPECT_EQ(defaults().text(u"polish.level"_s), u"proper"_s);
    EXPECT_EQ(defaults().boolean(u"account.migration.v1"_s), true);

    // The deleted account stays the owner, with nothing left.
    EXPECT_EQ(store().accountData().currentContext().account, first);
    EXPECT_TRUE(store().history().isEmpty());
    // History is read for the current owner only, so the second account must be activated to see
    // that its record survived.
    store().activateAccount(service, u"a~aa?"_s, false);
    EXPECT_EQ(store().history().size(), 1);
}

} // namespace
