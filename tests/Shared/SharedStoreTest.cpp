/*
 * Checks where the shared store puts its files, under which key a setting lands, and what the
 * getters give when a stored value is missing or unusable. Fake paths, a recording note centre and
 * often an in-memory suite stand in for the system, so a test can write a raw value into the
 * defaults and read it through the store, or the other way round. Owner-scoped keys depend on the
 * active account, which is why some tests call activate before they write. Three tables drive the
 * root, key and unreadable-value tests; single tests cover expiry, liveness, onboarding and the
 * keyboard check.
 */
#include "Shared/SharedStore.h"

#include "fake/FakeDefaults.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "linux/FileDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

constexpr QLatin1StringView localSuite{"com.kelvanor.talmora.mac.local"};
// Its Base64 holds both "+" and "/".
constexpr QLatin1StringView signedInAccount{"https://api.kelvanor.com|a~aa?"};

// Every folder in a temporary folder, every note into a recording centre.
class SharedStoreTest : public ::testing::Test
{
protected:
    // Both fakes are installed before a test body builds a store, so that its folders and notes go
    // to them from the start.
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
    }

    // The installed pointers refer to members of this fixture, so they are reset before those
    // members are destroyed. Stores made in a test body are gone by then.
    void TearDown() override
    {
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    QString basePath(QStringView relative) const
    {
        return m_base.path() + u'/' + relative.toString();
    }

    // A store on an in-memory suite, owned by the guest.
    std::shared_ptr<SharedStore> guestStore()
    {
        return std::make_shared<SharedStore>(std::make_shared<FakeDefaults>());
    }

    // m_base has to be declared before m_paths, whose initializer reads the folder's path.
    QTemporaryDir m_base;
    FakePaths m_paths{m_base.path()};
    FakeNotifyCenter m_center;
};

struct RootCase
{
    const char *name;
    const char *suite;
    bool containers;
    // Below the test's base folder; null when no store is built.
    const char *root;
};

// For the app group the same name gives a container root or no store, depending on containers. The
// local suite is matched by exact case: with Local in place of local the files go to the temporary
// folder. Another group name gets a temporary root even without containers, and an empty name or
// one that climbs out of the folder gives no store.
constexpr RootCase kRoots[] = {
    {"appGroupInItsContainer", "group.com.kelvanor.talmora", true,
     "containers/group.com.kelvanor.talmora"},
    {"appGroupWithoutContainer", "group.com.kelvanor.talmora", false, nullptr},
    {"localSuiteInApplicationSupport", "com.kelvanor.talmora.mac.local", true,
     "support/com.kelvanor.talmora.mac.local"},
    {"localInOtherCaseIsTemporary", "com.kelvanor.talmora.mac.Local", true,
     "temporary/com.kelvanor.talmora.mac.Local"},
    {"otherSuiteIsTemporary", "com.kelvanor.talmora.tests", true,
     "temporary/com.kelvanor.talmora.tests"},
    {"otherGroupIsTemporary", "group.com.kelvanor.other", false,
     "temporary/group.com.kelvanor.other"},
    {"unnamedSuiteRefused", "", true, nullptr},
    {"suiteOutsideThePreferencesRefused", "../escape.local", true, nullptr},
};

class SharedStoreRoot : public SharedStoreTest, public ::testing::WithParamInterface<RootCase>
{
};

TEST_P(SharedStoreRoot, ChoosesTheRootBySuiteNameAndOpensNothing)
{
    m_paths.setContainersAvailable(GetParam().containers);
    const std::shared_ptr<SharedStore> store =
        SharedStore::create(QString::fromUtf8(GetParam().suite));
    if (!GetParam().root) {
        EXPECT_EQ(store, nullptr);
        return;
    }
    ASSERT_NE(store, nullptr);
    const QString root = basePath(QString::fromUtf8(GetParam().root));
    EXPECT_EQ(store->accountData().path(), root + "/account-data.sqlite"_L1);
    EXPECT_EQ(store->pendingImages().root(), root);
    // Building the store must not open the database: its path is known, but the file does not
    // exist yet.
    EXPECT_FALSE(QFileInfo::exists(store->accountData().path()));
}

