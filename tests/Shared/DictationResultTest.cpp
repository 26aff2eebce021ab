/*
 * Pins the JSON form of dictation results and commands, and the rules that choose casing and
 * punctuation when the stored value is absent or unknown. The round trip tests build a sample,
 * compare its keys and decode it again. The table tests change or leave out one thing per row and
 * check whether decoding still gives a value. Both types follow the same contract: a required key
 * must be there with a valid value, an optional one may be missing or null, but a bad value in it
 * refuses the whole object.
 */
#include "Shared/DictationResult.h"
#include "Codec/JsonCodec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Whole seconds in UTC, so the date matches the text in the expected JSON exactly.
const QDateTime kCreated = QDateTime::fromString(u"2026-03-04T05:06:07Z"_s, Qt::ISODate);

// The smallest valid result. Its raw transcript is empty but present, so it must still be written
// as "" and not be treated as missing.
DictationResult requiredOnly()
{
    return DictationResult(u"A1"_s, u"clean"_s, QString(), u"Hello."_s, kCreated,
                           DictationResult::Source::app);
}

QJsonObject parse(const char *text)
{
    // Taking the value here requires the literal itself to be valid JSON, so a refusal seen in a
    // test comes from fromJson and not from a typo in the row.
    return json::decodeObject(QByteArrayView(text)).value();
}

TEST(DictationResult, WithoutOptionalFieldsEncodesExactlyTheRequiredKeys)
{
    const QJsonObject object = requiredOnly().toJson();
    // QJsonObject returns its keys sorted, so the expected lists are alphabetical and say nothing
    // about the order of the fields.
    EXPECT_EQ(object.keys(), (QStringList{u"createdAt"_s, u"id"_s, u"modeID"_s, u"rawTranscript"_s,
                                          u"source"_s, u"text"_s}));
    // Comparing the text also catches what a list of keys can't show, such as a changed date
    // format or a number written as text.
    EXPECT_EQ(
        json::encode(object),
        R"({"createdAt":"2026-03-04T05:06:07Z","id":"A1","modeID":"clean","rawTranscript":"","source":"app","text":"Hello."})");
    EXPECT_EQ(DictationResult::fromJson(object), requiredOnly());
}

TEST(DictationResult, EveryFieldRoundTripsUnderItsName)
{
    DictationResult result(u"B2"_s, u"cool"_s, u"um hi"_s, u"hi"_s, kCreated,
                           DictationResult::Source::screenshot);
    result.originPlatform = u"mac"_s;
    result.operationKind = u"screenshotReply"_s;
    result.sttEngine = u"cloud"_s;
    result.latencyMs = 120;
    result.recordingDurationMs = 4500;
    result.shape = u"email"_s;
    result.polish = u"light"_s;
    result.intent = u"reply"_s;
    result.casing = u"lowercase"_s;
    result.punctuation = u"minimal"_s;
    // False is a value that was set, not an absent one, so the key has to be written. The zero in
    // transcriptMs below checks the same for numbers.
    result.isExactText = false;
    result.transcriptMs = 0;
    result.rewrite = u"kept"_s;

    const QJsonObject object = result.toJson();
    EXPECT_EQ(object.keys(),
              (QStringList{u"casing"_s, u"createdAt"_s, u"id"_s, u"intent"_s, u"isExactText"_s,
                           u"latencyMs"_s, u"modeID"_s, u"operationKind"_s, u"originPlatform"_s,
                           u"polish"_s, u"punctuation"_s, u"rawTranscript"_s,
                           u"recordingDurationMs"_s, u"rewrite"_s, u"shape"_s, u"source"_s,
                           u"sttEngine"_s, u"text"_s, u"transcriptMs"_s}));
    EXPECT_EQ(object.value("isExactText"_L1), QJsonValue(false));
    // Goes through the encoded bytes and not just the object, so a loss while writing or parsing
    // the text shows up too.
    EXPECT_EQ(DictationResult::fromJson(json::decodeObject(json::encode(object)).value()), result);
}

