/*
 * Drives one SharedStore over in-memory defaults and checks how the writing choices (format, tone,
 * casing, punctuation, output language, polish) are stored, and how the local or AI processing
 * mode follows from them. Tests seed raw keys through defaults(), act through store(), and then
 * compare both the store's answers and the raw values left under the owner's keys. Order matters
 * throughout: the first read of a choice can itself migrate old keys and write the result, so
 * seeding has to come before it. Table rows each get a store of their own, while the longer tests
 * walk one store through a sequence of changes.
 */
#include "Shared/StoreFixture.h"

#include "WritingChoices/DictationWritingSnapshot.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

// Given to activateAccount together with a user id to create a second owner, whose keys are
// separate from the guest's.
const QUrl writingService(u"https://api.kelvanor.com"_s);

// Adds raw reads of the stored values, so that a test can tell what was really written from what
// the store falls back to when nothing is there.
class SharedStoreWriting : public StoreFixture
{
protected:
    // Goes past the store's own getters, so reading here neither migrates nor repairs anything. A
    // missing text comes back as <absent>, which keeps it apart from a stored empty string in a
    // plain comparison.
    QString ownerText(QStringView name)
    {
        return defaults().text(store().ownerKey(name)).value_or(u"<absent>"_s);
    }

    // Kept as raw bytes so that a test can show the map was left exactly as it was, which
    // comparing decoded objects would not prove.
    std::optional<QByteArray> mapData()
    {
        return defaults().data(store().ownerKey(u"writing.formatPreferences.v1"));
    }

    // The stored per-format map as JSON; empty when there is none.
    QJsonObject storedMap()
    {
        const std::optional<QByteArray> data = mapData();
        if (!data)
            return {};
        // Bytes that do not decode, or whose top level is not an object, also end up as an empty
        // object, because toObject() gives an empty one for any other kind of value. An empty
        // result therefore does not prove that the key is absent; use mapData() for that.
        return SharedStore::jsonDecoder().decode(*data).value_or(QJsonValue()).toObject();
    }
};

TEST_F(SharedStoreWriting, FreshInstallDerivesAndStoresLocalProcessing)
{
    // Has to be asked before processingMode(), because that call stores the mode it derives.
    EXPECT_FALSE(store().hasStoredProcessingMode());

    EXPECT_EQ(store().processingMode(), DictationProcessingMode::local);

    EXPECT_TRUE(store().hasStoredProcessingMode());
    EXPECT_EQ(ownerText(u"dictation.processingMode"), u"local"_s);
    // The last field is the format's own output language. With nullopt the format follows the
    // default output language, which is why outputLanguage() below gives asTranscribed.
    const FormatWritingPreferences message{u"clean"_s, Casing::normal, PunctuationStyle::standard,
                                           std::nullopt};
    // Comparing the whole object also shows that no other format was given an entry.
    EXPECT_EQ(storedMap(), (QJsonObject{{"message"_L1, message.toJson()}}));
    EXPECT_EQ(ownerText(u"writing.defaultOutputLanguage"), u"asTranscribed"_s);
    EXPECT_EQ(store().outputShapeID(), u"message"_s);
    EXPECT_EQ(store().outputLanguage(), TargetLanguage::asTranscribed);
}

// Old flat values going in, and the single map entry, default language and mode that must come
// out. Each row fills in just the keys it is about.
struct MigrationCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters and digits.
    const char *name;
    // Earlier versions' keys; null when absent.
    const char *selectedTone;
    // Must match a known raw value exactly: "Upper" is treated as if no casing were stored. A
    // lowercase casing also brings minimal punctuation.
    const char *casing;
    const char *targetLanguage;
    // Decides when the target language is absent or unknown: klingon with true gives english, and
    // no target with false gives asSpoken. A known target wins, so hindi with false stays hindi.
    std::optional<bool> draftInEnglish;
    // Names the format that receives the map entry and also supplies its tone when none is stored:
    // email gives an email entry with the formal tone, and so AI.
    const char *shape;
    // Leaves no trace in the map, but its presence alone turns the default language from
    // asTranscribed into asSpoken.
    const char *spokenLanguage;
    // The single entry of the map, the default output language and the derived mode.
    const char *shapeID;
    const char *toneID;
    Casing::Value expectedCasing;
    PunctuationStyle::Value punctuation;
    TargetLanguage::Value language;
    // Follows from the migrated values: casual, formal and a hindi target give ai, while clean
    // with english or asSpoken stays local.
    DictationProcessingMode::Value mode;
};

