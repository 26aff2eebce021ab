/*
 * Checks the choices that shape one dictation: processing mode, polish, punctuation, per-format
 * preferences, the snapshot that gathers them, and the style presets applied to it. Most snapshot
 * tests start from `baseSnapshot()`, whose values differ from the plain defaults, so a field that
 * is reset can be told from one that is kept. A preset takes a snapshot and returns a changed one,
 * and `classify` goes the other way, from a snapshot to a label. JSON tests cover both the round
 * trip and the records that must be refused.
 */
#include "Codec/JsonCodec.h"
#include "WritingChoices/DictationRoute.h"
#include "WritingChoices/DictationStylePreset.h"
#include "WritingChoices/DictationWritingSnapshot.h"
#include "WritingChoices/FormatWritingPreferences.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Expects a null-terminated, well-formed JSON object, since the result is unwrapped without a
// check. Refusals are meant to come from the `fromJson` call around it.
QJsonObject parse(const char *text)
{
    return json::decodeObject(QByteArrayView(text)).value();
}

TEST(WritingChoices, ProcessingModes)
{
    const DictationProcessingMode local = DictationProcessingMode::local;
    const DictationProcessingMode ai = DictationProcessingMode::ai;
    EXPECT_EQ(local.toRaw(), u"local"_s);
    EXPECT_EQ(local.title(), u"local cleanup"_s);
    EXPECT_EQ(local.waitSummary(), u"local cleanup · no AI rewrite wait"_s);
    EXPECT_FALSE(local.isAI());
    EXPECT_EQ(ai.toRaw(), u"ai"_s);
    EXPECT_EQ(ai.title(), u"AI rewrite"_s);
    EXPECT_EQ(ai.waitSummary(), u"AI rewrite · adds network wait"_s);
    EXPECT_TRUE(ai.isAI());
    // Raw names are matched by exact case, so the stored form `ai` is accepted and `AI` is not.
    EXPECT_EQ(DictationProcessingMode::fromRaw(u"ai"), DictationProcessingMode::ai);
    EXPECT_FALSE(DictationProcessingMode::fromRaw(u"AI"));
}

TEST(WritingChoices, PunctuationStyles)
{
    // The constant is an enum value without methods, so it is wrapped in a `PunctuationStyle`
    // before `detail()` can be called.
    EXPECT_EQ(PunctuationStyle(PunctuationStyle::standard).detail(),
              u"Complete sentences with normal punctuation."_s);
    EXPECT_EQ(PunctuationStyle(PunctuationStyle::minimal).detail(),
              u"Lighter punctuation, keeping meaning and structure."_s);
    EXPECT_EQ(PunctuationStyle::fromRaw(u"minimal"), PunctuationStyle::minimal);
    EXPECT_EQ(PunctuationStyle(PunctuationStyle::standard).toRaw(), u"standard"_s);
    EXPECT_FALSE(PunctuationStyle::fromRaw(u"none"));
}

struct PolishCase
{
    const char *name;
    PolishLevel::Value level;
    QStringView raw;
    QStringView label;
    QStringView detail;
    // The level that follows when stepping through them. The rows form a ring, light to proper to
    // rewrite and back to light, so stepping never runs out.
    PolishLevel::Value next;
};

const PolishCase kPolishCases[] = {
    {"light", PolishLevel::light, u"light", u"light touch",
     u"light touch. fillers out, your words kept.", PolishLevel::proper},
    {"proper", PolishLevel::proper, u"proper", u"proper",
     u"proper. grammar fixed, your words kept.", PolishLevel::rewrite},
    {"rewrite", PolishLevel::rewrite, u"rewrite", u"rewrite",
     u"rewrite. says what you meant, best phrasing.", PolishLevel::light},
};

class PolishLevels : public testing::TestWithParam<PolishCase>
{
};

TEST_P(PolishLevels, CarryTheirLabelsAndCycle)
{
    const PolishCase &row = GetParam();
    const PolishLevel level = row.level;
    EXPECT_EQ(level.toRaw(), row.raw);
    EXPECT_EQ(PolishLevel::fromRaw(row.raw), row.level);
    EXPECT_EQ(level.label(), row.label);
    EXPECT_EQ(level.detail(), row.detail);
    EXPECT_EQ(level.next(), row.next);
}

INSTANTIATE_TEST_SUITE_P(WritingChoices, PolishLevels, testing::ValuesIn(kPolishCases),
                         [](const auto &info) { return info.param.name; });

TEST(WritingChoices, PolishDefaultsToLightAndRefusesOtherText)
{
    EXPECT_EQ(PolishLevel::defaultLevel, PolishLevel::light);
    EXPECT_FALSE(PolishLevel::fromRaw(u"Light"));
}