TEST(DictationResult, NullOptionalFieldsReadAsAbsent)
{
    // The two null keys, one text and one number, must leave the same result as if they weren't
    // there.
    const std::optional<DictationResult> result = DictationResult::fromJson(parse(
        R"({"id":"A1","modeID":"clean","rawTranscript":"","text":"Hello.","createdAt":"2026-03-04T05:06:07Z","source":"app","shape":null,"latencyMs":null})"));
    EXPECT_EQ(result, requiredOnly());
}

struct RefusedCase
{
    const char *name;
    const char *json;
};

// Each row is a complete result with one defect. The first six leave out one required key each;
// the others keep all six and spoil one value. The last three show that a bad optional value isn't
// dropped quietly: a latency of 1.5, a flag given as text or a numeric casing refuses the whole
// result.
const RefusedCase kRefusedCases[] = {
    {"withoutId",
     R"({"modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"app"})"},
    {"withoutModeID",
     R"({"id":"i","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"app"})"},
    {"withoutRawTranscript",
     R"({"id":"i","modeID":"m","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"app"})"},
    {"withoutText",
     R"({"id":"i","modeID":"m","rawTranscript":"","createdAt":"2026-03-04T05:06:07Z","source":"app"})"},
    {"withoutCreatedAt", R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","source":"app"})"},
    {"withoutSource",
     R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z"})"},
    {"sourceInOtherCase",
     R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"App"})"},
    {"sourceUnknown",
     R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"watch"})"},
    {"sourceNotText",
     R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":1})"},
    {"createdAtNotADate",
     R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","createdAt":"yesterday","source":"app"})"},
    {"idNotText",
     R"({"id":7,"modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"app"})"},
    {"latencyWithFraction",
     R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"app","latencyMs":1.5})"},
    {"exactTextNotAFlag",
     R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"app","isExactText":"true"})"},
    {"casingNotText",
     R"({"id":"i","modeID":"m","rawTranscript":"","text":"t","createdAt":"2026-03-04T05:06:07Z","source":"app","casing":0})"},
};

class RefusedResults : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedResults, AreUndecodable)
{
    EXPECT_FALSE(DictationResult::fromJson(parse(GetParam().json)));
}

INSTANTIATE_TEST_SUITE_P(DictationResult, RefusedResults, testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return info.param.name; });

struct CasingCase
{
    const char *name;
    // The stored text, or nullptr to leave the field unset.
    const char16_t *casing;
    const char16_t *modeID;
    Casing expected;
};

// A stored casing wins if it matches a known raw value exactly; otherwise the mode decides, with
// lowercase for "cool" and normal for the rest. So "shout" on "cool" gives lowercase, and
// "Lowercase" on "clean" gives normal because its capital letter makes it unknown. The mode is
// matched just as strictly: "Cool" doesn't count as "cool".
const CasingCase kCasingCases[] = {
    {"absentOnCoolTone", nullptr, u"cool", Casing::lowercase},
    {"absentOnOtherTone", nullptr, u"clean", Casing::normal},
    {"storedWinsOverCoolTone", u"uppercase", u"cool", Casing::uppercase},
    {"storedLowercase", u"lowercase", u"clean", Casing::lowercase},
    {"storedNormalOnCoolTone", u"normal", u"cool", Casing::normal},
    {"unknownTextFallsBackToCoolTone", u"shout", u"cool", Casing::lowercase},
    {"otherLetterCaseFallsBack", u"Lowercase", u"clean", Casing::normal},
    {"coolInOtherCaseIsAnotherTone", nullptr, u"Cool", Casing::normal},
};

class ResolvedCasing : public testing::TestWithParam<CasingCase>
{
};

