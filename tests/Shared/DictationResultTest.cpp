#include "Shared/DictationResult.h"
#include "Codec/JsonCodec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

const QDateTime kCreated = QDateTime::fromString(u"2026-03-04T05:06:07Z"_s, Qt::ISODate);

DictationResult requiredOnly()
{
    return DictationResult(u"A1"_s, u"clean"_s, QString(), u"Hello."_s, kCreated,
                           DictationResult::Source::app);
}

QJsonObject parse(const char *text)
{
    return json::decodeObject(QByteArrayView(text)).value();
}

TEST(DictationResult, WithoutOptionalFieldsEncodesExactlyTheRequiredKeys)
{
    const QJsonObject object = requiredOnly().toJson();
    EXPECT_EQ(object.keys(), (QStringList{u"createdAt"_s, u"id"_s, u"modeID"_s, u"rawTranscript"_s,
                                          u"source"_s, u"text"_s}));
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
    EXPECT_EQ(DictationResult::fromJson(json::decodeObject(json::encode(object)).value()), result);
}

TEST(DictationResult, NullOptionalFieldsReadAsAbsent)
{
    const std::optional<DictationResult> result = DictationResult::fromJson(parse(
        R"({"id":"A1","modeID":"clean","rawTranscript":"","text":"Hello.","createdAt":"2026-03-04T05:06:07Z","source":"app","shape":null,"latencyMs":null})"));
    EXPECT_EQ(result, requiredOnly());
}

struct RefusedCase
{
    const char *name;
    const char *json;
};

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
    const char16_t *casing;
    const char16_t *modeID;
    Casing expected;
};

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
    if (row.casing)
        result.casing = QString::fromUtf16(row.casing);
    EXPECT_EQ(result.resolvedCasing(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(DictationResult, ResolvedCasing, testing::ValuesIn(kCasingCases),
                         [](const auto &info) { return info.param.name; });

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

} // namespace
