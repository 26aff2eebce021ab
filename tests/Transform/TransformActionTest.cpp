/*
 * Exercises TransformAction from three sides: parsing and printing its raw text, listing the
 * actions with their display wording, and building the instruction from an optional language and
 * typed text. The rows of each table run as separate tests, so one failing row does not hide the
 * rest. The row types sit in an unnamed namespace, which lets another test source in the same
 * program use the same names for its own types.
 */
#include "Transform/TransformAction.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Pairs a text with the action it should parse to, or with nothing.
struct RawRow
{
    // Printed in the test's name: the row called padded runs as
    // Texts/TransformActionFromRaw.ExactTextOnly/padded. GoogleTest wants these suffixes unique
    // and free of spaces and punctuation.
    const char *name;
    QString raw;
    // nullopt marks a text that fromRaw has to refuse.
    std::optional<TransformAction> action;
};

class TransformActionFromRaw : public testing::TestWithParam<RawRow>
{
};

TEST_P(TransformActionFromRaw, ExactTextOnly)
{
    const RawRow &row = GetParam();
    const std::optional<TransformAction> action = TransformAction::fromRaw(row.raw);
    // This check is fatal, so a wrongly accepted text ends the test here and the empty row.action
    // is not dereferenced below.
    ASSERT_EQ(action.has_value(), row.action.has_value());
    if (action) {
        EXPECT_EQ(*action, *row.action);
        EXPECT_EQ(action->toRaw(), row.raw);
        EXPECT_EQ(action->id(), row.raw);
    }
}

// The accepted rows include a camel-case text, so "writingchoices" fails on its lower-case c
// alone. "polish " fails on its last character, which shows that callers holding padded text must
// trim it before parsing.
INSTANTIATE_TEST_SUITE_P(
    Texts, TransformActionFromRaw,
    testing::Values(RawRow{"writingChoices", u"writingChoices"_s, TransformAction::writingChoices},
                    RawRow{"custom", u"custom"_s, TransformAction::custom},
                    RawRow{"bullets", u"bullets"_s, TransformAction::bullets},
                    RawRow{"capitalised", u"Polish"_s, std::nullopt},
                    RawRow{"lowerCaseChoices", u"writingchoices"_s, std::nullopt},
                    RawRow{"padded", u"polish "_s, std::nullopt},
                    RawRow{"empty", QString(), std::nullopt}),
    [](const testing::TestParamInfo<RawRow> &info) { return std::string(info.param.name); });

// Collects the texts in one pass and compares whole lists, so a missing, extra or moved action
// fails just as a changed raw text or title does.
TEST(TransformAction, ListsTheEightActionsInOrderWithTheirTexts)
{
    const QList<TransformAction> actions = TransformAction::allCases();
    QStringList raws, titles, details;
    for (const TransformAction action : actions) {
        raws << action.toRaw();
        titles << action.title();
        details << action.detail();
    }
    EXPECT_EQ(raws, (QStringList{u"polish"_s, u"shorten"_s, u"bullets"_s, u"formal"_s, u"casual"_s,
                                 u"translate"_s, u"writingChoices"_s, u"custom"_s}));
    EXPECT_EQ(titles, (QStringList{u"polish"_s, u"shorten"_s, u"make bullets"_s, u"more formal"_s,
                                   u"more casual"_s, u"translate"_s, u"turn into\u2026"_s,
                                   u"something else"_s}));
    // Details are checked by position at polish, writingChoices and custom, so these lines depend
    // on the order established above.
    EXPECT_EQ(details.first(), u"fix grammar, drop the filler"_s);
    EXPECT_EQ(details.at(6), u"a format with its saved preferences"_s);
    EXPECT_EQ(details.last(), u"say what to change"_s);
    // Relies on the action's hash and equality together: eight go in, and eight must remain.
    EXPECT_EQ(QSet<TransformAction>(actions.begin(), actions.end()).size(), 8);
}

TEST(TransformAction, PreservationRuleIsTheCoresSentenceOnEveryRead)
{
    EXPECT_EQ(TransformAction::preservationRule(),
              u"Preserve the source's tone, language, layout, capitalization and punctuation "
              "unless the selected transform explicitly changes them."_s);
    // Taking an address needs an lvalue, so the function has to return a reference, and both calls
    // must refer to the same object.
    EXPECT_EQ(&TransformAction::preservationRule(), &TransformAction::preservationRule());
}

// Holds the arguments of one instruction call next to the sentence it should return.
struct InstructionRow
{
    const char *name;
    TransformAction action;
    std::optional<TargetLanguage> language;
    // Supplies the whole result for custom; the writingChoices and shorten rows fill it to show
    // that it has no effect there.
    QString customText;
    QString instruction;
};

class TransformActionInstruction : public testing::TestWithParam<InstructionRow>
{
};

// Each row makes a single call on a const action, so the result depends on the row's values and
// not on an earlier row.
TEST_P(TransformActionInstruction, IsTheActionsSentence)
{
    const InstructionRow &row = GetParam();
    EXPECT_EQ(row.action.instruction(row.language, row.customText), row.instruction);
}

// Kept in one place because the rows with hindi plus typed text and with no arguments must give
// the identical sentence.
const QString kWritingChoices = u"Apply the chosen format and its saved tone, capitalization, "
                                "punctuation and output language."_s;

// Three different inputs lead translate to an empty instruction: asSpoken, asTranscribed and no
// language. A caller therefore has to expect an empty text from translate as well as from custom,
// where whitespace such as " \n" trims away to nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformActionInstruction,
    testing::Values(
        InstructionRow{"writingChoicesIgnoresLanguageAndText", TransformAction::writingChoices,
                       TargetLanguage::hindi, u"make it rhyme"_s, kWritingChoices},
        InstructionRow{"writingChoicesWithoutLanguage", TransformAction::writingChoices,
                       std::nullopt, QString(), kWritingChoices},
        InstructionRow{"customIsTrimmed", TransformAction::custom, std::nullopt,
                       u"  make it rhyme \n"_s, u"make it rhyme"_s},
        InstructionRow{"customEmpty", TransformAction::custom, std::nullopt, u" \n"_s, QString()},
        InstructionRow{"translateIntoHinglish", TransformAction::translate,
                       TargetLanguage::hinglish, QString(),
                       u"Translate the source into Hinglish."_s},
        InstructionRow{"translateAsSpoken", TransformAction::translate, TargetLanguage::asSpoken,
                       QString(), QString()},
        InstructionRow{"translateAsTranscribed", TransformAction::translate,
                       TargetLanguage::asTranscribed, QString(), QString()},
        InstructionRow{"translateWithoutLanguage", TransformAction::translate, std::nullopt,
                       QString(), QString()},
        InstructionRow{"shortenIgnoresTypedText", TransformAction::shorten, TargetLanguage::english,
                       u"ignored"_s, u"Make this concise without losing essential information."_s}),
    [](const testing::TestParamInfo<InstructionRow> &info) {
        return std::string(info.param.name);
    });

} // namespace