INSTANTIATE_TEST_SUITE_P(Suites, SharedStoreRoot, ::testing::ValuesIn(kRoots),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedStoreTest, EphemeralStoresShareNothingAndBelongToTheGuest)
{
    const std::shared_ptr<SharedStore> first = SharedStore::ephemeral();
    const std::shared_ptr<SharedStore> second = SharedStore::ephemeral();
    ASSERT_TRUE(first && second);

    EXPECT_EQ(first->accountData().currentContext().account, u"guest"_s);
    // An owner key is made of the word owner, the Base64 of the account and the setting's name,
    // joined by dots: guest encodes to Z3Vlc3Q=, padding included.
    EXPECT_EQ(first->ownerKey(u"output.shape"), u"owner.Z3Vlc3Q=.output.shape"_s);
    first->setPartialText(u"first"_s);
    first->setKeyboardHasConnected(true);
    EXPECT_EQ(second->partialText(), QString());
    EXPECT_FALSE(second->keyboardHasConnected());

    EXPECT_NE(first->accountData().path(), second->accountData().path());
    EXPECT_NE(first->pendingImages().root(), second->pendingImages().root());
    EXPECT_TRUE(first->accountData().path().startsWith(basePath(u"temporary/talmora-")));
    EXPECT_TRUE(first->pendingImages().root().startsWith(basePath(u"temporary/talmora-images-")));
}

