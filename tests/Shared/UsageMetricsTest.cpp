#include "Shared/UsageMetrics.h"
#include "Codec/JsonCodec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct WordsCase
{
    const char *name;
    const char16_t *text;
    QStringList words;
};

const WordsCase kWordsCases[] = {
    {"dashesAndDigits", u"Don't stop\u2014it's 9am", {u"don't"_s, u"stop"_s, u"it's"_s, u"9am"_s}},
    {"wrappedInApostrophes", u"'quoted' \u2019curly\u2019", {u"quoted"_s, u"curly"_s}},
    {"apostrophesAlone", u"'' \u2019' x", {u"x"_s}},
    {"bothApostrophesStayDistinct", u"it's it\u2019s", {u"it's"_s, u"it\u2019s"_s}},
    {"punctuationSplits", u"hello,world...again", {u"hello"_s, u"world"_s, u"again"_s}},
    {"otherScripts", u"नमस्ते दुनिया", {u"नमस्ते"_s, u"दुनिया"_s}},
    {"composedLetters", u"Cafe\u0301 ok", {u"cafe\u0301"_s, u"ok"_s}},
    {"numbersOfOtherKinds", u"\u00bd cup", {u"\u00bd"_s, u"cup"_s}},
    {"empty", u"", {}},
};

class Words : public testing::TestWithParam<WordsCase>
{
};

TEST_P(Words, AreRunsOfLettersNumbersAndApostrophes)
{
    EXPECT_EQ(UsageMetrics::words(QStringView(GetParam().text)), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(UsageMetrics, Words, testing::ValuesIn(kWordsCases),
                         [](const auto &info) { return info.param.name; });

struct BilledCase
{
    const char *name;
    const char *event;
    std::optional<double> seconds;
};

const BilledCase kBilledCases[] = {
    {"wholeSeconds", R"({"usage":{"type":"duration","seconds":2}})", 2.0},
    {"fractionalSeconds", R"({"usage":{"type":"duration","seconds":1.25}})", 1.25},
    {"zero", R"({"usage":{"type":"duration","seconds":0}})", 0.0},
    {"negative", R"({"usage":{"type":"duration","seconds":-1}})", std::nullopt},
    {"missingSeconds", R"({"usage":{"type":"duration"}})", std::nullopt},
    {"secondsAsText", R"({"usage":{"type":"duration","seconds":"2"}})", std::nullopt},
    {"tokenUsage", R"({"usage":{"type":"tokens","seconds":2}})", std::nullopt},
    {"missingType", R"({"usage":{"seconds":2}})", std::nullopt},
    {"usageNotAnObject", R"({"usage":[2]})", std::nullopt},
    {"noUsage", R"({"type":"conversation.item.input_audio_transcription.completed"})",
     std::nullopt},
};

class BilledSeconds : public testing::TestWithParam<BilledCase>
{
};

TEST_P(BilledSeconds, ComeOnlyFromDurationUsage)
{
    const QJsonObject event = json::decodeObject(GetParam().event).value();
    EXPECT_EQ(RealtimeTranscriptionUsage::seconds(event), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(RealtimeTranscriptionUsage, BilledSeconds, testing::ValuesIn(kBilledCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