struct DefaultsCase
{
    const char *name;
    QStringView formatID;
    QStringView toneID;
};

// Formal goes with email and prd, casual with slack, and the other rows get clean. `Email` with a
// capital counts as an unknown id and falls back to clean, as a custom shape does.
const DefaultsCase kDefaultsCases[] = {
    {"email", u"email", u"formal"},
    {"prd", u"prd", u"formal"},
    {"slack", u"slack", u"casual"},
    {"message", u"message", u"clean"},
    {"note", u"note", u"clean"},
    {"capitalisedEmail", u"Email", u"clean"},
    {"custom", u"shape-0a1b2c3d", u"clean"},
};

class FormatDefaults : public testing::TestWithParam<DefaultsCase>
{
};

// Compares the whole record, so the tone is the one value that may vary by format; casing,
// punctuation and the missing language override are the same in these rows.
TEST_P(FormatDefaults, PickTheToneByExactID)
{
    EXPECT_EQ(FormatWritingPreferences::defaults(GetParam().formatID),
              (FormatWritingPreferences{GetParam().toneID.toString(), Casing::normal,
                                        PunctuationStyle::standard, std::nullopt}));
}

INSTANTIATE_TEST_SUITE_P(WritingChoices, FormatDefaults, testing::ValuesIn(kDefaultsCases),
                         [](const auto &info) { return info.param.name; });

TEST(WritingChoices, FormatPreferencesJson)
{
    const FormatWritingPreferences plain{u"casual"_s, Casing::lowercase, PunctuationStyle::minimal,
                                         std::nullopt};
    // Compares the encoded text itself, which fixes the compact layout and the alphabetical key
    // order. The unset language override must leave no key behind.
    EXPECT_EQ(json::encode(plain.toJson()),
              R"({"casing":"lowercase","punctuation":"minimal","toneID":"casual"})");
    EXPECT_EQ(FormatWritingPreferences::fromJson(plain.toJson()), plain);

    FormatWritingPreferences translated = plain;
    translated.outputLanguageOverride = TargetLanguage::hindi;
    EXPECT_EQ(translated.toJson().value("outputLanguageOverride"_L1).toString(), u"hindi"_s);
    EXPECT_EQ(FormatWritingPreferences::fromJson(translated.toJson()), translated);

    // Three refusals: a missing punctuation key, a casing in the wrong case, and an unknown
    // language. The last shows that a bad optional value spoils the record instead of being
    // treated as unset.
    EXPECT_FALSE(
        FormatWritingPreferences::fromJson(parse(R"({"toneID":"clean","casing":"normal"})")));
    EXPECT_FALSE(FormatWritingPreferences::fromJson(
        parse(R"({"toneID":"clean","casing":"Normal","punctuation":"standard"})")));
    EXPECT_FALSE(FormatWritingPreferences::fromJson(parse(
        R"({"toneID":"clean","casing":"normal","punctuation":"standard","outputLanguageOverride":"french"})")));
}

// Picked to differ from what the natural preset sets: AI, funny, email, rewrite, and English as
// target. Changing a value here can empty the preset tests of meaning, because a reset to the same
// value would go unnoticed.
DictationWritingSnapshot baseSnapshot()
{
    return DictationWritingSnapshot(
        DictationProcessingMode::ai, WritingMode::funny(), *OutputShape::builtIn(u"email"),
        PolishLevel::rewrite, Casing::uppercase, PunctuationStyle::minimal, SpokenLanguage::hindi(),
        TargetLanguage::english, STTEnginePreference::cloud);
}

// When no punctuation is passed, lower case implies minimal and the other casings imply standard.
// A style that is passed wins, so lower case with standard stays standard.
TEST(WritingChoices, SnapshotPunctuationFollowsCasingWhenNotGiven)
{
    const auto withCasing = [](Casing casing, std::optional<PunctuationStyle> punctuation) {
        return DictationWritingSnapshot(DictationProcessingMode::local, WritingMode::clean(),
                                        OutputShape::defaultShape(), PolishLevel::light, casing,
                                        punctuation, SpokenLanguage::english(),
                                        TargetLanguage::asTranscribed, std::nullopt)
            .punctuation;
    };
    EXPECT_EQ(withCasing(Casing::lowercase, std::nullopt), PunctuationStyle::minimal);
    EXPECT_EQ(withCasing(Casing::normal, std::nullopt), PunctuationStyle::standard);
    EXPECT_EQ(withCasing(Casing::uppercase, std::nullopt), PunctuationStyle::standard);
    EXPECT_EQ(withCasing(Casing::lowercase, PunctuationStyle::standard),
              PunctuationStyle::standard);
}

