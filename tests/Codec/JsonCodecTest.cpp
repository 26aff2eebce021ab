/*
 * Checks the JSON codec from both sides: what decode accepts or refuses, and what encode writes.
 * Tables of cases drive the parameterized suites for bare values, dates, integers and round trips,
 * each row giving a text or value and the expected outcome. The remaining tests cover output
 * format and the object reader, which collects failures while fields are read and reports them
 * through ok().
 */
#include "Codec/JsonCodec.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// One text and whether it is exactly one JSON value of any type, not just an object or array.
struct BareCase
{
    const char *name;
    const char *text;
    bool decodes;
};

// The refused rows matter most to a decoder that wraps the text in brackets to accept bare values:
// "1,2" would become the valid array [1,2], and the empty text the valid [].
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
    // Fatal, so the value is not dereferenced below when decoding failed unexpectedly.
    ASSERT_EQ(value.has_value(), row.decodes);
    if (row.decodes) {
        // Compares values and not bytes, because the text may change on the way: {"b":1,"a":2} is
        // written back with "a" first.
        EXPECT_EQ(json::decode(json::encode(*value)), value);
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, BareValues, testing::ValuesIn(kBareCases),
                         [](const auto &info) { return info.param.name; });

TEST(JsonCodec, EncodesBareStringsAndSortsObjectKeys)
{
    EXPECT_EQ(json::encode(QJsonValue(u"a\"b"_s)), R"("a\"b")");
    EXPECT_EQ(json::encode(QJsonValue(7)), "7");
    // The keys are given out of order on purpose; the expected text has them sorted and without
    // any spaces, so equal objects give equal bytes.
    const QJsonObject object{{"zeta"_L1, 1}, {"alpha"_L1, 2}, {"mid"_L1, 3}};
    EXPECT_EQ(json::encode(object), R"({"alpha":2,"mid":3,"zeta":1})");
}

TEST(JsonCodec, DatesAreWrittenAsInternetDateTimeInUtcWithWholeSeconds)
{
    // The zone is 3600 seconds ahead of UTC, so 05:06:07.890 becomes 04:06:07. The 890
    // milliseconds are cut off; rounding would give second 08.
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7, 890), QTimeZone(3600));
    EXPECT_EQ(json::dateText(date), u"2026-03-04T04:06:07Z"_s);
}

// One date text and the instant it stands for, kept as UTF-16 so that it can be viewed as a
// QStringView without conversion.
struct DateCase
{
    const char *name;
    const char16_t *text;
    // The instant in UTC as "yyyy-MM-ddTHH:mm:ss"; null when the text is refused.
    const char16_t *utc;
};

// Offsets are subtracted to reach UTC: 05:36:07+01:30 is 04:06:07, and 23:06:07-05:00 on the 3rd
// is 04:06:07 on the 4th. The refused rows mostly stray from the accepted form in a single point,
// so a lenient parser shows up by name; 29 February passes in 2028 and fails in 2026, which is no
// leap year.
constexpr DateCase kDateCases[] = {
    {"utc", u"2026-03-04T04:06:07Z", u"2026-03-04T04:06:07"},
    {"positiveOffset", u"2026-03-04T05:36:07+01:30", u"2026-03-04T04:06:07"},
    {"negativeOffsetAcrossMidnight", u"2026-03-03T23:06:07-05:00", u"2026-03-04T04:06:07"},
    {"zeroOffset", u"2026-03-04T04:06:07+00:00", u"2026-03-04T04:06:07"},
    {"leapDay", u"2028-02-29T00:00:00Z", u"2028-02-29T00:00:00"},
    {"dateOnly", u"2026-03-04", nullptr},
    {"fraction", u"2026-03-04T04:06:07.5Z", nullptr},
    {"commaFraction", u"2026-03-04T04:06:07,5Z", nullptr},
    {"noSeconds", u"2026-03-04T04:06Z", nullptr},
    {"noZone", u"2026-03-04T04:06:07", nullptr},
    {"lowerCaseZ", u"2026-03-04T04:06:07z", nullptr},
    {"lowerCaseT", u"2026-03-04t04:06:07Z", nullptr},
    {"spaceForT", u"2026-03-04 04:06:07Z", nullptr},
    {"otherDateSeparator", u"2026/03/04T04:06:07Z", nullptr},
    {"hour24", u"2026-03-04T24:00:00Z", nullptr},
    {"leapSecond", u"2026-03-04T23:59:60Z", nullptr},
    {"noLeapDay", u"2026-02-29T00:00:00Z", nullptr},
    {"month13", u"2026-13-01T00:00:00Z", nullptr},
    {"offsetWithoutColon", u"2026-03-04T04:06:07+0100", nullptr},
    {"offsetMinutes60", u"2026-03-04T04:06:07+01:60", nullptr},
    {"offsetAndZ", u"2026-03-04T04:06:07Z+01:00", nullptr},
    {"signedDigits", u"2026-+3-04T04:06:07Z", nullptr},
    {"words", u"yesterday", nullptr},
    {"empty", u"", nullptr},
};