TEST_F(SharedStoreTest, AGuestWriteLandsUnderTheGuestsKeyInTheSuitesFile)
{
    const std::shared_ptr<SharedStore> store = SharedStore::create(localSuite);
    ASSERT_NE(store, nullptr);
    // A new store has no owner, and a write at this point would land under the locked key, so the
    // guest is activated first.
    ASSERT_TRUE(store->accountData().activate(u"guest"_s));

    store->setOwnedText(u"email"_s, SettingsKeys::outputShape.name);

    QFile file(basePath(u"preferences/com.kelvanor.talmora.mac.local.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject suite = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(suite.value("owner.Z3Vlc3Q=.output.shape"_L1).toObject(),
              (QJsonObject{{"text"_L1, u"email"_s}}));
    // The setting is the sole entry, so activating the guest and writing it left no other key in
    // the suite.
    EXPECT_EQ(suite.size(), 1);
}

TEST_F(SharedStoreTest, EveryOwnerKeepsItsOwnCopy)
{
    const std::shared_ptr<SharedStore> store = SharedStore::create(localSuite);
    ASSERT_NE(store, nullptr);
    // No owner yet: the locked copy.
    EXPECT_EQ(store->ownerKey(u"output.shape"), u"owner.bG9ja2Vk.output.shape"_s);
    store->setOwnedText(u"locked"_s, u"output.shape");

    // The Base64 uses the standard alphabet: |a~ becomes fGF+ and aa? becomes YWE/, and both signs
    // stay in the key unescaped.
    ASSERT_TRUE(store->accountData().activate(QString(signedInAccount)));
    EXPECT_EQ(store->ownerKey(u"output.shape"),
              u"owner.aHR0cHM6Ly9hcGkua2VsdmFub3IuY29tfGF+YWE/.output.shape"_s);
    EXPECT_EQ(store->ownedText(u"output.shape"), std::nullopt);
    store->setOwnedText(u"signed in"_s, u"output.shape");

    ASSERT_TRUE(store->accountData().activate(u"guest"_s));
    EXPECT_EQ(store->ownedText(u"output.shape"), std::nullopt);
    store->setOwnedText(u"guest"_s, u"output.shape");

    ASSERT_TRUE(store->accountData().activate(QString(signedInAccount)));
    // Switching back finds the value written before the guest took over, and the two raw keys
    // below show that the other copies were kept under their own names.
    EXPECT_EQ(store->ownedText(u"output.shape"), u"signed in"_s);
    EXPECT_EQ(store->defaults().text(u"owner.bG9ja2Vk.output.shape"_s), u"locked"_s);
    EXPECT_EQ(store->defaults().text(u"owner.Z3Vlc3Q=.output.shape"_s), u"guest"_s);
}

using Scope = SettingsKey::Scope;
using Fallback = SettingsKey::Fallback;
constexpr Fallback none = SettingsKey::None{};
constexpr Fallback derived = SettingsKey::Derived{};

struct KeyCase
{
    const char *name;
    const SettingsKey *key;
    // The name as it is stored, without any owner prefix. It is spelled out here and not taken
    // from key, so a renamed setting, which would lose sight of values already saved, fails the
    // test.
    const char *keyName;
    Scope scope;
    Fallback fallback;
};

// Owner scope gives each account its own copy, while plain scope shares one value across the
// suite. Settings that look alike can differ: lastInsertedResultID is kept per owner but
// lastInsertedDocumentID is plain, so the scope can't be told from the name.
const KeyCase kKeys[] = {
    {"processingMode", &SettingsKeys::processingMode, "dictation.processingMode", Scope::owner,
     derived},
    {"outputShape", &SettingsKeys::outputShape, "output.shape", Scope::owner, "message"_L1},
    {"formatPreferences", &SettingsKeys::formatPreferences, "writing.formatPreferences.v1",
     Scope::owner, derived},
    {"defaultOutputLanguage", &SettingsKeys::defaultOutputLanguage, "writing.defaultOutputLanguage",
     Scope::owner, "asTranscribed"_L1},
    {"polishLevel", &SettingsKeys::polishLevel, "polish.level", Scope::plain, "light"_L1},
    {"spokenLanguage", &SettingsKeys::spokenLanguage, "settings.spokenLanguage", Scope::plain,
     derived},
    {"speechEnginePreference", &SettingsKeys::speechEnginePreference,
     "settings.speechEnginePreference", Scope::plain, none},
    {"openAIConsentVersion", &SettingsKeys::openAIConsentVersion, "privacy.openAIConsentVersion",
     Scope::plain, qint64{0}},
    {"screenshotConsentVersion", &SettingsKeys::screenshotConsentVersion,
     "privacy.screenshotConsentVersion", Scope::plain, qint64{0}},
    {"reviewedVersion", &SettingsKeys::reviewedVersion, "privacy.reviewedVersion", Scope::plain,
     qint64{0}},
    {"command", &SettingsKeys::command, "dictation.command", Scope::owner, none},
    {"result", &SettingsKeys::result, "dictation.result", Scope::owner, none},
    {"partial", &SettingsKeys::partial, "dictation.partial", Scope::owner, ""_L1},
    {"lastRaw", &SettingsKeys::lastRaw, "dictation.lastRaw", Scope::plain, none},
    {"engineHeartbeat", &SettingsKeys::engineHeartbeat, "engine.heartbeat", Scope::plain, none},
    {"engineState", &SettingsKeys::engineState, "engine.state", Scope::owner, derived},
    {"pendingTarget", &SettingsKeys::pendingTarget, "keyboard.pendingTarget", Scope::owner, none},
    {"lastInsertedText", &SettingsKeys::lastInsertedText, "keyboard.lastInsertedText", Scope::owner,
     none},
    {"lastInsertedField", &SettingsKeys::lastInsertedField, "keyboard.lastInsertedField",
     Scope::owner, none},
    {"lastInsertedResultID", &SettingsKeys::lastInsertedResultID, "keyboard.lastInsertedResultID",
     Scope::owner, none},
    {"lastInsertedDocumentID", &SettingsKeys::lastInsertedDocumentID,
     "keyboard.lastInsertedDocumentID", Scope::plain, none},
    {"pendingCommandID", &SettingsKeys::pendingCommandID, "keyboard.pendingCommandID", Scope::owner,
     none},
    {"pendingCommandAt", &SettingsKeys::pendingCommandAt, "keyboard.pendingCommandAt", Scope::owner,
     none},
    {"acknowledgedStateAt", &SettingsKeys::acknowledgedStateAt, "keyboard.acknowledgedStateAt",
     Scope::plain, SettingsKey::DistantPast{}},
    {"acknowledgedCommandID", &SettingsKeys::acknowledgedCommandID,
     "keyboard.acknowledgedCommandID", Scope::plain, none},
    {"armedReplyPath", &SettingsKeys::armedReplyPath, "keyboard.armedReplyPath", Scope::owner,
     none},
    {"armedReplyIntent", &SettingsKeys::armedReplyIntent, "keyboard.armedReplyIntent", Scope::plain,
     "reply"_L1},
    {"hasConnected", &SettingsKeys::hasConnected, "keyboard.hasConnected", Scope::plain, false},
    {"typingPreferences", &SettingsKeys::typingPreferences, "keyboard.typingPreferences",
     Scope::plain, derived},
    {"keyboardCompleted", &SettingsKeys::keyboardCompleted, "onboarding.keyboardCompleted",
     Scope::plain, derived},
    {"keyboardCheckID", &SettingsKeys::keyboardCheckID, "onboarding.keyboardCheckID", Scope::plain,
     none},
    {"keyboardConfirmedID", &SettingsKeys::keyboardConfirmedID, "onboarding.keyboardConfirmedID",
     Scope::plain, none},
    {"legacySelectedMode", &SettingsKeys::legacySelectedMode, "modes.selected", Scope::owner, none},
    {"legacyCasing", &SettingsKeys::legacyCasing, "output.casing", Scope::plain, none},
    {"legacyTargetLanguage", &SettingsKeys::legacyTargetLanguage, "settings.targetLanguage",
     Scope::plain, none},
    {"legacyDraftInEnglish", &SettingsKeys::legacyDraftInEnglish, "settings.draftInEnglish",
     Scope::plain, none},
    {"keyHaptics", &SettingsKeys::keyHaptics, "settings.keyHaptics", Scope::plain, true},
    {"idleTimeoutMinutes", &SettingsKeys::idleTimeoutMinutes, "settings.idleTimeoutMinutes",
     Scope::plain, qint64{15}},
    {"relayedSignals", &SettingsKeys::relayedSignals, "telemetry.relayedSignals", Scope::plain,
     derived},
    {"accountMigration", &SettingsKeys::accountMigration, "account.migration.v1", Scope::plain,
     false},
};

class SharedStoreKey : public SharedStoreTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(SharedStoreKey, HasItsNameScopeAndFallback)
{
    const KeyCase &row = GetParam();
    const QString name = QString::fromUtf8(row.keyName);
    EXPECT_EQ(row.key->name, name);
    EXPECT_EQ(row.key->scope, row.scope);
    EXPECT_EQ(row.key->fallback, row.fallback);
    const QString expected = row.scope == Scope::owner ? "owner.Z3Vlc3Q=."_L1 + name : name;
    // The store belongs to the guest, so an owner-scoped name such as output.shape is expected as
    // owner.Z3Vlc3Q=.output.shape, and a plain one such as polish.level as it stands.
    EXPECT_EQ(guestStore()->key(*row.key), expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, SharedStoreKey, ::testing::ValuesIn(kKeys),
                         [](const auto &info) { return std::string(info.param.name); });

// A stored value that a getter cannot use, and the getter's check that it gave the default.
struct UnreadableCase
{
    const char *name;
    // Puts the value in place through the raw defaults, past the store's own setters. These are
    // plain function pointers, so the lambdas in the table can capture nothing.
    void (*store)(SharedStore &);
    bool (*readsDefault)(SharedStore &);
};

// Leaves the fresh store empty for the rows that test a missing value.
void storeNothing(SharedStore &) {}

// Mistyped rows store a value of another type under the right key and expect no conversion: the
// text "true" does not count as a flag, nor the text "2" as a version. Other rows use the right
// type with content the getter refuses, such as version 1 for the privacy review or the reply
// intent Flirt. Owner-scoped keys are built with key() or ownerKey(), since a bare name would miss
// the prefix and the row would pass merely because nothing was found.
const UnreadableCase kUnreadable[] = {
    {"partialMissing", storeNothing, [](SharedStore &s) { return s.partialText().isEmpty(); }},
    {"partialMistyped",
     [](SharedStore &s) { s.defaults().setValue(s.key(SettingsKeys::partial), qint64{5}); },
     [](SharedStore &s) { return s.partialText().isEmpty(); }},
    {"connectedMissing", storeNothing, [](SharedStore &s) { return !s.keyboardHasConnected(); }},
    {"connectedMistyped",
     [](SharedStore &s) { s.defaults().setValue(u"keyboard.hasConnected"_s, u"true"_s); },
     [](SharedStore &s) { return !s.keyboardHasConnected(); }},
    {"reviewedMistyped",
     [](SharedStore &s) { s.defaults().setValue(u"privacy.reviewedVersion"_s, u"2"_s); },
     [](SharedStore &s) { return !s.hasReviewedPrivacy(); }},
    {"reviewedOtherVersion",
     [](SharedStore &s) { s.defaults().setValue(u"privacy.reviewedVersion"_s, qint64{1}); },
     [](SharedStore &s) { return !s.hasReviewedPrivacy(); }},
    {"acknowledgedStateMissing", storeNothing,
     [](SharedStore &s) { return s.keyboardAcknowledgedStateAt() == SettingsKey::distantPast(); }},
    {"acknowledgedStateMistyped",
     [](SharedStore &s) {
         // This is a text, not a stored date, and the getter does not parse it even though it is a
         // valid ISO time.
         s.defaults().setValue(u"keyboard.acknowledgedStateAt"_s, u"2026-01-01T00:00:00Z"_s);
     },
     [](SharedStore &s) { return s.keyboardAcknowledgedStateAt() == SettingsKey::distantPast(); }},
    {"documentIDNoUuid",
     [](SharedStore &s) {
         s.defaults().setValue(u"keyboard.lastInsertedDocumentID"_s, u"not-a-uuid"_s);
     },
     [](SharedStore &s) { return !s.lastInsertedDocumentID(); }},
    {"documentIDInBraces",
     [](SharedStore &s) {
         // QUuid itself accepts the braced form, so the getter has to apply a stricter rule than a
         // successful parse.
         s.defaults().setValue(u"keyboard.lastInsertedDocumentID"_s,
                               u"{0F8FAD5B-D9CB-469F-A165-70867728950E}"_s);
     },
     [](SharedStore &s) { return !s.lastInsertedDocumentID(); }},
    {"heartbeatMistyped",
     [](SharedStore &s) { s.defaults().setValue(u"engine.heartbeat"_s, qint64{0}); },
     [](SharedStore &s) {
         // Neither call may take the integer 0 for a time: there is no heartbeat, and without one
         // the engine is not alive.
         return !s.engineHeartbeat() && !s.isEngineAlive(QDateTime::currentDateTimeUtc());
     }},
    {"ownedTextEmpty",
     [](SharedStore &s) {
         s.defaults().setValue(s.key(SettingsKeys::lastInsertedText), QString());
     },
     [](SharedStore &s) { return !s.lastInsertedText(); }},
    {"ownedTextMistyped",
     [](SharedStore &s) {
         s.defaults().setValue(s.key(SettingsKeys::armedReplyPath), QByteArray("path"));
     },
     [](SharedStore &s) { return !s.armedReplyPath(); }},
    {"ownedValueUndecodable",
     [](SharedStore &s) {
         // The JSON breaks off after the key, so parsing fails and the getter gives nothing.
         s.defaults().setValue(s.ownerKey(u"engine.state"), QByteArray(R"({"account":)"));
     },
     [](SharedStore &s) { return !s.ownedValue<AccountContext>(u"engine.state"); }},
    {"ownedValueWrongRecord",
     [](SharedStore &s) {
         // Valid JSON, but it lacks what an AccountContext needs; the record has to decode as the
         // type asked for.
         s.defaults().setValue(s.ownerKey(u"engine.state"), QByteArray(R"({"phase":"idle"})"));
     },
     [](SharedStore &s) { return !s.ownedValue<AccountContext>(u"engine.state"); }},
    {"ownedValueNotData",
     [](SharedStore &s) { s.defaults().setValue(s.ownerKey(u"engine.state"), u"{}"_s); },
     [](SharedStore &s) { return !s.ownedValue<AccountContext>(u"engine.state"); }},
    {"replyIntentMissing", storeNothing,
     [](SharedStore &s) { return s.armedReplyIntent() == ReplyIntent::reply; }},
    {"replyIntentUnknown",
     [](SharedStore &s) { s.defaults().setValue(u"keyboard.armedReplyIntent"_s, u"Flirt"_s); },
     [](SharedStore &s) { return s.armedReplyIntent() == ReplyIntent::reply; }},
    {"onboardingMistyped",
     [](SharedStore &s) { s.defaults().setValue(u"onboarding.keyboardCompleted"_s, u"yes"_s); },
     [](SharedStore &s) { return !s.keyboardOnboardingCompleted(); }},
};

class SharedStoreUnreadable : public SharedStoreTest,
                              public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(SharedStoreUnreadable, ReadsAsTheKeysDefault)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    GetParam().store(*store);
    EXPECT_TRUE(GetParam().readsDefault(*store));
}

INSTANTIATE_TEST_SUITE_P(Values, SharedStoreUnreadable, ::testing::ValuesIn(kUnreadable),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedStoreTest, EmptyTextsAreNoneOnlyWhereTheSlotSaysSo)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    store->setOwnedText(u"x"_s, u"keyboard.lastInsertedText");
    // Here an empty text removes the key, which a value written first makes visible.
    store->setOwnedText(QString(), u"keyboard.lastInsertedText");
    EXPECT_FALSE(store->defaults().value(store->ownerKey(u"keyboard.lastInsertedText")));

    // The partial text, the result id and the acknowledged command id keep an empty string as a
    // value of its own; for the last, nullopt is what removes the key.
    store->setPartialText(QString());
    EXPECT_EQ(store->defaults().text(store->ownerKey(u"dictation.partial")), QString());
    store->setLastInsertedResultID(QString());
    EXPECT_EQ(store->lastInsertedResultID(), QString());
    store->setKeyboardAcknowledgedCommandID(QString());
    EXPECT_EQ(store->keyboardAcknowledgedCommandID(), QString());
    store->setKeyboardAcknowledgedCommandID(std::nullopt);
    EXPECT_FALSE(store->defaults().value(u"keyboard.acknowledgedCommandID"_s));
}