TEST(WritingChoices, SnapshotJsonRoundTripsAndLeavesOutAnAbsentPreference)
{
    DictationWritingSnapshot snapshot = baseSnapshot();
    EXPECT_EQ(DictationWritingSnapshot::fromJson(snapshot.toJson()), snapshot);
    EXPECT_EQ(snapshot.toJson().value("speechPreference"_L1).toString(), u"cloud"_s);

    // Without a speech preference the key is missing from the object, and decoding that object
    // gives an absent preference again.
    snapshot.speechPreference.reset();
    const QJsonObject object = snapshot.toJson();
    EXPECT_EQ(object.keys(), (QStringList{u"casing"_s, u"mode"_s, u"polish"_s, u"processing"_s,
                                          u"punctuation"_s, u"shape"_s, u"spoken"_s, u"target"_s}));
    EXPECT_EQ(DictationWritingSnapshot::fromJson(object), snapshot);
}

// Describes one edit to a valid encoded snapshot and what decoding should then give.
struct SnapshotDecodeCase
{
    const char *name;
    const char *removedKey;
    const char *casing;
    // Doubles as the verdict: a value means the record decodes with that punctuation, and an empty
    // optional means it must be refused.
    std::optional<PunctuationStyle::Value> punctuation;
};

// The first two rows drop the punctuation key, so it is worked out from the casing. The third
// keeps it, and the stored standard beats the minimal that lower case would imply. Target, mode
// and spoken language can't be left out, and `Lowercase` is not a known casing.
const SnapshotDecodeCase kSnapshotDecodeCases[] = {
    {"lowercaseWithoutPunctuation", "punctuation", "lowercase", PunctuationStyle::minimal},
    {"normalWithoutPunctuation", "punctuation", "normal", PunctuationStyle::standard},
    {"punctuationKeptWhateverTheCasing", "", "lowercase", PunctuationStyle::standard},
    {"withoutSpeechPreference", "speechPreference", "normal", PunctuationStyle::standard},
    {"withoutTarget", "target", "normal", std::nullopt},
    {"withoutMode", "mode", "normal", std::nullopt},
    {"withoutSpoken", "spoken", "normal", std::nullopt},
    {"unknownCasing", "", "Lowercase", std::nullopt},
};

class SnapshotDecoding : public testing::TestWithParam<SnapshotDecodeCase>
{
};

TEST_P(SnapshotDecoding, RequiresAllButPunctuationAndPreference)
{
    const SnapshotDecodeCase &row = GetParam();
    QJsonObject object = baseSnapshot().toJson();
    // Replaces the minimal style of the base snapshot, so an expected standard can't be a leftover
    // from it.
    object.insert("punctuation"_L1, u"standard"_s);
    object.insert("casing"_L1, QString::fromLatin1(row.casing));
    // Must come after the inserts, which would otherwise put a removed punctuation key back.
    object.remove(QLatin1StringView(row.removedKey));
    const std::optional<DictationWritingSnapshot> snapshot =
        DictationWritingSnapshot::fromJson(object);
    // Ends the test on a mismatch, so the row's optional below is read only when it holds a value.
    ASSERT_EQ(snapshot.has_value(), row.punctuation.has_value());
    if (snapshot) {
        EXPECT_EQ(snapshot->punctuation, *row.punctuation);
    }
}

INSTANTIATE_TEST_SUITE_P(WritingChoices, SnapshotDecoding, testing::ValuesIn(kSnapshotDecodeCases),
                         [](const auto &info) { return info.param.name; });

struct PresetCase
{
    const char *name;
    DictationStylePreset::Value preset;
    QStringView raw;
    const WritingMode &(*tone)();
    QStringView summary;
};

const PresetCase kPresetCases[] = {
    {"natural", DictationStylePreset::natural, u"natural", &WritingMode::clean,
     u"keep my wording and language · local cleanup"},
    {"casual", DictationStylePreset::casual, u"casual", &WritingMode::casual,
     u"conversational wording · AI · network wait"},
    {"professional", DictationStylePreset::professional, u"professional", &WritingMode::formal,
     u"polished wording · AI · network wait"},
    {"flirty", DictationStylePreset::flirty, u"flirty", &WritingMode::flirty,
     u"playful and warm · AI · network wait"},
    {"funny", DictationStylePreset::funny, u"funny", &WritingMode::funny,
     u"a little wit · AI · network wait"},
};

class StylePresets : public testing::TestWithParam<PresetCase>
{
};

