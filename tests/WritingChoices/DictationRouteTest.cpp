/*
 * Checks how a dictation route is resolved from the processing mode, tone, output shape, polish
 * level and the spoken and target languages. Resolving yields an ordered list of things only an AI
 * rewrite can do, plus a conflict sentence when local processing is chosen although that list is
 * not empty. A separate step turns mode and list into the detail sentence. The table runs both
 * steps for each row, and a last test covers the text that replaces the detail.
 */
#include "WritingChoices/DictationRoute.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/WritingMode.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Expected for local rows whatever their requirements, since unmet needs go into the conflict
// instead. It must stay above kRouteCases: both are initialised in order of definition, and the
// table copies this string.
const QString kLocalDetail =
    u"Removes fillers and repetitions, applies your dictionary and capitals, and keeps the "
    u"recognized language and script. No AI rewrite request."_s;

// needs is the list of requirements joined with a comma and a space, in the order in which they
// were resolved.
QString conflictFor(const QString &needs)
{
    return u"AI rewrite is needed to "_s + needs +
           u". Choose AI rewrite, or reset to local cleanup."_s;
}

// With an empty list the AI sentence still needs a verb phrase, and the table expects "rewrite
// your transcript" there.
QString aiDetailFor(const QString &does)
{
    return u"Uses OpenAI to "_s + does + u". Adds network processing after speech recognition."_s;
}

// The tone is taken by value, so adding a description leaves the preset itself as it was.
WritingMode described(WritingMode tone, const QString &description)
{
    tone.customInstructions = description;
    return tone;
}

WritingMode customToneNamed(const QString &name)
{
    WritingMode tone = WritingMode::makeCustom();
    tone.name = name;
    return tone;
}

// The id has to be one that builtIn knows. The table is filled before any test starts, so a wrong
// id would fail the whole program and not just one row.
OutputShape builtInShape(QStringView id)
{
    return OutputShape::builtIn(id).value();
}

// The instructions are left empty, so the description alone decides whether this shape asks for a
// rewrite.
OutputShape customShape(std::optional<QString> description)
{
    return OutputShape(u"shape-0a1b2c3d"_s, u"standup"_s, std::nullopt, {}, description, false);
}

struct RouteCase
{
    const char *name;
    DictationProcessingMode::Value processing;
    WritingMode tone;
    OutputShape shape;
    PolishLevel::Value polish;
    SpokenLanguage spoken;
    TargetLanguage::Value target;
    // Order counts: tone, format, polish, custom instructions, then language. The comparison is
    // between lists, so a swapped pair fails.
    QStringList requirements;
    // Set only for local rows with at least one requirement; AI rows have none, however long their
    // list.
    std::optional<QString> conflict;
    QString detail;
};

