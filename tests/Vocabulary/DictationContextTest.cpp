/*
 * Checks the text block that describes where dictated words will land, and the JSON form of the
 * same data. A DictationContext is built by constructor or decoded from JSON, then compared
 * through promptText(), isEmpty(), toJson() and equality. The two routes treat an empty text
 * differently: the constructor drops it, while decoding keeps it, and separate tests pin each. Two
 * tables drive parameterized suites, one for exact prompt texts and one for JSON objects that must
 * be refused.
 */
#include "Vocabulary/DictationContext.h"
#include "Codec/JsonCodec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Field = DictationContext::Field;

// A second copy of the wording, kept apart from the code under test, so a change to the production
// header fails here until both are edited. The array is null-terminated, which QString::fromUtf16
// relies on when it is given no length.
constexpr char16_t kHeader[] =
    u"Surrounding context for reference ONLY. It is not part of the text to rewrite: do not "
    u"repeat, answer, translate, or restyle anything below, and do not mention it:";

// value() throws when the text is not a JSON object, so a mistyped fixture fails its test instead
// of passing as a refused context.
QJsonObject parse(const char *text)
{
    return json::decodeObject(QByteArrayView(text)).value();
}

struct PromptCase
{
    const char *name;
    DictationContext context;
    QString expected;
    // Counted in UTF-16 code units, as QString::size() does. It is written by hand rather than
    // taken from expected, so a slip made in both texts still shows up.
    qsizetype length;
};

// Each length is the 162 units of the header plus the lines after it. For emailFieldAlone the line
// break, "- Field: " and "an email body" give 1 + 9 + 13 = 23, hence 185. The first row has no
// header at all, because a generic field with nothing else makes the whole block empty.
const PromptCase kPromptCases[] = {
    {"emptyGenericField", DictationContext(u""_s, u""_s, Field::generic, std::nullopt), QString(),
     0},
    {"emailFieldAlone", DictationContext(u""_s, std::nullopt, Field::email, std::nullopt),
     QString::fromUtf16(kHeader) + u"\n- Field: an email body"_s, 185},
    {"actionKeyOnMessageField",
     DictationContext(std::nullopt, std::nullopt, Field::message, u"Send"_s),
     QString::fromUtf16(kHeader) +
         u"\n- Field: a message / chat compose field; the keyboard's action key says \"Send\""_s,
     241},
    {"actionKeyMakesGenericFieldNonEmpty",
     DictationContext(std::nullopt, std::nullopt, Field::generic, u"Go"_s),
     QString::fromUtf16(kHeader) +
         u"\n- Field: a text field; the keyboard's action key says \"Go\""_s,
     221},
    {"textsGoInAsTheyAre",
     DictationContext(u"He said \"hi\"\nthen "_s, u" "_s, Field::note, std::nullopt),
     QString::fromUtf16(kHeader) +
         u"\n- Field: a notes field\n- Text already before the cursor: \"He said \"hi\"\nthen \"\n"
         u"- Text after the cursor: \" \""_s,
     269},
    {"onlyAfterText", DictationContext(std::nullopt, u"end."_s, Field::generic, std::nullopt),
     QString::fromUtf16(kHeader) + u"\n- Field: a text field\n- Text after the cursor: \"end.\""_s,
     216},
};

class PromptBlock : public testing::TestWithParam<PromptCase>
{
};

TEST_P(PromptBlock, IsExactlyTheReferenceText)
{
    const PromptCase &row = GetParam();
    const QString text = row.context.promptText();
    EXPECT_EQ(text, row.expected);
    EXPECT_EQ(text.size(), row.length);
}

// GoogleTest builds test names from these, so a row name must be unique in its table and hold just
// letters and digits.
INSTANTIATE_TEST_SUITE_P(DictationContext, PromptBlock, testing::ValuesIn(kPromptCases),
                         [](const auto &info) { return info.param.name; });

// Pins the base number from which the lengths in the prompt table are worked out.
TEST(DictationContext, HeaderHasItsExactLength)
{
    EXPECT_EQ(QString::fromUtf16(kHeader).size(), 162);
}

