#include "Codec/JsonCodec.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct BareCase
{
    const char *name;
    const char *text;
    bool decodes;
};

constexpr BareCase kBareCases[] = {
    {"string", R"("scratch \"pad\"")", true},
    {"integer", "42", true},
    {"negativeFraction", "-1.5", true},
    {"null", "null", true},
    {"object", R"({"b":1,"a":2})", true},
    {"array", "[1,2]", true},
    {"twoValues", "1 2", false},
    {"commaSeparated", "1,2", false},
    {"empty", "", false},
    {"unterminated", R"("open)", false},
};

class BareValues : public testing::TestWithParam<BareCase>
{
};

TEST_P(BareValues, DecodeAnyJsonValueAndEncodeItBack)
{
    const BareCase &row = GetParam();
    const std::optional<QJsonValue> value = json::decode(row.text);
    ASSERT_EQ(value.has_value(), row.decodes);
    if (row.decodes) {
        EXPECT_EQ(json::decode(json::encode(*value)), value);
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, BareValues, testing::ValuesIn(kBareCases),
                         [](const auto &info) { return info.param.name; });

TEST(JsonCodec, EncodesBareStringsAndSortsObjectKeys)
{
    EXPECT_EQ(json::encode(QJsonValue(u"a\"b"_s)), R"("a\"b")");
    EXPECT_EQ(json::encode(QJsonValue(7)), "7");
    const QJsonObject object{{"zeta"_L1, 1}, {"alpha"_L1, 2}, {"mid"_L1, 3}};
    EXPECT_EQ(json::encode(object), R"({"alpha":2,"mid":3,"zeta":1})");
}

TEST(JsonCodec, DatesAreInternetDateTimeInUtcWithWholeSeconds)
{
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7, 890), QTimeZone(3600));
    EXPECT_EQ(json::dateText(date), u"2026-03-04T04:06:07Z"_s);
    EXPECT_EQ(json::dateFromText(u"2026-03-04T04:06:07Z"), QDateTime(QDate(2026, 3, 4),
                                                                      QTime(4, 6, 7),
                                                                      QTimeZone::utc()));
    EXPECT_FALSE(json::dateFromText(u"2026-03-04"));
    EXPECT_FALSE(json::dateFromText(u"2026-03-04T04:06:07.5Z"));
    EXPECT_FALSE(json::dateFromText(u"yesterday"));
}

TEST(JsonCodec, ReaderTellsMissingNullAndWrongTypeApart)
{
    const QJsonObject object{{"text"_L1, u"x"_s},
                             {"nothing"_L1, QJsonValue::Null},
                             {"count"_L1, 3},
                             {"fraction"_L1, 2.5},
                             {"flag"_L1, true}};

    json::ObjectReader optionalReads(object);
    EXPECT_EQ(optionalReads.optionalString("text"_L1), u"x"_s);
    EXPECT_EQ(optionalReads.optionalString("nothing"_L1), std::nullopt);
    EXPECT_EQ(optionalReads.optionalString("missing"_L1), std::nullopt);
    EXPECT_EQ(optionalReads.integer("count"_L1), 3);
    EXPECT_TRUE(optionalReads.boolean("flag"_L1));
    EXPECT_TRUE(optionalReads.ok());

    const auto failsOn = [&](auto read) {
        json::ObjectReader reader(object);
        read(reader);
        return !reader.ok();
    };
    EXPECT_TRUE(failsOn([](auto &r) { r.string("missing"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.string("nothing"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.string("count"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.optionalString("flag"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.integer("fraction"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.boolean("count"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.uuid("text"_L1); }));
}

enum class Colour { red, green };

std::optional<Colour> colourFromRaw(QStringView raw)
{
    if (raw == u"red")
        return Colour::red;
    if (raw == u"green")
        return Colour::green;
    return std::nullopt;
}

TEST(JsonCodec, UnknownRawValueFailsTheRecord)
{
    const QJsonObject known{{"colour"_L1, u"green"_s}};
    json::ObjectReader knownReader(known);
    EXPECT_EQ(knownReader.raw<Colour>("colour"_L1, colourFromRaw), Colour::green);
    EXPECT_TRUE(knownReader.ok());

    const QJsonObject unknown{{"colour"_L1, u"Green"_s}};
    json::ObjectReader unknownReader(unknown);
    unknownReader.optionalRaw<Colour>("colour"_L1, colourFromRaw);
    EXPECT_FALSE(unknownReader.ok());
}

} // namespace