// Several rows show what does not count as a requirement: the built-in clean tone, the default
// shape, light polish, a description of nothing but whitespace, and English turned into English. A
// custom tone that is merely named "clean" does count, so the name does not decide. Hindi as
// spoken needs Roman script, while Hindi as transcribed needs nothing. In the last row both tone
// and shape carry a description, yet "follow custom instructions" is listed once.
const RouteCase kRouteCases[] = {
    {"localWithNothingToRewrite",
     DictationProcessingMode::local,
     WritingMode::clean(),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asTranscribed,
     {},
     std::nullopt,
     kLocalDetail},
    {"localWithAnotherTone",
     DictationProcessingMode::local,
     WritingMode::casual(),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asTranscribed,
     {u"apply the casual tone"_s},
     conflictFor(u"apply the casual tone"_s),
     kLocalDetail},
    {"aiWithFourRequirementsInOrder",
     DictationProcessingMode::ai,
     WritingMode::formal(),
     builtInShape(u"email"),
     PolishLevel::proper,
     SpokenLanguage::hindi(),
     TargetLanguage::english,
     {u"apply the formal tone"_s, u"use the email format"_s, u"fix grammar and phrasing"_s,
      u"translate to English"_s},
     std::nullopt,
     aiDetailFor(u"apply the formal tone, use the email format, fix grammar and phrasing, "
                 u"translate to English"_s)},
    {"aiWithNothingToDo",
     DictationProcessingMode::ai,
     WritingMode::clean(),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asTranscribed,
     {},
     std::nullopt,
     aiDetailFor(u"rewrite your transcript"_s)},
    {"localCleanToneWithDescription",
     DictationProcessingMode::local,
     described(WritingMode::clean(), u"shorter please"_s),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asTranscribed,
     {u"follow custom instructions"_s},
     conflictFor(u"follow custom instructions"_s),
     kLocalDetail},
    {"localCleanToneWithBlankDescription",
     DictationProcessingMode::local,
     described(WritingMode::clean(), u" \n "_s),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asTranscribed,
     {},
     std::nullopt,
     kLocalDetail},
    {"localEnglishToEnglish",
     DictationProcessingMode::local,
     WritingMode::clean(),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::english,
     {},
     std::nullopt,
     kLocalDetail},
    {"localEnglishAsSpoken",
     DictationProcessingMode::local,
     WritingMode::clean(),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asSpoken,
     {},
     std::nullopt,
     kLocalDetail},
    {"localHindiAsSpoken",
     DictationProcessingMode::local,
     WritingMode::clean(),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::hindi(),
     TargetLanguage::asSpoken,
     {u"convert to Roman script"_s},
     conflictFor(u"convert to Roman script"_s),
     kLocalDetail},
    {"localHindiAsTranscribed",
     DictationProcessingMode::local,
     WritingMode::clean(),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::hindi(),
     TargetLanguage::asTranscribed,
     {},
     std::nullopt,
     kLocalDetail},
    {"localEnglishToHinglish",
     DictationProcessingMode::local,
     WritingMode::clean(),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::hinglish,
     {u"translate to Hinglish"_s},
     conflictFor(u"translate to Hinglish"_s),
     kLocalDetail},
    {"customToneNamedClean",
     DictationProcessingMode::local,
     customToneNamed(u"clean"_s),
     OutputShape::defaultShape(),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asTranscribed,
     {u"apply the clean tone"_s},
     conflictFor(u"apply the clean tone"_s),
     kLocalDetail},
    {"customFormatWithDescription",
     DictationProcessingMode::ai,
     WritingMode::clean(),
     customShape(u"who did what"_s),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asTranscribed,
     {u"use the standup format"_s, u"follow custom instructions"_s},
     std::nullopt,
     aiDetailFor(u"use the standup format, follow custom instructions"_s)},
    {"localCustomFormatWithoutDescription",
     DictationProcessingMode::local,
     WritingMode::clean(),
     customShape(std::nullopt),
     PolishLevel::light,
     SpokenLanguage::english(),
     TargetLanguage::asTranscribed,
     {},
     std::nullopt,
     kLocalDetail},
    {"localEveryRequirementOnce",
     DictationProcessingMode::local,
     described(WritingMode::casual(), u"warmer"_s),
     OutputShape(u"note"_s, u"note"_s, std::nullopt, builtInShape(u"note").instructions,
                 u"my notes"_s, true),
     PolishLevel::rewrite,
     SpokenLanguage::tamil(),
     TargetLanguage::hindi,
     {u"apply the casual tone"_s, u"use the note format"_s, u"rewrite the wording"_s,
      u"follow custom instructions"_s, u"translate to Hindi (हिन्दी)"_s},
     conflictFor(u"apply the casual tone, use the note format, rewrite the wording, follow "
                 u"custom instructions, translate to Hindi (हिन्दी)"_s),
     kLocalDetail},
};

class DictationRoutes : public testing::TestWithParam<RouteCase>
{
};

TEST_P(DictationRoutes, ResolveRequirementsConflictAndDetail)
{
    const RouteCase &row = GetParam();
    const DictationRoute route = DictationRoute::resolve(row.processing, row.tone, row.shape,
                                                         row.polish, row.spoken, row.target);
    EXPECT_EQ(route.processing, row.processing);
    EXPECT_EQ(route.requirements, row.requirements);
    EXPECT_EQ(route.conflict, row.conflict);
    // The detail is built from the resolved route and not from the row, so this checks the two
    // steps as they are chained.
    EXPECT_EQ(DictationRoute::processingDetail(route.processing, route.requirements), row.detail);
}

// Row names double as test names, so a new row needs a unique one made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(DictationRoute, DictationRoutes, testing::ValuesIn(kRouteCases),
                         [](const auto &info) { return info.param.name; });

TEST(DictationRoute, ReplacementTextWinsOverTheProcessingDetail)
{
    // The requirement would otherwise produce the OpenAI sentence, which shows that the third
    // argument replaces the text and is not added to it.
    EXPECT_EQ(DictationRoute::processingDetail(DictationProcessingMode::ai,
                                               {u"rewrite the wording"_s}, u"held back"_s),
              u"held back"_s);
    // An empty replacement still counts as given: the result is empty and does not fall back to
    // the local sentence.
    EXPECT_EQ(DictationRoute::processingDetail(DictationProcessingMode::local, {}, QString()),
              QString());
}

} // namespace