// Runs the path both ways: applying a preset to the base snapshot and classifying the result must
// lead back to the preset's raw name.
TEST_P(StylePresets, SelectTheirToneAndClassifyAsThemselves)
{
    const PresetCase &row = GetParam();
    const DictationStylePreset preset = row.preset;
    EXPECT_EQ(preset.toRaw(), row.raw);
    EXPECT_EQ(DictationStylePreset::fromRaw(row.raw), row.preset);
    EXPECT_EQ(preset.mode(), row.tone());
    EXPECT_EQ(preset.summary(), row.summary);

    const DictationWritingSnapshot applied = preset.apply(baseSnapshot());
    EXPECT_EQ(applied.mode, row.tone());
    // From here the values are those of the base snapshot. Presets leave casing, punctuation,
    // spoken language and speech preference alone, and these don't stop `classify` from
    // recognising the preset.
    EXPECT_EQ(applied.casing, Casing::uppercase);
    EXPECT_EQ(applied.punctuation, PunctuationStyle::minimal);
    EXPECT_EQ(applied.spoken, SpokenLanguage::hindi());
    EXPECT_EQ(applied.speechPreference, STTEnginePreference::cloud);
    EXPECT_EQ(DictationStylePreset::classify(applied), row.raw);
}

INSTANTIATE_TEST_SUITE_P(WritingChoices, StylePresets, testing::ValuesIn(kPresetCases),
                         [](const auto &info) { return info.param.name; });

// Natural overwrites processing, shape, polish and target as well as the tone. Professional stands
// for the AI side, where the shape, polish and target of the incoming snapshot are kept.
TEST(WritingChoices, NaturalResetsToLocalCleanup)
{
    const DictationWritingSnapshot natural =
        DictationStylePreset(DictationStylePreset::natural).apply(baseSnapshot());
    EXPECT_EQ(natural.processing, DictationProcessingMode::local);
    EXPECT_EQ(natural.shape, OutputShape::defaultShape());
    EXPECT_EQ(natural.polish, PolishLevel::light);
    EXPECT_EQ(natural.target, TargetLanguage::asTranscribed);
    // Clearing the English target along with the switch to local processing leaves a route that
    // reports no conflict.
    EXPECT_FALSE(natural.route().conflict);

    const DictationWritingSnapshot professional =
        DictationStylePreset(DictationStylePreset::professional).apply(baseSnapshot());
    EXPECT_EQ(professional.processing, DictationProcessingMode::ai);
    EXPECT_EQ(professional.shape, baseSnapshot().shape);
    EXPECT_EQ(professional.polish, PolishLevel::rewrite);
    EXPECT_EQ(professional.target, TargetLanguage::english);
}

struct ClassifyCase
{
    const char *name;
    DictationWritingSnapshot snapshot;
    QString label;
};

// Passes no punctuation, so with normal casing the snapshot gets the standard style. Tone and
// polish are the two values that the local rows vary.
DictationWritingSnapshot localSnapshot(WritingMode tone, PolishLevel polish)
{
    return DictationWritingSnapshot(DictationProcessingMode::local, std::move(tone),
                                    OutputShape::defaultShape(), polish, Casing::normal,
                                    std::nullopt, SpokenLanguage::english(),
                                    TargetLanguage::asTranscribed, std::nullopt);
}

// Swaps just the tone in the base snapshot, so a difference in label between AI rows can come from
// nothing else.
DictationWritingSnapshot aiSnapshot(WritingMode tone)
{
    DictationWritingSnapshot snapshot = baseSnapshot();
    snapshot.mode = std::move(tone);
    return snapshot;
}

// Takes the tone by value, so the description goes into a copy and the shared built-in tone stays
// as it is.
WritingMode withDescription(WritingMode tone)
{
    tone.customInstructions = u"more emoji"_s;
    return tone;
}

// These rows are built during static initialization, before `main` runs, so the functions they
// call must not depend on setup done there. Locally, clean with light polish is natural, and
// changing either one gives `review choices`. With AI, a tone that no AI preset uses gives `custom
// AI`; casual with an added description counts as such a tone although its id is unchanged.
const ClassifyCase kClassifyCases[] = {
    {"localPlain", localSnapshot(WritingMode::clean(), PolishLevel::light), u"natural"_s},
    {"localProper", localSnapshot(WritingMode::clean(), PolishLevel::proper), u"review choices"_s},
    {"localCasual", localSnapshot(WritingMode::casual(), PolishLevel::light), u"review choices"_s},
    {"aiClean", aiSnapshot(WritingMode::clean()), u"custom AI"_s},
    {"aiCustomTone", aiSnapshot(WritingMode::makeCustom()), u"custom AI"_s},
    {"aiDescribedCasual", aiSnapshot(withDescription(WritingMode::casual())), u"custom AI"_s},
    {"aiRetiredTone", aiSnapshot(WritingMode::hinglishCasual()), u"custom AI"_s},
};

class PresetClassification : public testing::TestWithParam<ClassifyCase>
{
};

TEST_P(PresetClassification, NamesThePresetOrWhyNone)
{
    EXPECT_EQ(DictationStylePreset::classify(GetParam().snapshot), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(WritingChoices, PresetClassification, testing::ValuesIn(kClassifyCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