TEST_P(ResolvedCasing, UsesTheStoredCasingOrTheToneRule)
{
    const CasingCase &row = GetParam();
    DictationResult result(u"i"_s, QString::fromUtf16(row.modeID), QString(), QString(), kCreated,
                           DictationResult::Source::app);
    // The field stays unset for nullptr. Assigning an empty string instead would test a stored but
    // unknown casing, which is another case.
    if (row.casing)
        result.casing = QString::fromUtf16(row.casing);
    EXPECT_EQ(result.resolvedCasing(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(DictationResult, ResolvedCasing, testing::ValuesIn(kCasingCases),
                         [](const auto &info) { return info.param.name; });

// The raw values are what gets written to JSON, and an unknown source refuses the whole result.
// Renaming one would therefore make results that were already stored undecodable.
TEST(DictationResult, SourcesKeepTheirRawValues)
{
    QStringList raws;
    for (const DictationResult::Source source : DictationResult::Source::allCases())
        raws.append(source.toRaw());
    EXPECT_EQ(raws, (QStringList{u"keyboard"_s, u"app"_s, u"clipboard"_s, u"restyle"_s,
                                 u"screenshot"_s, u"saved"_s}));
    for (const QString &raw : raws)
        EXPECT_EQ(DictationResult::Source::fromRaw(raw)->toRaw(), raw);
}

// One row for the three inputs that are asked in turn: the stored punctuation, the stored casing
// and the mode. nullptr leaves a stored field unset.
struct PunctuationCase
{
    const char *name;
    const char16_t *punctuation;
    const char16_t *casing;
    const char16_t *modeID;
    PunctuationStyle expected;
};

// The first input with a known value decides. A known punctuation is taken as it is; otherwise
// lowercase casing gives minimal and any other known casing gives standard; only then does the
// mode decide, with minimal for "cool". For example, "none" is no known punctuation, so its row
// moves on to the casing "lowercase" and gets minimal although the mode is "clean". Normal casing
// on "cool" gives standard, since a known casing keeps the mode from being asked.
const PunctuationCase kPunctuationCases[] = {
    {"bothAbsentOnCoolTone", nullptr, nullptr, u"cool", PunctuationStyle::minimal},
    {"bothAbsentOnOtherTone", nullptr, nullptr, u"clean", PunctuationStyle::standard},
    {"uppercaseCasingOnCoolTone", nullptr, u"uppercase", u"cool", PunctuationStyle::standard},
    {"normalCasingOnCoolTone", nullptr, u"normal", u"cool", PunctuationStyle::standard},
    {"lowercaseCasingOnOtherTone", nullptr, u"lowercase", u"clean", PunctuationStyle::minimal},
    {"storedMinimalWinsOverCasing", u"minimal", u"uppercase", u"clean", PunctuationStyle::minimal},
    {"storedStandardWinsOverCasingAndTone", u"standard", u"lowercase", u"cool",
     PunctuationStyle::standard},
    {"unknownPunctuationFallsToCasing", u"none", u"lowercase", u"clean", PunctuationStyle::minimal},
    {"punctuationInOtherCaseFallsToTone", u"Minimal", nullptr, u"clean",
     PunctuationStyle::standard},
    {"unknownCasingFallsToCoolTone", nullptr, u"shout", u"cool", PunctuationStyle::minimal},
    {"unknownCasingFallsToOtherTone", nullptr, u"Lowercase", u"clean", PunctuationStyle::standard},
};

class ResolvedPunctuation : public testing::TestWithParam<PunctuationCase>
{
};

TEST_P(ResolvedPunctuation, UsesStoredPunctuationThenCasingThenTone)
{
    const PunctuationCase &row = GetParam();
    DictationResult result(u"i"_s, QString::fromUtf16(row.modeID), QString(), QString(), kCreated,
                           DictationResult::Source::app);
    // The two fields are set independently, so a row can leave out either one and reach the next
    // step of the rule.
    if (row.punctuation)
        result.punctuation = QString::fromUtf16(row.punctuation);
    if (row.casing)
        result.casing = QString::fromUtf16(row.casing);
    EXPECT_EQ(result.resolvedPunctuation(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(DictationResult, ResolvedPunctuation, testing::ValuesIn(kPunctuationCases),
                         [](const auto &info) { return info.param.name; });

const QDateTime kIssued = QDateTime::fromString(u"2026-03-04T05:06:30Z"_s, Qt::ISODate);

// All six optional fields are empty, so only the required four are left to be encoded.
DictationCommand bareCommand()
{
    return DictationCommand(u"C1"_s, DictationCommand::Kind::stop, u"clean"_s, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            kIssued);
}

DictationCommand fullCommand()
{
    // The writing snapshot leaves its last argument empty, and the context below leaves out its
    // second, so the round trip also covers absent values inside the nested objects.
    const DictationWritingSnapshot writing(
        DictationProcessingMode::ai, WritingMode::casual(), *OutputShape::builtIn(u"email"),
        PolishLevel::rewrite, Casing::uppercase, PunctuationStyle::minimal,
        SpokenLanguage::english(), TargetLanguage::asSpoken, std::nullopt);
    return DictationCommand(
        u"C2"_s, DictationCommand::Kind::replyScreenshot, u"casual"_s, DictationProcessingMode::ai,
        writing, DictationResult::Source::screenshot,
        DictationContext(u"See you "_s, std::nullopt, DictationContext::Field::message, u"Send"_s),
        u"/tmp/shot one.jpg"_s, ReplyIntent::flirt, kIssued);
}

TEST(DictationCommand, WithoutOptionalFieldsEncodesExactlyTheRequiredKeys)
{
    const QJsonObject object = bareCommand().toJson();
    // The exact text shows that the six empty fields leave no trace, not even as null.
    EXPECT_EQ(json::encode(object),
              R"({"id":"C1","issuedAt":"2026-03-04T05:06:30Z","kind":"stop","modeID":"clean"})");
    EXPECT_EQ(DictationCommand::fromJson(object), bareCommand());
}

TEST(DictationCommand, EveryFieldRoundTripsUnderItsName)
{
    const QJsonObject object = fullCommand().toJson();
    EXPECT_EQ(object.keys(), (QStringList{u"context"_s, u"id"_s, u"imagePath"_s, u"intent"_s,
                                          u"issuedAt"_s, u"kind"_s, u"modeID"_s, u"processing"_s,
                                          u"sourceHint"_s, u"writing"_s}));
    // The enumerated fields are stored as their raw text, so these strings are part of the format.
    EXPECT_EQ(object.value("kind"_L1), QJsonValue(u"replyScreenshot"_s));
    EXPECT_EQ(object.value("processing"_L1), QJsonValue(u"ai"_s));
    EXPECT_EQ(object.value("sourceHint"_L1), QJsonValue(u"screenshot"_s));
    EXPECT_EQ(object.value("intent"_L1), QJsonValue(u"flirt"_s));
    // The nested objects are compared with their own encoding, so a change to their inner keys
    // doesn't have to be repeated here.
    EXPECT_EQ(object.value("context"_L1).toObject(), fullCommand().context->toJson());
    EXPECT_EQ(object.value("writing"_L1).toObject(), fullCommand().writing->toJson());
    EXPECT_EQ(DictationCommand::fromJson(json::decodeObject(json::encode(object)).value()),
              fullCommand());
}

TEST(DictationCommand, KindsKeepTheirRawValues)
{
    QStringList raws;
    for (const DictationCommand::Kind kind : DictationCommand::Kind::allCases())
        raws.append(kind.toRaw());
    // The list is compared in order, so moving a kind in allCases fails here as well as renaming
    // one.
    EXPECT_EQ(raws, (QStringList{u"start"_s, u"stop"_s, u"cancel"_s, u"replyScreenshot"_s}));
    for (const QString &raw : raws)
        EXPECT_EQ(DictationCommand::Kind::fromRaw(raw)->toRaw(), raw);
}

// One key of the full command removed (value nullptr) or replaced by a JSON value.
struct CommandEditCase
{
    const char *name;
    const char *key;
    const char *value;
    // Whether the edited object must still give a command.
    bool decodes;
};

// The rows down to issuedAtNotADate must be refused, the rest accepted. Raw values are matched by
// letter case too, so "AI" is refused where "ai" is valid. An error inside a nested object spreads
// outwards: an unknown field in the context makes the whole command undecodable. Leaving the same
// optional key out, or setting it to null, does no harm.
const CommandEditCase kCommandEditCases[] = {
    {"withoutId", "id", nullptr, false},
    {"withoutKind", "kind", nullptr, false},
    {"withoutModeID", "modeID", nullptr, false},
    {"withoutIssuedAt", "issuedAt", nullptr, false},
    {"kindUnknown", "kind", R"("pause")", false},
    {"kindInOtherCase", "kind", R"("Start")", false},
    {"processingUnknown", "processing", R"("AI")", false},
    {"sourceHintUnknown", "sourceHint", R"("watch")", false},
    {"intentUnknown", "intent", R"("shout")", false},
    {"intentNotText", "intent", "3", false},
    {"contextWithUnknownField", "context", R"({"field":"fax"})", false},
    {"writingUndecodable", "writing", R"({"processing":"ai"})", false},
    {"imagePathNotText", "imagePath", "5", false},
    {"issuedAtNotADate", "issuedAt", R"("soon")", false},
    {"withoutProcessing", "processing", nullptr, true},
    {"withoutWriting", "writing", nullptr, true},
    {"withoutSourceHint", "sourceHint", nullptr, true},
    {"contextNull", "context", "null", true},
    {"intentNull", "intent", "null", true},
};

class EditedCommands : public testing::TestWithParam<CommandEditCase>
{
};

TEST_P(EditedCommands, DecodeOnlyWhileRequiredKeysAndRawValuesHold)
{
    const CommandEditCase &row = GetParam();
    QJsonObject object = fullCommand().toJson();
    const QLatin1StringView key(row.key);
    // The value is JSON text. The string "null" therefore inserts a JSON null, while a nullptr
    // takes the key away; the table uses both.
    if (row.value)
        object.insert(key, json::decode(QByteArrayView(row.value)).value());
    else
        object.remove(key);

    const std::optional<DictationCommand> command = DictationCommand::fromJson(object);
    // Stops here on a mismatch, so the comparison below runs only for rows that are meant to
    // decode.
    ASSERT_EQ(command.has_value(), row.decodes);
    if (command) {
        // An optional key removed or null reads as absent and stays out when encoded again.
        object.remove(key);
        // Compares with the edited object and not with the full command, which shows that the
        // other fields came through the edit unchanged.
        EXPECT_EQ(command->toJson(), object);
    }
}

INSTANTIATE_TEST_SUITE_P(DictationCommand, EditedCommands, testing::ValuesIn(kCommandEditCases),
                         [](const auto &info) { return info.param.name; });

struct ImageCase
{
    const char *name;
    // The JSON value of "imagePath"; nullptr leaves the key out.
    const char *imagePath;
    bool hasImage;
};

// Presence decides, not content: an empty path still counts as an image, while null and a missing
// key don't.
const ImageCase kImageCases[] = {
    {"keyAbsent", nullptr, false},
    {"null", "null", false},
    {"emptyPath", R"("")", true},
    {"path", R"("/tmp/shot.jpg")", true},
};

class CommandImages : public testing::TestWithParam<ImageCase>
{
};

TEST_P(CommandImages, CountAnyPresentPath)
{
    const ImageCase &row = GetParam();
    QJsonObject object = bareCommand().toJson();
    if (row.imagePath)
        object.insert("imagePath"_L1, json::decode(QByteArrayView(row.imagePath)).value());
    const std::optional<DictationCommand> command = DictationCommand::fromJson(object);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->hasImage(), row.hasImage);
    // Encoding has to keep that difference. An empty path is written again and an absent one
    // leaves no key, so the answer of hasImage survives another round trip.
    EXPECT_EQ(command->toJson().contains("imagePath"_L1), row.hasImage);
}

INSTANTIATE_TEST_SUITE_P(DictationCommand, CommandImages, testing::ValuesIn(kImageCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