// Rows without a usable old value end with asTranscribed, as on a fresh install. The others end
// with asSpoken unless the target or the English draft setting names a language. The old tone cool
// becomes casual and brings lowercase and minimal punctuation with it, so it wins even where
// uppercase is stored.
const MigrationCase kMigrations[] = {
    {"nothingStored", nullptr, nullptr, nullptr, std::nullopt, nullptr, nullptr, "message", "clean",
     Casing::normal, PunctuationStyle::standard, TargetLanguage::asTranscribed,
     DictationProcessingMode::local},
    {"coolTone", "cool", nullptr, nullptr, std::nullopt, nullptr, nullptr, "message", "casual",
     Casing::lowercase, PunctuationStyle::minimal, TargetLanguage::asSpoken,
     DictationProcessingMode::ai},
    {"coolToneOverridesCasing", "cool", "uppercase", nullptr, std::nullopt, nullptr, nullptr,
     "message", "casual", Casing::lowercase, PunctuationStyle::minimal, TargetLanguage::asSpoken,
     DictationProcessingMode::ai},
    {"retiredHinglishTone", "hinglish-formal", nullptr, nullptr, std::nullopt, nullptr, nullptr,
     "message", "formal", Casing::normal, PunctuationStyle::standard, TargetLanguage::asSpoken,
     DictationProcessingMode::ai},
    {"lowercaseTakesMinimalPunctuation", nullptr, "lowercase", nullptr, std::nullopt, nullptr,
     nullptr, "message", "clean", Casing::lowercase, PunctuationStyle::minimal,
     TargetLanguage::asSpoken, DictationProcessingMode::local},
    {"unknownCasingIsNoCasing", nullptr, "Upper", nullptr, std::nullopt, nullptr, nullptr,
     "message", "clean", Casing::normal, PunctuationStyle::standard, TargetLanguage::asTranscribed,
     DictationProcessingMode::local},
    {"targetLanguage", nullptr, nullptr, "hindi", false, nullptr, nullptr, "message", "clean",
     Casing::normal, PunctuationStyle::standard, TargetLanguage::hindi,
     DictationProcessingMode::ai},
    {"unknownTargetFallsToDraftInEnglish", nullptr, nullptr, "klingon", true, nullptr, nullptr,
     "message", "clean", Casing::normal, PunctuationStyle::standard, TargetLanguage::english,
     DictationProcessingMode::local},
    {"draftNotInEnglish", nullptr, nullptr, nullptr, false, nullptr, nullptr, "message", "clean",
     Casing::normal, PunctuationStyle::standard, TargetLanguage::asSpoken,
     DictationProcessingMode::local},
    {"storedFormat", nullptr, nullptr, nullptr, std::nullopt, "email", nullptr, "email", "formal",
     Casing::normal, PunctuationStyle::standard, TargetLanguage::asSpoken,
     DictationProcessingMode::ai},
    {"spokenLanguageMarksAnInstallation", nullptr, nullptr, nullptr, std::nullopt, nullptr, "en",
     "message", "clean", Casing::normal, PunctuationStyle::standard, TargetLanguage::asSpoken,
     DictationProcessingMode::local},
};

// Takes WithParamInterface rather than TestWithParam, because the latter would bring in a second
// testing::Test base beside the one from StoreFixture.
class FormatMigration : public SharedStoreWriting,
                        public ::testing::WithParamInterface<MigrationCase>
{
};