TEST_F(SharedStoreTest, TheArmedReplyIntentIsStoredByItsRawValue)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    // The raw word goes into the suite, so renaming it would make saved intents unreadable; an
    // unknown word reads as reply.
    store->setArmedReplyIntent(ReplyIntent::apologize);
    EXPECT_EQ(store->defaults().text(u"keyboard.armedReplyIntent"_s), u"apologize"_s);
    EXPECT_EQ(store->armedReplyIntent(), ReplyIntent::apologize);
}

TEST_F(SharedStoreTest, OwnedRecordsRoundTripAsJsonData)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    // The slot name does not fix the record type: an account record is stored under engine.state
    // here just to test the generic pair of calls.
    const AccountContext record(u"guest"_s, QUuid::createUuid(), true);
    store->setOwnedValue(std::optional(record), u"engine.state");
    EXPECT_TRUE(store->defaults().data(store->ownerKey(u"engine.state")));
    EXPECT_EQ(store->ownedValue<AccountContext>(u"engine.state"), record);
    store->setOwnedValue(std::optional<AccountContext>(), u"engine.state");
    EXPECT_FALSE(store->defaults().value(store->ownerKey(u"engine.state")));
}

TEST_F(SharedStoreTest, ThePendingCommandIsHonouredForThirtyMinutes)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    store->setPendingCommandID(u"c1"_s);
    // The setter stamps the time itself, so the test reads the stamp back and counts from it
    // instead of from its own clock.
    const std::optional<QDateTime> at =
        store->defaults().date(store->ownerKey(u"keyboard.pendingCommandAt"));
    ASSERT_TRUE(at);

    // Thirty minutes is 1800 seconds, and the limit is inclusive: 1800 is still live, 1801 is not.
    EXPECT_EQ(store->livePendingCommandID(at->addSecs(1800)), u"c1"_s);
    // A clock set back does not expire the command: an age of -60 seconds counts as live.
    EXPECT_EQ(store->livePendingCommandID(at->addSecs(-60)), u"c1"_s);
    // This read also cleans up. The two checks after it show that an expired id and its time are
    // both removed, so a getter call can change the suite.
    EXPECT_EQ(store->livePendingCommandID(at->addSecs(1801)), std::nullopt);
    EXPECT_FALSE(store->defaults().value(store->ownerKey(u"keyboard.pendingCommandID")));
    EXPECT_FALSE(store->defaults().value(store->ownerKey(u"keyboard.pendingCommandAt")));

    // An id without its time is expired at once.
    store->setOwnedText(u"c2"_s, u"keyboard.pendingCommandID");
    // pendingCommandID does no age check, so it still returns an id that livePendingCommandID
    // rejects.
    EXPECT_EQ(store->pendingCommandID(), u"c2"_s);
    EXPECT_EQ(store->livePendingCommandID(QDateTime::currentDateTimeUtc()), std::nullopt);

    store->setPendingCommandID(u"c3"_s);
    store->setPendingCommandID(std::nullopt);
    EXPECT_TRUE(store->defaults().keys().isEmpty());
}