class DateTexts : public testing::TestWithParam<DateCase>
{
};

TEST_P(DateTexts, AreReadAsOneInstantOrRefused)
{
    const DateCase &row = GetParam();
    const std::optional<QDateTime> date = json::dateFromText(QStringView(row.text));
    if (!row.utc) {
        // The message is only built when the expectation fails, which is when a date exists, so
        // dereferencing it here is fine.
        EXPECT_FALSE(date) << date->toString(Qt::ISODate).toStdString();
        return;
    }
    ASSERT_TRUE(date);
    // Texts with an offset must also come back in UTC, not merely as the same instant in another
    // zone.
    EXPECT_EQ(date->timeSpec(), Qt::UTC);
    EXPECT_EQ(date->toString(u"yyyy-MM-ddTHH:mm:ss"_s), QString::fromUtf16(row.utc));
}

INSTANTIATE_TEST_SUITE_P(Codec, DateTexts, testing::ValuesIn(kDateCases),
                         [](const auto &info) { return info.param.name; });

struct IntegerCase
{
    const char *name;
    const char *json;
    // The exact number expected, or none when the text must be refused at some stage of reading.
    std::optional<qint64> value;
};

// The rows beside the limits tell exact reading from a detour through double: 9223372036854775807
// and 9223372036854775808 both round to the same double, 2^63, yet the first must be read and the
// second refused. A point or exponent is fine as long as the value is whole, so 3.0 is 3 and 1e3
// is 1000, while 2.5 is refused.
const IntegerCase kIntegerCases[] = {
    {"zero", "0", 0},
    {"largest", "9223372036854775807", std::numeric_limits<qint64>::max()},
    {"smallest", "-9223372036854775808", std::numeric_limits<qint64>::min()},
    {"wholeWithPoint", "3.0", 3},
    {"exponent", "1e3", 1000},
    {"fraction", "2.5", std::nullopt},
    {"justAboveTheLargest", "9223372036854775808", std::nullopt},
    {"belowTheOldBound", "9299999999999999999", std::nullopt},
    {"farAbove", "1e30", std::nullopt},
    {"justBelowTheSmallest", "-9223372036854775809", std::nullopt},
    {"farBelow", "-92233720368547758090", std::nullopt},
    {"text", R"("3")", std::nullopt},
};

class Integers : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(Integers, AreExactAndWithin64Bits)
{
    const IntegerCase &row = GetParam();
    // Wraps the number as the only field of an object, for example {"n":3.0}, because integers are
    // read through the object reader.
    const std::optional<QJsonObject> object =
        json::decodeObject(QByteArray(R"({"n":)") + row.json + '}');
    std::optional<qint64> value;
    // A number may be refused by the decoder or by the reader, and both end as no value. What
    // integer() returned counts only when ok() still holds.
    if (object) {
        json::ObjectReader reader(*object);
        const qint64 read = reader.integer("n"_L1);
        if (reader.ok())
            value = read;
    }
    EXPECT_EQ(value, row.value);
}

INSTANTIATE_TEST_SUITE_P(Codec, Integers, testing::ValuesIn(kIntegerCases),
                         [](const auto &info) { return info.param.name; });

struct RoundTripCase
{
    const char *name;
    QJsonValue value;
};

// U+FEFF at the start of UTF-8 is commonly taken for a byte order mark and dropped, so a text that
// really begins with it could come back one character short.
const QString kByteOrderMark(QChar(0xFEFF));

