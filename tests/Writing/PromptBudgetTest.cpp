/*
 * Checks the arithmetic that keeps an assembled prompt within 8000 UTF-16 units when the user
 * describes a tone or a format. PromptBudget takes the largest prompt that can surround a
 * description as a fixed size; what is left, less the blank line that joins the part, is the limit
 * quoted in the refusal. The tests tie those fixed sizes to prompts that PromptBuilder assembles,
 * then try descriptions at and just past each limit. A change in the length of a text in those
 * prompts moves sizes, limits and messages together.
 */
#include "Writing/PromptBudget.h"
#include "Writing/PromptBuilder.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/Prompts.h"
#include "WritingChoices/WritingMode.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// 8000 - 5331 leaves 2669, and the blank line that joins the tone part takes 2 more, hence 2667.
QString toneMessage()
{
    return u"this description is too long to use. shorten it to 2667 characters or fewer so the "
           u"assembled instructions stay within 8000."_s;
}

// 8000 - 4070 - 2 = 3928. This covers the whole format part with its header and note, not the
// description alone.
QString formatMessage()
{
    return u"this description is too long to use. shorten it to 3928 characters or fewer so the "
           u"assembled instructions stay within 8000."_s;
}

WritingMode toneDescribedAs(const QString &description)
{
    WritingMode tone = WritingMode::makeCustom();
    tone.name = u"mine"_s;
    tone.customInstructions = description;
    return tone;
}

OutputShape formatDescribedAs(const QString &name, const QString &description, bool markdown)
{
    return OutputShape(u"shape-0a1b2c3d"_s, name, std::nullopt, {}, description, markdown);
}

TEST(PromptBudget, FixedSizesComeFromTheLargestPrompts)
{
    EXPECT_EQ(PromptBudget::toneFixedSize(), 5331);
    EXPECT_EQ(PromptBudget::formatFixedSize(), 4070);
    EXPECT_EQ(PromptBudget::toneDescriptionLimit(), 2667);
}