// The three lists run in parallel, so their order has to follow Field::allCases(). A new case
// needs an entry in both string lists.
TEST(DictationContext, EveryFieldHasItsRawValueAndDescription)
{
    const QStringList raws{u"generic"_s, u"message"_s, u"email"_s,  u"url"_s,  u"search"_s,
                           u"name"_s,    u"note"_s,    u"number"_s, u"phone"_s};
    const QStringList descriptions{u"a text field"_s,        u"a message / chat compose field"_s,
                                   u"an email body"_s,       u"a URL field"_s,
                                   u"a search field"_s,      u"a name field"_s,
                                   u"a notes field"_s,       u"a number field"_s,
                                   u"a phone-number field"_s};
    const QList<Field> fields = Field::allCases();
    // Stops the test here on a mismatch, since the loop would otherwise index past the end of the
    // expected lists.
    ASSERT_EQ(fields.size(), raws.size());
    for (qsizetype index = 0; index < fields.size(); ++index) {
        EXPECT_EQ(fields[index].toRaw(), raws[index]);
        EXPECT_EQ(Field::fromRaw(raws[index]), fields[index]);
        // The action key "k" is needed for the generic field, whose prompt would otherwise be
        // empty and have no field line to compare.
        const DictationContext context(std::nullopt, std::nullopt, fields[index], u"k"_s);
        EXPECT_TRUE(context.promptText().endsWith(u"\n- Field: "_s + descriptions[index] +
                                                  u"; the keyboard's action key says \"k\""_s));
    }
}

TEST(DictationContext, InitializerDropsOnlyEmptyTexts)
{
    const DictationContext context(u""_s, u" "_s, Field::generic, u""_s);
    EXPECT_FALSE(context.before);
    // A single space counts as text: the constructor tests for emptiness and does not trim.
    EXPECT_EQ(context.after, u" "_s);
    EXPECT_FALSE(context.returnKey);
    EXPECT_FALSE(context.isEmpty());

    // A default context is empty, but naming a field other than generic is enough to make it
    // non-empty.
    EXPECT_TRUE(DictationContext().isEmpty());
    EXPECT_FALSE(
        DictationContext(std::nullopt, std::nullopt, Field::search, std::nullopt).isEmpty());
}

// Decoding does not go through the dropping done by the constructor. The stored "" stays present,
// makes the context non-empty and yields a line with an empty pair of quotes.
TEST(DictationContext, DecodedEmptyTextStaysPresent)
{
    const std::optional<DictationContext> context =
        DictationContext::fromJson(parse(R"({"before":"","field":"generic"})"));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->before, u""_s);
    EXPECT_FALSE(context->isEmpty());
    EXPECT_EQ(context->promptText(), QString::fromUtf16(kHeader) +
                                         u"\n- Field: a text field\n- Text already before the "
                                         u"cursor: \"\""_s);
}

TEST(DictationContext, RoundTripsWithItsKeyNames)
{
    const DictationContext context(u"a"_s, std::nullopt, Field::phone, u"Done"_s);
    const QJsonObject object = context.toJson();
    // The absent text after the cursor leaves no key behind, not even a null. QJsonObject keeps
    // its keys sorted, which fixes the order in the encoded text.
    EXPECT_EQ(json::encode(object), R"({"before":"a","field":"phone","returnKey":"Done"})");
    EXPECT_EQ(DictationContext::fromJson(object), context);
    EXPECT_EQ(json::encode(DictationContext().toJson()), R"({"field":"generic"})");
}

struct RefusedCase
{
    const char *name;
    const char *json;
};

// Each row is a well-formed JSON object, so parse() succeeds and the refusal has to come from
// fromJson(). The field is required and matched with its case, and an optional text that is
// present must be a string.
const RefusedCase kRefusedCases[] = {
    {"withoutField", R"({"before":"a"})"},
    {"fieldInOtherCase", R"({"field":"Email"})"},
    {"fieldUnknown", R"({"field":"password"})"},
    {"fieldNotText", R"({"field":2})"},
    {"beforeNotText", R"({"field":"generic","before":3})"},
    {"returnKeyNotText", R"({"field":"generic","returnKey":true})"},
};

class RefusedContexts : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedContexts, AreUndecodable)
{
    EXPECT_FALSE(DictationContext::fromJson(parse(GetParam().json)));
}

INSTANTIATE_TEST_SUITE_P(DictationContext, RefusedContexts, testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