TEST_F(SharedStoreTest, TheEngineIsAliveForLessThanFiveSecondsAfterItsHeartbeat)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    const QDateTime beat = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(store->isEngineAlive(beat));
    store->setEngineHeartbeat(beat);
    // The limit is exclusive here, unlike that of the pending command: 4900 ms is alive and 5000
    // ms is not.
    EXPECT_TRUE(store->isEngineAlive(beat.addMSecs(4900)));
    EXPECT_FALSE(store->isEngineAlive(beat.addMSecs(5000)));
    // A beat that lies 60 seconds ahead of the given time counts as alive.
    EXPECT_TRUE(store->isEngineAlive(beat.addSecs(-60)));
    store->setEngineHeartbeat(std::nullopt);
    EXPECT_FALSE(store->isEngineAlive(beat));
}

TEST_F(SharedStoreTest, TheDocumentIDIsStoredAsItsUpperCaseText)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    const QUuid id = QUuid::fromString(u"0f8fad5b-d9cb-469f-a165-70867728950e"_s);
    store->setLastInsertedDocumentID(id);
    // QUuid::toString gives lower case with braces by default, so the setter has to convert: the
    // id goes in as 0f8fad5b and is stored as 0F8FAD5B, without braces. The braced form would not
    // be read back, as the unreadable rows show.
    EXPECT_EQ(store->defaults().text(u"keyboard.lastInsertedDocumentID"_s),
              u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
    EXPECT_EQ(store->lastInsertedDocumentID(), id);
    store->setLastInsertedDocumentID(std::nullopt);
    EXPECT_FALSE(store->defaults().value(u"keyboard.lastInsertedDocumentID"_s));
}

