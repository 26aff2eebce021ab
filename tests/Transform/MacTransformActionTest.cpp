/*
 * Pins how MacTransformAction converts to and from raw text, which wording it shows and which
 * instruction sentences it builds. Two tables each feed their rows to a single test body, one for
 * fromRaw and one for instruction. Plain tests cover the complete list and the shared preservation
 * rule. The expected texts are spelled out here, so a changed raw text, title or order in the
 * actions fails a test.
 */
#include "Transform/MacTransformAction.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// One input for fromRaw with the outcome it should have.
struct RawRow
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char *name;
    QString raw;
    // Empty when the text must be rejected.
    std::optional<MacTransformAction> action;
};

class MacTransformActionFromRaw : public testing::TestWithParam<RawRow>
{
};

// Sends each text through fromRaw and, when an action comes back, through toRaw and id again: an
// accepted text must survive the round trip unchanged.
TEST_P(MacTransformActionFromRaw, ExactTextOnly)
{
    const RawRow &row = GetParam();
    const std::optional<MacTransformAction> action = MacTransformAction::fromRaw(row.raw);
    // Ends the test on a mismatch, since both optionals are dereferenced below once action is set.
    ASSERT_EQ(action.has_value(), row.action.has_value());
    if (action) {
        EXPECT_EQ(*action, *row.action);
        EXPECT_EQ(action->toRaw(), row.raw);
        EXPECT_EQ(action->id(), row.raw);
    }
}

// Apart from the empty one, each rejected text misses a valid one by a single trait: an added
// capital, a lost capital or a trailing space. Matching therefore neither folds case nor trims:
// "polish" is a valid raw text, while "Polish" and "polish " give nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, MacTransformActionFromRaw,
    testing::Values(RawRow{"writingChoices", u"writingChoices"_s,
                           MacTransformAction::writingChoices},
                    RawRow{"custom", u"custom"_s, MacTransformAction::custom},
                    RawRow{"bullets", u"bullets"_s, MacTransformAction::bullets},
                    RawRow{"capitalised", u"Polish"_s, std::nullopt},
                    RawRow{"lowerCaseChoices", u"writingchoices"_s, std::nullopt},
                    RawRow{"padded", u"polish "_s, std::nullopt},
                    RawRow{"empty", QString(), std::nullopt}),
    [](const testing::TestParamInfo<RawRow> &info) { return std::string(info.param.name); });

TEST(MacTransformAction, ListsTheEightActionsInOrderWithTheirTexts)
{
    const QList<MacTransformAction> actions = MacTransformAction::allCases();
    // The same index in all three lists belongs to the same action.
    QStringList raws, titles, details;
    for (const MacTransformAction action : actions) {
        raws << action.toRaw();
        titles << action.title();
        details << action.detail();
    }
    EXPECT_EQ(raws, (QStringList{u"polish"_s, u"shorten"_s, u"bullets"_s, u"formal"_s, u"casual"_s,
                                 u"translate"_s, u"writingChoices"_s, u"custom"_s}));
    EXPECT_EQ(titles, (QStringList{u"polish"_s, u"shorten"_s, u"make bullets"_s, u"more formal"_s,
                                   u"more casual"_s, u"translate"_s, u"turn into\u2026"_s,
                                   u"something else"_s}));
    EXPECT_EQ(details.first(), u"fix grammar, drop the filler"_s);
    // Index 6 is writingChoices, the seventh raw text above.
    EXPECT_EQ(details.at(6), u"a format with its saved preferences"_s);
    EXPECT_EQ(details.last(), u"say what to change"_s);
    // A set drops duplicates, so a size of eight shows that no two actions compare equal.
    EXPECT_EQ(QSet<MacTransformAction>(actions.begin(), actions.end()).size(), 8);
}

TEST(MacTransformAction, PreservationRuleIsTheCoresSentenceOnEveryRead)
{
    EXPECT_EQ(MacTransformAction::preservationRule(),
              u"Preserve the source's tone, language, layout, capitalization and punctuation "
              "unless the selected transform explicitly changes them."_s);
    // Equal addresses mean the rule comes back as a reference to one lasting object, not as a
    // fresh copy per call.
    EXPECT_EQ(&MacTransformAction::preservationRule(), &MacTransformAction::preservationRule());
}

struct InstructionRow
{
    const char *name;
    MacTransformAction action;
    // Changes the result for translate; the writingChoices and shorten rows pass one to show that
    // it is ignored there.
    std::optional<TargetLanguage> language;
    QString customText;
    QString instruction;
};

class MacTransformActionInstruction : public testing::TestWithParam<InstructionRow>
{
};

// QString treats null and empty as equal, so a row that expects QString() accepts either.
TEST_P(MacTransformActionInstruction, IsTheActionsSentence)
{
    const InstructionRow &row = GetParam();
    EXPECT_EQ(row.action.instruction(row.language, row.customText), row.instruction);
}

// Shared by two rows with different arguments, which shows that neither the language nor the typed
// text alters this sentence.
const QString kWritingChoices = u"Apply the chosen format and its saved tone, capitalization, "
                                "punctuation and output language."_s;

// The custom action returns the typed text stripped at both ends: "  make it rhyme \n" gives "make
// it rhyme", and " \n" leaves nothing. Translate names its target in the sentence for hinglish,
// but gives an empty text for asSpoken, asTranscribed and a missing language.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacTransformActionInstruction,
    testing::Values(InstructionRow{"writingChoicesIgnoresLanguageAndText",
                                   MacTransformAction::writingChoices, TargetLanguage::hindi,
                                   u"make it rhyme"_s, kWritingChoices},
                    InstructionRow{"writingChoicesWithoutLanguage",
                                   MacTransformAction::writingChoices, std::nullopt, QString(),
                                   kWritingChoices},
                    InstructionRow{"customIsTrimmed", MacTransformAction::custom, std::nullopt,
                                   u"  make it rhyme \n"_s, u"make it rhyme"_s},
                    InstructionRow{"customEmpty", MacTransformAction::custom, std::nullopt,
                                   u" \n"_s, QString()},
                    InstructionRow{"translateIntoHinglish", MacTransformAction::translate,
                                   TargetLanguage::hinglish, QString(),
                                   u"Translate the source into Hinglish."_s},
                    InstructionRow{"translateAsSpoken", MacTransformAction::translate,
                                   TargetLanguage::asSpoken, QString(), QString()},
                    InstructionRow{"translateAsTranscribed", MacTransformAction::translate,
                                   TargetLanguage::asTranscribed, QString(), QString()},
                    InstructionRow{"translateWithoutLanguage", MacTransformAction::translate,
                                   std::nullopt, QString(), QString()},
                    InstructionRow{"shortenIgnoresTypedText", MacTransformAction::shorten,
                                   TargetLanguage::english, u"ignored"_s,
                                   u"Make this concise without losing essential information."_s}),
    [](const testing::TestParamInfo<InstructionRow> &info) {
        return std::string(info.param.name);
    });

} // namespace