TEST_P(FormatMigration, TurnsFlatKeysIntoTheFormatMap)
{
    const MigrationCase &row = GetParam();
    const auto put = [&](const QString &key, const char *text) {
        // A null must leave the key out altogether; converting it would store an empty text
        // instead.
        if (text)
            defaults().setValue(key, QString::fromUtf8(text));
    };
    // The selected tone and the format live under the owner's key, while casing, target language,
    // English draft and spoken language are plain keys shared between owners.
    put(store().ownerKey(u"modes.selected"), row.selectedTone);
    put(u"output.casing"_s, row.casing);
    put(u"settings.targetLanguage"_s, row.targetLanguage);
    if (row.draftInEnglish)
        defaults().setValue(u"settings.draftInEnglish"_s, *row.draftInEnglish);
    put(store().ownerKey(u"output.shape"), row.shape);
    put(u"settings.spokenLanguage"_s, row.spokenLanguage);

    // This first read runs the migration. The map is read straight from the defaults below and
    // would still be empty without it.
    EXPECT_EQ(store().processingMode(), row.mode);

    // The migrated language goes into the default output language, not into the entry, so the
    // entry's own language stays unset.
    const FormatWritingPreferences entry{QString::fromUtf8(row.toneID), row.expectedCasing,
                                         row.punctuation, std::nullopt};
    EXPECT_EQ(storedMap(), (QJsonObject{{QString::fromUtf8(row.shapeID), entry.toJson()}}));
    EXPECT_EQ(store().defaultOutputLanguage(), row.language);
    // The getter above could be answering from a fallback; the raw text shows that the migration
    // stored the value.
    EXPECT_EQ(ownerText(u"writing.defaultOutputLanguage"), TargetLanguage(row.language).toRaw());
    // The flat keys are only read.
    EXPECT_EQ(defaults().text(store().ownerKey(u"modes.selected")).has_value(),
              row.selectedTone != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Legacy, FormatMigration, ::testing::ValuesIn(kMigrations),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedStoreWriting, MigrationRunsOncePerOwner)
{
    defaults().setValue(u"output.casing"_s, u"uppercase"_s);
    // Migrates the guest, which copies uppercase into the guest's map.
    EXPECT_EQ(store().casing(), Casing::uppercase);

    // Later changes to the flat keys no longer reach this owner.
    defaults().setValue(u"output.casing"_s, u"lowercase"_s);
    // Stored under the guest's key, since no account is active yet. That is why the account below
    // gets clean and not funny.
    defaults().setValue(store().ownerKey(u"modes.selected"), u"funny"_s);
    EXPECT_EQ(store().casing(), Casing::uppercase);
    EXPECT_EQ(store().toneID(), u"clean"_s);

    // A newly signed-in account migrates with its own keys and the shared plain ones.
    store().activateAccount(writingService, u"u1"_s, false);
    // The account has no map of its own yet, so this read migrates again and finds the plain
    // casing, which is lowercase by now.
    EXPECT_EQ(store().casing(), Casing::lowercase);
    EXPECT_EQ(store().toneID(), u"clean"_s);

    // Without a service and a user the store goes back to the guest, whose map still holds
    // uppercase: the account's migration wrote under other keys.
    store().activateAccount(std::nullopt, std::nullopt, true);
    EXPECT_EQ(store().casing(), Casing::uppercase);
}

TEST_F(SharedStoreWriting, UndecodableMapReadsEmptyAndIsNotMigratedAgain)
{
    // One entry with an unknown casing spoils the whole map.
    defaults().setValue(
        store().ownerKey(u"writing.formatPreferences.v1"),
        R"({"email":{"toneID":"funny","casing":"Weird","punctuation":"standard"},)"
        R"("message":{"toneID":"funny","casing":"normal","punctuation":"standard"}})"_ba);

    EXPECT_EQ(store().formatPreferences(u"email"_s), FormatWritingPreferences::defaults(u"email"));
    // The message entry is valid by itself and names funny, yet it is lost together with the email
    // entry.
    EXPECT_EQ(store().toneID(), u"clean"_s);
    // A migration would have stored a default output language here, as it does on a fresh install.
    // Its absence shows that an existing map key is enough to hold the migration back, even when
    // its content cannot be read.
    EXPECT_EQ(ownerText(u"writing.defaultOutputLanguage"), u"<absent>"_s);

    // The write starts from the empty map that was read, so both old entries are replaced. Message
    // is rebuilt from its defaults with just the casing changed.
    store().setCasing(Casing::uppercase);
    const FormatWritingPreferences message{u"clean"_s, Casing::uppercase,
                                           PunctuationStyle::standard, std::nullopt};
    EXPECT_EQ(storedMap(), (QJsonObject{{"message"_L1, message.toJson()}}));
}

TEST_F(SharedStoreWriting, FormatThatNeedsAISwitchesToAIAndBack)
{
    EXPECT_EQ(store().processingMode(), DictationProcessingMode::local);

    store().setOutputShapeID(u"email"_s);
    // No tone was chosen for email, so it uses the format's default, formal, which needs AI.
    EXPECT_EQ(store().currentMode().id, u"formal"_s);
    // The raw text shows that the setter itself stored the new mode, before any call to
    // processingMode() could have derived it.
    EXPECT_EQ(ownerText(u"dictation.processingMode"), u"ai"_s);

    // Going back to a format that needs nothing falls back to local, even over the user's AI.
    store().setProcessingMode(DictationProcessingMode::ai);
    store().setOutputShapeID(u"message"_s);
    EXPECT_EQ(ownerText(u"dictation.processingMode"), u"local"_s);

    // Storing the same format again changes nothing; selecting it again re-derives.
    store().setProcessingMode(DictationProcessingMode::ai);
    store().storeOutputShapeID(u"message"_s);
    EXPECT_EQ(store().processingMode(), DictationProcessingMode::ai);
    store().setOutputShapeID(u"message"_s);
    EXPECT_EQ(store().processingMode(), DictationProcessingMode::local);
}

TEST_F(SharedStoreWriting, PolishAndLanguageChangesKeepTheUsersAI)
{
    store().setProcessingMode(DictationProcessingMode::ai);
    store().setPolishLevel(PolishLevel::proper);
    EXPECT_EQ(store().processingMode(), DictationProcessingMode::ai);
    // Light is the default level and needs no AI, so a plain derivation would give local at this
    // point. Unlike selecting a format, changing the polish must not take away the AI the user
    // chose.
    store().setPolishLevel(PolishLevel::light);
    EXPECT_EQ(store().processingMode(), DictationProcessingMode::ai);

    // A choice that needs AI switches it on from local.
    store().setProcessingMode(DictationProcessingMode::local);
    store().setDefaultOutputLanguage(TargetLanguage::hinglish);
    EXPECT_EQ(store().processingMode(), DictationProcessingMode::ai);
    // Message has no language of its own, so a change of the default reaches it at once.
    EXPECT_EQ(store().outputLanguage(), TargetLanguage::hinglish);
}

// An id handed to setToneID and the state the current format must reach, starting from uppercase,
// standard punctuation and local mode.
struct ToneCase
{
    const char *name;
    const char *given;
    // Retired ids are replaced before they are stored, so hinglish-casual and cool both become
    // casual, while an id that is merely unknown stays as it is.
    const char *stored;
    // Uppercase means that the starting casing was kept. Of these tones only cool changes it,
    // along with the punctuation.
    Casing::Value casing;
    PunctuationStyle::Value punctuation;
    DictationProcessingMode::Value mode;
};

constexpr ToneCase kTones[] = {
    {"retiredIdStoredAsReplacement", "hinglish-casual", "casual", Casing::uppercase,
     PunctuationStyle::standard, DictationProcessingMode::ai},
    {"coolBringsLowercase", "cool", "casual", Casing::lowercase, PunctuationStyle::minimal,
     DictationProcessingMode::ai},
    {"plainToneKeepsCasing", "casual", "casual", Casing::uppercase, PunctuationStyle::standard,
     DictationProcessingMode::ai},
    // Stored as given; the look-up falls back to the first tone, clean.
    {"unknownToneKeptAsGiven", "tone-gone", "tone-gone", Casing::uppercase,
     PunctuationStyle::standard, DictationProcessingMode::local},
};

class ToneChoice : public SharedStoreWriting, public ::testing::WithParamInterface<ToneCase>
{
};

TEST_P(ToneChoice, StoresTheCanonicalToneOnTheCurrentFormat)
{
    // None of the tones in the table brings uppercase, so finding it afterwards proves that the
    // tone left the casing alone.
    store().setCasing(Casing::uppercase);
    // Starting from local means that an expected ai can only come from the tone.
    store().setProcessingMode(DictationProcessingMode::local);

    store().setToneID(QString::fromUtf8(GetParam().given));

    const FormatWritingPreferences expected{QString::fromUtf8(GetParam().stored), GetParam().casing,
                                            GetParam().punctuation, std::nullopt};
    EXPECT_EQ(store().currentFormatPreferences(), expected);
    // The tone belongs to one format at a time: email must still read as its defaults.
    EXPECT_EQ(store().formatPreferences(u"email"_s), FormatWritingPreferences::defaults(u"email"));
    EXPECT_EQ(store().processingMode(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Ids, ToneChoice, ::testing::ValuesIn(kTones),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedStoreWriting, UnchangedChoicesWriteNothing)
{
    // Called for its side effect: it runs the migration and stores the map, so that what is
    // compared later can only have been changed by the setters.
    store().processingMode();
    const std::optional<QByteArray> map = mapData();
    // Planted as a marker. The spelling with capitals is not a known mode, so a setter that
    // refreshes the mode would leave a visible change.
    defaults().setValue(store().ownerKey(u"dictation.processingMode"), u"AI"_s);

    // Each value passed here equals what the store already reads, although email has no map entry
    // and the spoken language and polish level have no key. A setter that looked only at stored
    // values would see a difference and write.
    store().setFormatPreferences(FormatWritingPreferences::defaults(u"email"), u"email"_s);
    store().setSpokenLanguage(SpokenLanguage::english());
    store().setDefaultOutputLanguage(TargetLanguage::asTranscribed);
    store().setPolishLevel(PolishLevel::light);

    EXPECT_EQ(mapData(), map);
    EXPECT_EQ(defaults().value(u"settings.spokenLanguage"_s), std::nullopt);
    EXPECT_EQ(defaults().value(u"polish.level"_s), std::nullopt);
    // Nothing refreshed the mode, which would have replaced the unrecognised text.
    EXPECT_EQ(ownerText(u"dictation.processingMode"), u"AI"_s);

    // A real change is written and also refreshes the mode. The marker does not count as the
    // user's AI, and Hindi with asTranscribed output needs none, so the mode becomes local.
    store().setSpokenLanguage(SpokenLanguage::hindi());
    EXPECT_EQ(defaults().text(u"settings.spokenLanguage"_s), u"hi"_s);
    EXPECT_EQ(ownerText(u"dictation.processingMode"), u"local"_s);
}

TEST_F(SharedStoreWriting, UnrecognisedStoredModeIsDerivedAgain)
{
    defaults().setValue(store().ownerKey(u"dictation.processingMode"), u"AI"_s);
    // A key that exists but holds no known mode counts as not stored. The match is case-sensitive,
    // since the store itself writes "ai".
    EXPECT_FALSE(store().hasStoredProcessingMode());
    // Reading is enough to repair the value: the derived mode replaces the unknown text.
    EXPECT_EQ(store().processingMode(), DictationProcessingMode::local);
    EXPECT_EQ(ownerText(u"dictation.processingMode"), u"local"_s);
}

// A choice made on a fresh store, and the mode that must follow from that choice alone.
struct RequirementCase
{
    const char *name;
    // Receives the store as an argument because the table is built before any test has created
    // one.
    std::function<void(SharedStore &)> choose;
    DictationProcessingMode::Value mode;
};

// Clean needs no AI by itself, so the mode of a row that uses this depends on the description
// alone.
WritingMode cleanWith(const QString &description)
{
    WritingMode tone = WritingMode::clean();
    tone.customInstructions = description;
    return tone;
}

// A description counts only if something other than white space is in it: "keep it short" gives
// ai, while a space, a line break and a space give local.
const RequirementCase kRequirements[] = {
    {"defaults", [](SharedStore &) {}, DictationProcessingMode::local},
    {"cleanToneWithDescription",
     [](SharedStore &store) { store.saveModes({cleanWith(u"keep it short"_s)}); },
     DictationProcessingMode::ai},
    {"cleanToneWithBlankDescription",
     [](SharedStore &store) { store.saveModes({cleanWith(u" \n "_s)}); },
     DictationProcessingMode::local},
    {"retiredCoolToneIsCasual",
     [](SharedStore &store) {
         // The retired id has to count as casual on this path too, not just through setToneID.
         // Taken as an unknown id it would fall back to clean and give local.
         store.setFormatPreferences(
             {u"cool"_s, Casing::normal, PunctuationStyle::standard, std::nullopt}, u"message"_s);
     },
     DictationProcessingMode::ai},
    {"customFormatWithDescription",
     [](SharedStore &store) {
         // The format must be saved before it is selected, because an id that is not among the
         // formats is treated as message, which would need no AI.
         OutputShape custom = OutputShape::makeCustom();
         custom.customInstructions = u"as a haiku"_s;
         store.saveShapes({OutputShape::defaultShape(), custom});
         store.storeOutputShapeID(custom.id);
     },
     DictationProcessingMode::ai},
    {"unknownFormatIsMessage",
     [](SharedStore &store) { store.storeOutputShapeID(u"shape-gone"_s); },
     DictationProcessingMode::local},
    {"rewritePolish", [](SharedStore &store) { store.setPolishLevel(PolishLevel::rewrite); },
     DictationProcessingMode::ai},
    {"romanScriptForHindi",
     [](SharedStore &store) {
         // Both settings matter: asSpoken with English stays local, as the last row shows, so the
         // need for AI comes from Hindi combined with asSpoken.
         store.setSpokenLanguage(SpokenLanguage::hindi());
         store.setDefaultOutputLanguage(TargetLanguage::asSpoken);
     },
     DictationProcessingMode::ai},
    {"asSpokenEnglish",
     [](SharedStore &store) { store.setDefaultOutputLanguage(TargetLanguage::asSpoken); },
     DictationProcessingMode::local},
};

class AIRequirement : public SharedStoreWriting,
                      public ::testing::WithParamInterface<RequirementCase>
{
};

TEST_P(AIRequirement, RefreshWithoutPreservingFollowsTheChoices)
{
    GetParam().choose(store());
    // Starting from ai means that a row expecting local shows the refresh really took the AI away.
    store().setProcessingMode(DictationProcessingMode::ai);
    // With false the current AI is not kept, so the mode follows from the choices alone.
    store().refreshProcessingMode(false);
    EXPECT_EQ(store().processingMode(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Choices, AIRequirement, ::testing::ValuesIn(kRequirements),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedStoreWriting, ResetReturnsToLocalDefaultsKeepingCasingAndPunctuation)
{
    store().setOutputShapeID(u"email"_s);
    // Casing and punctuation are set while email is the current format, so at this point they
    // belong to the email entry.
    store().setCasing(Casing::uppercase);
    store().setPunctuation(PunctuationStyle::minimal);
    store().setPolishLevel(PolishLevel::rewrite);
    store().setSpeechEnginePreference(STTEnginePreference::cloud);

    store().resetWritingChoices();

    EXPECT_EQ(store().outputShapeID(), u"message"_s);
    // Both values were set on email, so the reset has carried them over to message. The language
    // is an explicit asTranscribed, not an unset one.
    const FormatWritingPreferences message{u"clean"_s, Casing::uppercase, PunctuationStyle::minimal,
                                           TargetLanguage(TargetLanguage::asTranscribed)};
    EXPECT_EQ(store().currentFormatPreferences(), message);
    EXPECT_EQ(store().polishLevel(), PolishLevel::light);
    EXPECT_EQ(ownerText(u"dictation.processingMode"), u"local"_s);
    // The speech engine is not one of the writing choices, so the reset leaves it alone.
    EXPECT_EQ(store().speechEnginePreference(), STTEnginePreference::cloud);
    EXPECT_EQ(store().formatPreferences(u"email"_s).casing, Casing::uppercase);

    // The explicit override holds against a later default.
    store().setDefaultOutputLanguage(TargetLanguage::english);
    EXPECT_EQ(store().outputLanguage(), TargetLanguage::asTranscribed);
    // Unsets message's own language, which lets the english default stored just before take
    // effect.
    store().clearOutputLanguageOverride();
    EXPECT_EQ(store().outputLanguage(), TargetLanguage::english);
}

TEST_F(SharedStoreWriting, SnapshotHoldsTheChoicesInForce)
{
    const DictationWritingSnapshot fresh(store());
    EXPECT_EQ(fresh, DictationWritingSnapshot(DictationProcessingMode::local, WritingMode::clean(),
                                              OutputShape::defaultShape(), PolishLevel::light,
                                              Casing::normal, PunctuationStyle::standard,
                                              SpokenLanguage::english(),
                                              TargetLanguage::asTranscribed, std::nullopt));

    store().setOutputShapeID(u"slack"_s);
    store().setOutputLanguageOverride(TargetLanguage::hinglish);
    store().setSpeechEnginePreference(STTEnginePreference::cloud);
    const DictationWritingSnapshot slack(store());
    EXPECT_EQ(slack.processing, DictationProcessingMode::ai);
    EXPECT_EQ(slack.shape.id, u"slack"_s);
    // Nothing selected a tone, so this is the one the slack format starts with.
    EXPECT_EQ(slack.mode, WritingMode::casual());
    EXPECT_EQ(slack.target, TargetLanguage::hinglish);
    EXPECT_EQ(slack.speechPreference, STTEnginePreference::cloud);
    // A preference given to the constructor wins over the stored one for that snapshot: cloud is
    // still stored, yet onDevice comes back.
    EXPECT_EQ(DictationWritingSnapshot(store(), STTEnginePreference::onDevice).speechPreference,
              STTEnginePreference::onDevice);
}

} // namespace