TEST_F(SharedStoreTest, OnboardingIsDerivedWithoutWritingUntilAFlagIsStored)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    // The review and the consent alone are not enough; the derived answer turns true once the
    // keyboard has connected as well.
    store->setHasReviewedPrivacy(true);
    store->defaults().setValue(u"privacy.openAIConsentVersion"_s, qint64{2});
    EXPECT_FALSE(store->keyboardOnboardingCompleted());
    store->setKeyboardHasConnected(true);
    EXPECT_TRUE(store->keyboardOnboardingCompleted());
    // The derived answer must stay unstored, or it would hold even after the facts it rests on
    // change.
    EXPECT_FALSE(store->defaults().value(u"onboarding.keyboardCompleted"_s));

    // A stored flag wins: the three conditions still hold, yet false is returned.
    store->setKeyboardOnboardingCompleted(false);
    EXPECT_FALSE(store->keyboardOnboardingCompleted());
    store->setHasReviewedPrivacy(false);
    // Withdrawing the review leaves 0, which is also the setting's fallback, so the version reads
    // as not reviewed.
    EXPECT_EQ(store->defaults().integer(u"privacy.reviewedVersion"_s), 0);
}

TEST_F(SharedStoreTest, ConfirmingAKeyboardCheckAnnouncesItOnce)
{
    const std::shared_ptr<SharedStore> store = guestStore();
    // Without a check id there is nothing to confirm, and nothing may be posted either: the note
    // list at the end counts from the start of the test.
    store->confirmKeyboardCheck();
    EXPECT_FALSE(store->keyboardConfirmedID());

    store->setKeyboardCheckID(u"check-1"_s);
    store->confirmKeyboardCheck();
    // The repeat finds the id confirmed already and posts nothing, which the single entry in the
    // list below shows.
    store->confirmKeyboardCheck();
    EXPECT_EQ(store->keyboardConfirmedID(), u"check-1"_s);
    EXPECT_EQ(m_center.posted(), QStringList{u"com.kelvanor.talmora.note.state"_s});
}

} // namespace