TEST(PromptBudget, FixedSizesArePromptsThatExist)
{
    // A tone without instructions adds no part, so the size measured is that of everything around
    // a tone.
    const WritingMode placeholder(u"budget"_s, u"budget"_s, {}, {}, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(PromptBuilder::dictation(placeholder, SpokenLanguage::hindi(),
                                       TargetLanguage::hinglish, *OutputShape::builtIn(u"note"),
                                       PolishLevel::rewrite, Casing::lowercase,
                                       PunctuationStyle::minimal)
                  .size(),
              PromptBudget::toneFixedSize());
    // The default shape adds no part, so this is what surrounds a format. Proper polish stands
    // here because its 258 units beat the 255 of rewrite for a plain shape.
    EXPECT_EQ(PromptBuilder::dictation(WritingMode::formal(), SpokenLanguage::english(),
                                       TargetLanguage::hinglish, OutputShape::defaultShape(),
                                       PolishLevel::proper, Casing::lowercase,
                                       PunctuationStyle::minimal)
                  .size(),
              PromptBudget::formatFixedSize());
}

TEST(PromptBudget, LargestPromptOfOneToneAndFormat)
{
    // With no shape to combine there is no prompt to measure, so the size is 0.
    EXPECT_EQ(PromptBudget::largestPrompt(WritingMode::clean(), {}), 0);
    // Clean tone, "message": the base and tone, then the longest choice of each part: proper
    // polish (258), lowercase casing (279) with minimal punctuation (218 + 166) and Hinglish
    // (689), each joined by a blank line.
    const qsizetype expected = 2035 + 2 + 116 + 2 + 258 + 2 + 279 + 2 + 218 + 166 + 2 + 689;
    // The sum is 3771. Lowercase without a style has a longer casing text of 409 units, but then
    // there is no punctuation part, and 279 + 2 + 384 = 665 is more.
    EXPECT_EQ(PromptBudget::largestPrompt(WritingMode::clean(), {OutputShape::defaultShape()}),
              expected);
}

struct ToneBudgetCase
{
    const char *name;
    QString description;
    std::optional<QString> message;
};

// The text is trimmed before it is measured: 10002 units of blanks count as none, and 2667 letters
// pass with blanks around them. Length is in UTF-16 units, so 2666 letters and one emoji make 2668
// and are refused.
const ToneBudgetCase kToneBudgetCases[] = {
    {"absentOrEmpty", QString(), std::nullopt},
    {"onlySpacesAndLineBreaks", QString(5000, u' ') + u"\n\n"_s + QString(5000, u' '),
     std::nullopt},
    {"exactlyAtTheLimit", QString(2667, u'a'), std::nullopt},
    {"oneUnitOver", QString(2668, u'a'), toneMessage()},
    {"surroundingSpacesDoNotCount", u"  \n"_s + QString(2667, u'a') + u"\n  "_s, std::nullopt},
    {"surrogatePairCountsTwice", QString(2666, u'a') + u"\U0001F525"_s, toneMessage()},
};

class ToneBudget : public testing::TestWithParam<ToneBudgetCase>
{
};

TEST_P(ToneBudget, RefusesDescriptionsThatCannotFit)
{
    EXPECT_EQ(PromptBudget::toneDescriptionProblem(toneDescribedAs(GetParam().description)),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(PromptBudget, ToneBudget, testing::ValuesIn(kToneBudgetCases),
                         [](const auto &info) { return info.param.name; });

TEST(PromptBudget, ToneWithoutDescriptionNeverFails)
{
    WritingMode tone = WritingMode::formal();
    // 9000 units would break the budget by themselves, yet only custom text is measured, so a tone
    // without any passes.
    tone.instructions = QString(9000, u'a');
    EXPECT_FALSE(PromptBudget::toneDescriptionProblem(tone));
}

// "Shape: " + name + ".\n" is 10 units for a one-letter name; the markdown note adds "\n- "
// and 83 more.
struct FormatBudgetCase
{
    const char *name;
    OutputShape shape;
    std::optional<QString> message;
};

// The limit applies to the part as it is sent. With 10 units of header, 3918 letters give 3928 and
// pass, and 3919 give 3929 and fail. The markdown note adds 86, so 3918 letters fail with it and
// 3832 just fit. Without a name there is no header, and all 3928 units are free for the
// description.
const FormatBudgetCase kFormatBudgetCases[] = {
    {"newCustomFormat", formatDescribedAs(u"x"_s, QString(), false), std::nullopt},
    {"plainAtTheLimit", formatDescribedAs(u"x"_s, QString(3928 - 10, u'a'), false), std::nullopt},
    {"plainOneUnitOver", formatDescribedAs(u"x"_s, QString(3928 - 9, u'a'), false),
     formatMessage()},
    {"markdownNoteCounts", formatDescribedAs(u"x"_s, QString(3928 - 10, u'a'), true),
     formatMessage()},
    {"markdownAtTheLimit", formatDescribedAs(u"x"_s, QString(3928 - 10 - 86, u'a'), true),
     std::nullopt},
    {"namelessHasNoHeader", formatDescribedAs(QString(), QString(3928, u'a'), false), std::nullopt},
    {"builtInList", *OutputShape::builtIn(u"note"), std::nullopt},
};

class FormatBudget : public testing::TestWithParam<FormatBudgetCase>
{
};

TEST_P(FormatBudget, CountsTheWholeFormatPart)
{
    EXPECT_EQ(PromptBudget::formatDescriptionProblem(GetParam().shape), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(PromptBudget, FormatBudget, testing::ValuesIn(kFormatBudgetCases),
                         [](const auto &info) { return info.param.name; });

TEST(PromptBudget, MessageNamesTheOfferedLimitAndTheBudget)
{
    // Exactly 8000 still fits; the message starts at 8001. The second argument is only quoted in
    // the text.
    EXPECT_FALSE(PromptBudget::tooLongMessage(8000, 12));
    EXPECT_EQ(PromptBudget::tooLongMessage(8001, 12345),
              u"this description is too long to use. shorten it to 12345 characters or fewer so "
              u"the assembled instructions stay within 8000."_s);
}

} // namespace