// The doubles lie around -2^63, the smallest 64-bit integer: one equals it, one is the next double
// above it by 1024, and two lie below it. Written as plain digits, -9.3e18 would look like the
// out-of-range integers refused above, yet as a double it must survive.
const RoundTripCase kRoundTripCases[] = {
    {"doubleAtTheSmallestInteger", -9223372036854775808.0},
    {"doubleBetweenTheSmallestIntegerAndTenToThe19", -9.3e18},
    {"doubleWithManyDigitsBelowTheSmallestInteger", -9876543210987654e3},
    {"doubleJustAboveTheSmallestInteger", -9223372036854774784.0},
    {"smallestIntegerItself", QJsonValue(std::numeric_limits<qint64>::min())},
    {"byteOrderMarkStartingAText", kByteOrderMark + u"scratch"_s},
    {"byteOrderMarkAlone", kByteOrderMark},
    {"byteOrderMarkStartingAKey", QJsonObject{{kByteOrderMark + u"key"_s, 1}}},
    {"byteOrderMarkInAnArray", QJsonArray{kByteOrderMark + kByteOrderMark, -9.3e18}},
};

class RoundTrips : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RoundTrips, WhatIsWrittenReadsBackAsItself)
{
    const QJsonValue &value = GetParam().value;
    const QByteArray text = json::encode(value);
    EXPECT_EQ(json::decode(text), value) << text.toStdString();
    // Objects have their own decoding function, so they are sent through that path as well.
    if (value.isObject()) {
        EXPECT_EQ(json::decodeObject(json::encode(value.toObject())), value.toObject());
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, RoundTrips, testing::ValuesIn(kRoundTripCases),
                         [](const auto &info) { return info.param.name; });

TEST(JsonCodec, AMinusSignInsideATextIsNoNumber)
{
    // The digits after the minus signs would be out of range as a number, but they stand inside a
    // string. The escaped quote checks that the string is not taken to end there, which would
    // expose the second run of digits.
    const std::optional<QJsonObject> object =
        json::decodeObject(R"({"t":"-99999999999999999999 \"-99999999999999999999","n":-1})");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->value("n"_L1).toInteger(), -1);
}

TEST(JsonCodec, ReaderTellsMissingNullAndWrongTypeApart)
{
    const QJsonObject object{{"text"_L1, u"x"_s},
                             {"nothing"_L1, QJsonValue::Null},
                             {"count"_L1, 3},
                             {"fraction"_L1, 2.5},
                             {"flag"_L1, true}};

    // One reader serves several reads, and ok() is asked once at the end. Null and missing both
    // read as no value here and are not failures.
    json::ObjectReader optionalReads(object);
    EXPECT_EQ(optionalReads.optionalString("text"_L1), u"x"_s);
    EXPECT_EQ(optionalReads.optionalString("nothing"_L1), std::nullopt);
    EXPECT_EQ(optionalReads.optionalString("missing"_L1), std::nullopt);
    EXPECT_EQ(optionalReads.integer("count"_L1), 3);
    EXPECT_TRUE(optionalReads.boolean("flag"_L1));
    EXPECT_TRUE(optionalReads.ok());

    // Makes a new reader for each read, so that one failure cannot make the next check pass.
    const auto failsOn = [&](auto read) {
        json::ObjectReader reader(object);
        read(reader);
        return !reader.ok();
    };
    EXPECT_TRUE(failsOn([](auto &r) { r.string("missing"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.string("nothing"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.string("count"_L1); }));
    // Optional excuses a field that is absent or null, not one of the wrong type: a boolean is
    // still refused as a string.
    EXPECT_TRUE(failsOn([](auto &r) { r.optionalString("flag"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.integer("fraction"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.boolean("count"_L1); }));
    EXPECT_TRUE(failsOn([](auto &r) { r.uuid("text"_L1); }));
}

enum class Colour
{
    red,
    green
};

// Matches the exact spelling, including case, and returns none for anything else, which is how the
// reader learns that a raw value is unknown.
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

    // Differs from the known value only in its capital letter. Even the optional read fails the
    // record, so an unknown value is not mistaken for a missing one.
    const QJsonObject unknown{{"colour"_L1, u"Green"_s}};
    json::ObjectReader unknownReader(unknown);
    unknownReader.optionalRaw<Colour>("colour"_L1, colourFromRaw);
    EXPECT_FALSE(unknownReader.ok());
}

} // namespace
