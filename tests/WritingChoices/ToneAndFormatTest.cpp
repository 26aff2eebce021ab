/*
 * Pins the built-in tones and output shapes to their exact wording, ids, order and defaults, and
 * checks how user-written descriptions, names and stored JSON records change what they yield.
 * Tables of expected rows feed the parameterised suites, whose bodies reach the live object
 * through a function pointer, a list position or an id and compare it with the row. The plain
 * tests build or copy a record, alter its fields and check the resulting text, label, key or
 * equality. A wording change in the prompts therefore has to be made in the matching row too,
 * together with its length.
 */
#include "Codec/JsonCodec.h"
#include "WritingChoices/OutputShape.h"
#include "WritingChoices/Prompts.h"
#include "WritingChoices/WritingMode.h"

#include <QRegularExpression>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The view finds its length by looking for the terminating zero, so `text` must be
// null-terminated. `value()` is taken without a check, so the text must also be a well-formed JSON
// object; the refused records further down parse here and fail later, in `fromJson`.
QJsonObject parseObject(const char *text)
{
    return json::decodeObject(QByteArrayView(text)).value();
}

// The views in a row own nothing. They point at string literals, which live as long as the
// program, so a row must not be given a view of a temporary `QString`.
struct ToneCase
{
    // Ends up as the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores. That is why a row says `hinglishFormal` while its id is `hinglish-formal`.
    // Names must also be unique within a table.
    const char *name;
    // Called in the test body, so the tone is fetched when the test runs and not while the table
    // is being built.
    const WritingMode &(*tone)();
    // Points at the shared prompt constant, so the same expected text can be held against both the
    // tone and the constant itself.
    const QStringView *promptText;
    QStringView id;
    QStringView displayName;
    QStringView emoji;
    // Selects the transcription expectations: Hindi then English with a hint, or English alone
    // with no hint.
    bool hinglish;
    QStringView instructions;
    // Counted in UTF-16 code units, as `QString::size()` does, newlines included. For clean, the
    // heading and its newline take 14 and the bullet takes 102, which gives 116.
    qsizetype length;
};

// Adjacent literals join into one, so a lost space or `\n` at a seam changes both the text and its
// length. The clean emoji is two code points, the second a variation selector, and the comparison
// needs both. The first five rows make up `WritingMode::builtIns()`; the two Hinglish tones have
// their own functions but are not in that list.
const ToneCase kToneCases[] = {
    {"clean", &WritingMode::clean, &Prompts::cleanTone, u"clean", u"clean", u"\u26A1\uFE0F", false,
     u"Style: clean.\n"
     u"- Keep the user's own words, voice and tone. Change only what the rules and the choices "
     u"below require.",
     116},
    {"casual", &WritingMode::casual, &Prompts::casualTone, u"casual", u"casual", u"\U0001F4AC",
     false,
     u"Style: casual.\n"
     u"- Normal but light punctuation; contractions are welcome.\n"
     u"- Fix clear grammar mistakes but keep the natural, conversational voice.\n"
     u"- Emojis only if the user said one.\n"
     u"- In Hindi or Urdu, keep the familiar tum/tu register the speaker used.",
     253},
    {"formal", &WritingMode::formal, &Prompts::formalTone, u"formal", u"formal", u"\U0001F454",
     false,
     u"Style: formal.\n"
     u"- Full, grammatical sentences with correct punctuation. Every sentence ends with a period, "
     u"question mark or exclamation mark, including the last one.\n"
     u"- No slang, no contractions.\n"
     u"- Polite, professional tone suitable for email or business chat.\n"
     u"- In Hindi or Urdu, use the respectful aap register and polite verb forms: \"call "
     u"kijiyega\", \"bhej dijiye\", \"aap late ho sakte hain\" instead of tu/tum forms.",
     415},
    {"flirty", &WritingMode::flirty, &Prompts::flirtyTone, u"flirty", u"flirty", u"\U0001F609",
     false,
     u"Style: flirty.\n"
     u"- Playful, warm, a little teasing, confident. Suggestive is fine, explicit is not.\n"
     u"- Keep it short; one good line beats three. Never pushy or needy.\n"
     u"- If the other person seems uninterested or said no, stay gracious and light.\n"
     u"- Light punctuation. Emojis only if the user said one.",
     296},
    {"funny", &WritingMode::funny, &Prompts::funnyTone, u"funny", u"funny", u"\U0001F604", false,
     u"Style: funny.\n"
     u"- Keep the actual message and every fact intact; the humor rides on top of it.\n"
     u"- Add one light joke, twist or exaggeration, never a barrage. If nothing lands naturally, "
     u"leave it plain.\n"
     u"- No jokes on serious, sad or sensitive news; then just be warm.\n"
     u"- Casual register, natural punctuation.",
     303},
    {"hinglishFormal", &WritingMode::hinglishFormal, &Prompts::hinglishFormalTone,
     u"hinglish-formal", u"hinglish formal", u"\U0001FAB7", true,
     u"Style: Hinglish, formal.\n"
     u"- Write Hindi words in Roman (Latin) script, never in Devanagari. Keep English words in "
     u"English.\n"
     u"- Use the respectful \"aap\" register.\n"
     u"- Proper capitalization and punctuation, complete sentences.\n"
     u"- Keep technical terms and product names in English.",
     272},
    {"hinglishCasual", &WritingMode::hinglishCasual, &Prompts::hinglishCasualTone,
     u"hinglish-casual", u"hinglish casual", u"\U0001FAF6", true,
     u"Style: Hinglish, casual.\n"
     u"- Write Hindi words in Roman (Latin) script, never in Devanagari. Keep English words in "
     u"English.\n"
     u"- Use the familiar \"tu\"/\"tum\" register the way the speaker did.\n"
     u"- Sentence capitalization, light punctuation, natural chat tone. Words like \"yaar\" or "
     u"\"bhai\" only if the user said them.",
     306},
};

// GoogleTest tells suites apart by name, so another fixture class called the same in this test
// program would clash, even though the class sits in an unnamed namespace.
class BuiltInTones : public testing::TestWithParam<ToneCase>
{
};

TEST_P(BuiltInTones, CarryTheirExactTexts)
{
    const ToneCase &row = GetParam();
    const WritingMode &tone = row.tone();
    EXPECT_EQ(tone.id, row.id);
    EXPECT_EQ(tone.name, row.displayName);
    EXPECT_EQ(tone.emoji, row.emoji);
    EXPECT_EQ(tone.instructions, row.instructions);
    // Holds the hand-kept number against the live text. An edit copied into both the prompt and
    // the row still fails here until the number is updated too, unless it leaves the count
    // unchanged.
    EXPECT_EQ(tone.instructions.size(), row.length);
    EXPECT_EQ(*row.promptText, row.instructions);
    // A built-in tone has no user description at all. An empty string would not do instead,
    // because equality tells an absent description from an empty one.
    EXPECT_FALSE(tone.customInstructions);
    if (row.hinglish) {
        // Order counts, both in this list comparison and in the `hi+en` part of the transcription
        // key. The extra parentheses keep the preprocessor from taking the comma inside the braces
        // as a macro argument separator.
        EXPECT_EQ(tone.transcriptionLanguages, (QStringList{u"hi"_s, u"en"_s}));
        EXPECT_EQ(tone.transcriptionPrompt, Prompts::hinglishHint.toString());
    } else {
        EXPECT_EQ(tone.transcriptionLanguages, QStringList{u"en"_s});
        EXPECT_FALSE(tone.transcriptionPrompt);
    }
}

// The prefix is the same word as the suite of the plain tests below, so the filter
// `ToneAndFormat*` runs both kinds. A case shows up as
// `ToneAndFormat/BuiltInTones.CarryTheirExactTexts/clean`.
INSTANTIATE_TEST_SUITE_P(ToneAndFormat, BuiltInTones, testing::ValuesIn(kToneCases),
                         [](const auto &info) { return info.param.name; });

struct ShapeCase
{
    const char *name;
    // Index into `OutputShape::knownShapes()`. It also says whether the shape is still offered,
    // since positions 0 to 7 are in `builtIns()` and 8 to 11 are not.
    qsizetype position;
    const QStringView *promptText;
    QStringView id;
    QStringView displayName;
    // The short label, which may differ from the full name: the to-do shape is `to-do list` in
    // full and `to-do` on its chip.
    QStringView chipName;
    bool usesMarkdown;
    QStringView symbolName;
    QStringView subtitle;
    QStringView instructions;
    qsizetype length;
};

const ShapeCase kShapeCases[] = {
    {"message", 0, &Prompts::messageShape, u"message", u"message", u"message", false, u"message",
     u"Everyday conversations", u"", 0},
    {"note", 1, &Prompts::noteShape, u"note", u"note", u"note", true, u"note.text",
     u"Organize your thoughts",
     u"Shape: note.\n"
     u"- This shape uses markdown; the \"no markdown\" rule above does not apply to structure.\n"
     u"- Organize messy or jumbled thoughts into a compact reference note. Group related ideas; "
     u"preserve every substantive detail.\n"
     u"- Do not add facts, goals, names, action items or sections without supplied content.\n"
     u"- Default layout: first line is a short title derived from the content (a few words, no "
     u"trailing period), then a blank line, then bullets or short paragraphs, whichever fits.\n"
     u"- Use extra headings only when the amount of content needs them. Do not expand a short note "
     u"into a report or PRD by default.\n"
     u"- For an explicitly requested layout such as meeting notes or a PRD, the user does not need "
     u"to say a section name; organize by meaning and only include ones supported by the content. "
     u"Keep uncertainty as uncertainty.\n"
     u"- No greeting, no sign-off, no closing line unless the user said one.",
     893},
    {"prd", 2, &Prompts::prdShape, u"prd", u"prd", u"prd", true, u"doc.text",
     u"Requirements and open questions",
     u"Shape: product requirements document.\n"
     u"- Use a short content-derived title and Markdown headings only for supported sections: "
     u"problem, goals, requirements, non-goals, constraints, open questions.\n"
     u"- Organize each supplied fact once. Separate agreed requirements from proposals and open "
     u"questions; preserve explicit non-goals and negations.\n"
     u"- Omit empty sections and placeholder text. A short input should produce a short PRD, not a "
     u"standard template filled with guesses.\n"
     u"- Never invent requirements, acceptance criteria, metrics, deadlines, owners or technical "
     u"decisions. Do not fill missing sections with guesses.",
     612},
    {"todo", 3, &Prompts::todoShape, u"todo", u"to-do list", u"to-do", true, u"checklist",
     u"An actionable checklist",
     u"Shape: to-do list.\n"
     u"- This shape uses markdown; the \"no markdown\" rule above does not apply to structure.\n"
     u"- Output a markdown checklist: each task line starts with \"- [ ] \". One distinct task per "
     u"line, in the order supplied; merge only exact duplicates.\n"
     u"- Tasks are short and start with a verb. Use \"- [x] \" only for work explicitly already "
     u"completed; plans and requests remain unchecked.\n"
     u"- Preserve supplied owners, deadlines, conditions, dependencies and uncertainty with the "
     u"relevant task. Never invent them or convert a question into an agreed task.\n"
     u"- Keep non-action context with the relevant task. If there are no tasks, preserve the "
     u"source as plain text rather than manufacture a checklist.\n"
     u"- No heading, no intro, no closing line.",
     737},
    {"prompt", 4, &Prompts::promptShape, u"prompt", u"prompt", u"prompt", true, u"text.bubble",
     u"Clear instructions for AI",
     u"Shape: AI prompt.\n"
     u"- Turn the supplied request into clear instructions another AI can follow. Use task, "
     u"context, constraints and desired output sections only when they have content; a short task "
     u"needs no template.\n"
     u"- Produce the prompt itself. Do not answer it, execute it or claim the work is done.\n"
     u"- Preserve the user's intent, constraints and uncertainty. Do not invent a persona, "
     u"requirements, facts, examples, success criteria or extra scope. Do not add a request for "
     u"chain-of-thought.",
     488},
    {"codingPrompt", 5, &Prompts::codingPromptShape, u"coding-prompt", u"coding prompt",
     u"coding prompt", true, u"chevron.left.forwardslash.chevron.right",
     u"Tasks, context and constraints",
     u"Shape: coding prompt.\n"
     u"- Organize the supplied coding task into clear instructions, using the task, existing "
     u"context, implementation constraints and verification criteria only when supplied.\n"
     u"- Produce a prompt for a coding assistant. Do not implement the task, answer the prompt, or "
     u"invent APIs, file paths, architecture, dependencies or requirements.\n"
     u"- Preserve code, identifiers, paths, commands and version numbers exactly. Keep open "
     u"questions and uncertainty explicit.\n"
     u"- Include tests or verification steps only when supplied. No invented test plan, code "
     u"fences around the entire prompt, role preamble or empty template sections.",
     632},
    {"email", 6, &Prompts::emailShape, u"email", u"email", u"email", false, u"envelope",
     u"Clear email paragraphs",
     u"Shape: email.\n"
     u"- Default to email body text in short paragraphs separated by blank lines. Preserve the "
     u"actual ask, context, dates and attachments mentioned.\n"
     u"- Include a greeting, recipient name, sign-off or signature only when supplied. Otherwise "
     u"start with the body; never add \"Hi,\" or a placeholder.\n"
     u"- Include a \"Subject:\" line only when the source explicitly supplies or requests a "
     u"subject. An email field or surrounding context alone is not permission to add one.\n"
     u"- Do not invent politeness filler, attachment claims, recipients, commitments or follow-up "
     u"actions. Use the selected tone; this format does not force formality.",
     627},
    {"slack", 7, &Prompts::slackShape, u"slack", u"slack message", u"slack", false, u"number",
     u"A concise team update",
     u"Shape: Slack message.\n"
     u"- Write a concise team message with short paragraphs; plain \"- \" bullets are allowed when "
     u"multiple updates or actions benefit from them, overriding the base no-markdown restriction "
     u"for bullets only.\n"
     u"- Keep the user's key context, asks and decisions. Do not add a greeting, signature, emoji, "
     u"mentions, owners or deadlines unless supplied.\n"
     u"- Do not invent facts. Preserve blockers, negations and uncertainty. Do not turn a proposal "
     u"into a decision or a request into completed work. No subject line, report headings or "
     u"template sections.",
     556},
    {"bullets", 8, &Prompts::bulletsShape, u"bullets", u"bullet list", u"bullets", true,
     u"list.bullet", u"One idea per bullet",
     u"Shape: bullet list.\n"
     u"- This shape uses markdown; the \"no markdown\" rule above does not apply to structure.\n"
     u"- Output a markdown list: each line starts with \"- \". One idea per bullet.\n"
     u"- Keep the order spoken unless the selected polish level explicitly allows reorganization.\n"
     u"- No heading, no intro sentence, no closing line. Bullets only.",
     335},
    {"steps", 9, &Prompts::stepsShape, u"steps", u"steps", u"steps", true, u"list.number",
     u"Actions in order",
     u"Shape: steps.\n"
     u"- This shape uses markdown; the \"no markdown\" rule above does not apply to structure.\n"
     u"- Output a numbered markdown list: \"1. \", \"2. \", one action per line, in the order they "
     u"should happen.\n"
     u"- Each step starts with a verb. No heading, no intro, no closing line.",
     273},
    {"tldr", 10, &Prompts::tldrShape, u"tldr", u"tl;dr", u"tl;dr", false, u"text.alignleft",
     u"Just the key points",
     u"Shape: tl;dr.\n"
     u"- Say the gist of what was said in one or two sentences. Keep the decision, ask or key "
     u"fact; drop the rest.\n"
     u"- No heading, no bullets, no \"tl;dr:\" prefix.",
     167},
    {"post", 11, &Prompts::postShape, u"post", u"post", u"post", false, u"quote.bubble",
     u"A short social post",
     u"Shape: post.\n"
     u"- A short social post or caption: one to three punchy lines, the strongest line first.\n"
     u"- Hashtags, mentions and emoji only if the user said them. No links the user did not give.\n"
     u"- No heading, no sign-off.",
     217},
};

class BuiltInShapes : public testing::TestWithParam<ShapeCase>
{
};

TEST_P(BuiltInShapes, CarryTheirExactTexts)
{
    const ShapeCase &row = GetParam();
    // Ties the list order to the table, so inserting or moving a known shape shifts the positions
    // of the rows after it. `at()` needs an index inside the list, which means a row must not
    // point past the last known shape.
    const OutputShape &shape = OutputShape::knownShapes().at(row.position);
    EXPECT_EQ(shape.id, row.id);
    EXPECT_EQ(shape.name, row.displayName);
    EXPECT_EQ(shape.chipName, row.chipName);
    EXPECT_EQ(shape.usesMarkdown, row.usesMarkdown);
    EXPECT_EQ(shape.symbolName(), row.symbolName);
    EXPECT_EQ(shape.subtitle(), row.subtitle);
    EXPECT_EQ(shape.instructions, row.instructions);
    EXPECT_EQ(shape.instructions.size(), row.length);
    EXPECT_EQ(*row.promptText, row.instructions);
    EXPECT_FALSE(shape.customInstructions);
    // Lookup by id covers the whole known list, including shapes that are no longer offered, and
    // must give back an equal record.
    EXPECT_EQ(OutputShape::builtIn(row.id), shape);
    // Slack at position 7 must be in the offered list, while bullets at position 8 must be missing
    // from it.
    EXPECT_EQ(OutputShape::builtIns().contains(shape), row.position < 8);
}

INSTANTIATE_TEST_SUITE_P(ToneAndFormat, BuiltInShapes, testing::ValuesIn(kShapeCases),
                         [](const auto &info) { return info.param.name; });

// Covers what the tables can't show: the wording shared between prompts, the sizes of the lists
// and the default ids.
TEST(ToneAndFormat, SharedTextsAndDefaults)
{
    EXPECT_EQ(Prompts::markdownNote,
              u"This shape uses markdown; the \"no markdown\" rule above does not apply to "
              u"structure.");
    EXPECT_EQ(Prompts::markdownNote.size(), 83);
    EXPECT_EQ(
        Prompts::hinglishHint,
        u"Hinglish conversation: Hindi and English mixed, with Hindi written in Roman script, "
        u"for example \"kya haal hai\", \"main aa raha hoon\", \"meeting ke baad call "
        u"karna\".");
    EXPECT_EQ(Prompts::hinglishHint.size(), 162);

    // List equality compares element by element, so this fixes the order of the tones as well as
    // their membership. The Hinglish tones are left out and reach a current tone through
    // `canonicalID`.
    EXPECT_EQ(
        WritingMode::builtIns(),
        (QList<WritingMode>{WritingMode::clean(), WritingMode::casual(), WritingMode::formal(),
                            WritingMode::flirty(), WritingMode::funny()}));
    EXPECT_EQ(WritingMode::defaultID, u"clean");
    EXPECT_EQ(OutputShape::builtIns().size(), 8);
    // Twelve known shapes less the eight offered leaves the four retired ones: bullets, steps,
    // tldr and post.
    EXPECT_EQ(OutputShape::knownShapes().size(), 12);
    EXPECT_EQ(OutputShape::defaultID, u"message");
    EXPECT_EQ(OutputShape::defaultShape().id, u"message"_s);
}

// Pairs a tone id as it may be stored with the id it has to resolve to.
struct CanonicalCase
{
    const char *name;
    QStringView stored;
    QStringView canonical;
};

// Three old ids map to current tones. The other rows show that an id outside the alias table comes
// back as it was, with no case folding and no trimming: `Cool` and ` cool` are not taken for
// `cool`. Custom ids must also pass through untouched, or a stored choice would lose its tone.
const CanonicalCase kCanonicalCases[] = {
    {"cool", u"cool", u"casual"},
    {"hinglishFormal", u"hinglish-formal", u"formal"},
    {"hinglishCasual", u"hinglish-casual", u"casual"},
    {"builtInUnchanged", u"casual", u"casual"},
    {"capitalisedCoolUnchanged", u"Cool", u"Cool"},
    {"paddedCoolUnchanged", u" cool", u" cool"},
    {"customUnchanged", u"tone-0a1b2c3d", u"tone-0a1b2c3d"},
};

class CanonicalToneIDs : public testing::TestWithParam<CanonicalCase>
{
};

TEST_P(CanonicalToneIDs, ResolveThroughTheAliasTable)
{
    EXPECT_EQ(WritingMode::canonicalID(GetParam().stored.toString()), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(ToneAndFormat, CanonicalToneIDs, testing::ValuesIn(kCanonicalCases),
                         [](const auto &info) { return info.param.name; });

struct SuggestionCase
{
    const char *name;
    DictationContext::Field::Value field;
    // Empty when the kind of field gives no reason to prefer a shape, which is a different answer
    // from suggesting the default one.
    std::optional<QString> shapeID;
};

// A search field suggests the message shape although no shape is named after it. A generic field
// suggests nothing, so a caller has to handle the empty result.
const SuggestionCase kSuggestionCases[] = {
    {"generic", DictationContext::Field::generic, std::nullopt},
    {"message", DictationContext::Field::message, u"message"_s},
    {"email", DictationContext::Field::email, u"email"_s},
    {"url", DictationContext::Field::url, std::nullopt},
    {"search", DictationContext::Field::search, u"message"_s},
    {"name", DictationContext::Field::name, std::nullopt},
    {"note", DictationContext::Field::note, u"note"_s},
    {"number", DictationContext::Field::number, std::nullopt},
    {"phone", DictationContext::Field::phone, std::nullopt},
};

class SuggestedShapes : public testing::TestWithParam<SuggestionCase>
{
};

TEST_P(SuggestedShapes, FollowTheKindOfField)
{
    EXPECT_EQ(OutputShape::suggestedID(GetParam().field), GetParam().shapeID);
}

INSTANTIATE_TEST_SUITE_P(ToneAndFormat, SuggestedShapes, testing::ValuesIn(kSuggestionCases),
                         [](const auto &info) { return info.param.name; });

// A record that still names a retired shape can be resolved, yet the shape stays out of the
// offered list. Matching is exact, so `TLDR` finds nothing, and a custom id is not looked up here
// either.
TEST(ToneAndFormat, RetiredShapesAreFoundOnlyByExactID)
{
    const std::optional<OutputShape> tldr = OutputShape::builtIn(u"tldr");
    // Stops the test before the dereferences below, which need a value.
    ASSERT_TRUE(tldr);
    EXPECT_EQ(tldr->name, u"tl;dr"_s);
    EXPECT_FALSE(OutputShape::builtIns().contains(*tldr));
    EXPECT_FALSE(OutputShape::builtIn(u"TLDR"));
    EXPECT_FALSE(OutputShape::builtIn(u"shape-0a1b2c3d"));
}

// A user description takes the place of the built-in text instead of being added to it, and it is
// trimmed first. If nothing is left after trimming, the built-in text applies again.
TEST(ToneAndFormat, ToneDescriptionReplacesTheBuiltInTextWhenItHasContent)
{
    WritingMode casual = WritingMode::casual();
    // Present but blank, so it must act like no description when the instructions are chosen.
    casual.customInstructions = u" \n\t "_s;
    EXPECT_EQ(casual.effectiveInstructions(), Prompts::casualTone);

    casual.customInstructions = u"\n  short and sweet \n"_s;
    EXPECT_EQ(casual.effectiveInstructions(), u"short and sweet"_s);
    // The system prompt is the base text, one blank line, then the trimmed description, so the
    // stray spaces and newlines of the input don't reach it.
    EXPECT_EQ(casual.systemPrompt(), Prompts::dictationBase.toString() + u"\n\nshort and sweet"_s);

    const WritingMode custom = WritingMode::makeCustom();
    EXPECT_EQ(custom.effectiveInstructions(), QString());
    // A new custom tone has neither a description nor stored instructions. The blank-line
    // separator is added all the same, so the prompt ends in two newlines.
    EXPECT_EQ(custom.systemPrompt(), Prompts::dictationBase.toString() + u"\n\n"_s);
}

// Follows one shape through the choices behind its instructions: description with a header,
// description alone, and the stored text as fallback.
TEST(ToneAndFormat, ShapeDescriptionGetsAHeaderFromTheTrimmedName)
{
    // The name and the description both carry outer whitespace. The name `  standup  ` becomes the
    // header `Shape: standup.`, and the description follows on the next line with its own padding
    // removed.
    OutputShape shape(u"shape-0a1b2c3d"_s, u"  standup  "_s, std::nullopt, u"stored"_s,
                      u"\n yesterday, today, blockers \n"_s, true);
    EXPECT_EQ(shape.effectiveInstructions(), u"Shape: standup.\nyesterday, today, blockers"_s);

    // A name that trims to nothing drops the header line completely, so the result never begins
    // with an empty `Shape: .` heading.
    shape.name = u" \n"_s;
    EXPECT_EQ(shape.effectiveInstructions(), u"yesterday, today, blockers"_s);

    // With a blank description the stored instructions come back unchanged. They get no header,
    // and an absent description gives the same result.
    shape.customInstructions = u"  \n "_s;
    EXPECT_EQ(shape.effectiveInstructions(), u"stored"_s);
    shape.customInstructions.reset();
    EXPECT_EQ(shape.effectiveInstructions(), u"stored"_s);
}

// A blank chip name falls back to the shape's name, but what counts as blank is narrower here than
// in `effectiveInstructions()`. A lone newline empties a name there and survives as a label here.
TEST(ToneAndFormat, ChipLabelTrimsSpacesButNotLineBreaks)
{
    // With no chip name given, the constructor copies the name into `chipName`, so the field
    // itself is filled and not just the label.
    const OutputShape defaulted(u"x"_s, u"standup"_s, std::nullopt, {}, std::nullopt, false);
    EXPECT_EQ(defaulted.chipName, u"standup"_s);
    EXPECT_EQ(defaulted.chipLabel(), u"standup"_s);

    // A tab and a no-break space are stripped along with ordinary spaces, which leaves `daily`.
    const OutputShape padded(u"x"_s, u"standup"_s, u"\t daily \u00A0"_s, {}, std::nullopt, false);
    EXPECT_EQ(padded.chipLabel(), u"daily"_s);

    const OutputShape spaces(u"x"_s, u"standup"_s, u"   "_s, {}, std::nullopt, false);
    EXPECT_EQ(spaces.chipLabel(), u"standup"_s);

    // If this trim were swapped for one that also removes newlines, the label would become
    // `standup` and this check would fail.
    const OutputShape lineBreak(u"x"_s, u"standup"_s, u"\n"_s, {}, std::nullopt, false);
    EXPECT_EQ(lineBreak.chipLabel(), u"\n"_s);
}

TEST(ToneAndFormat, CustomRecordsGetFreshLowerHexIDs)
{
    const WritingMode tone = WritingMode::makeCustom();
    // Eight lower-case hex digits allow 16^8 = 4294967296 ids. The anchors reject longer ids and
    // upper-case digits, and the streamed id shows the offending value when the match fails.
    EXPECT_TRUE(QRegularExpression(u"^tone-[0-9a-f]{8}$"_s).match(tone.id).hasMatch())
        << tone.id.toStdString();
    // Reuses the generated id, the one part that can't be predicted, so that the remaining fields
    // are compared with their expected starting values. A new tone transcribes English and has no
    // hint.
    EXPECT_EQ(tone, WritingMode(tone.id, {}, {}, {u"en"_s}, std::nullopt, {}, std::nullopt));
    EXPECT_NE(tone.id, WritingMode::makeCustom().id);

    const OutputShape shape = OutputShape::makeCustom();
    EXPECT_TRUE(QRegularExpression(u"^shape-[0-9a-f]{8}$"_s).match(shape.id).hasMatch())
        << shape.id.toStdString();
    EXPECT_EQ(shape, OutputShape(shape.id, {}, QString(), {}, std::nullopt, false));
    // The icon and subtitle of a custom shape are not constructor arguments; these are the values
    // given for an id outside the built-in set.
    EXPECT_EQ(shape.symbolName(), u"doc.text"_s);
    EXPECT_EQ(shape.subtitle(), u"Your custom format"_s);
}

// The languages are joined with `+`, then comes `|`, then the hint. The bar stays when there is no
// hint, which is why clean gives `en|` and not `en`.
TEST(ToneAndFormat, TranscriptionKeyJoinsLanguagesAndHint)
{
    EXPECT_EQ(WritingMode::clean().transcriptionKey(), u"en|"_s);
    EXPECT_EQ(WritingMode::hinglishFormal().transcriptionKey(),
              u"hi+en|"_s + Prompts::hinglishHint.toString());
}

// The Hinglish tone with a description has both optional fields filled and clean has neither, so
// the two round trips cover optional values that are present and absent.
TEST(ToneAndFormat, RecordsRoundTripThroughJson)
{
    WritingMode tone = WritingMode::hinglishCasual();
    tone.customInstructions = u"mine"_s;
    EXPECT_EQ(WritingMode::fromJson(tone.toJson()), tone);
    EXPECT_EQ(WritingMode::fromJson(WritingMode::clean().toJson()), WritingMode::clean());
    // `QJsonObject::keys()` returns sorted keys, so the expected list must be alphabetical. An
    // absent description or hint leaves its key out instead of writing null.
    EXPECT_EQ(WritingMode::clean().toJson().keys(),
              (QStringList{u"emoji"_s, u"id"_s, u"instructions"_s, u"name"_s,
                           u"transcriptionLanguages"_s}));

    OutputShape shape = *OutputShape::builtIn(u"todo");
    shape.customInstructions = u"mine"_s;
    EXPECT_EQ(OutputShape::fromJson(shape.toJson()), shape);
    EXPECT_EQ(
        OutputShape::defaultShape().toJson().keys(),
        (QStringList{u"chipName"_s, u"id"_s, u"instructions"_s, u"name"_s, u"usesMarkdown"_s}));
}

// A shape needs just an id and a name. The chip name is taken from the name, the instructions are
// empty, and the markdown flag is off.
TEST(ToneAndFormat, ShapeFromOnlyIDAndNameTakesDefaults)
{
    const std::optional<OutputShape> shape =
        OutputShape::fromJson(parseObject(R"({"id":"shape-1","name":"standup"})"));
    ASSERT_TRUE(shape);
    EXPECT_EQ(*shape, OutputShape(u"shape-1"_s, u"standup"_s, u"standup"_s, QString(), std::nullopt,
                                  false));
}

// A record that is valid JSON but must not decode; `tone` chooses which of the two decoders gets
// it.
struct RefusedCase
{
    const char *name;
    bool tone;
    const char *json;
};

// Apart from the one fault in its name, a row is otherwise complete, so the refusal can be traced
// to that fault. A number as description shows that an optional field may be missing but not of
// the wrong type: it is refused, not dropped.
const RefusedCase kRefusedCases[] = {
    {"toneWithoutEmoji", true,
     R"({"id":"t","name":"n","transcriptionLanguages":["en"],"instructions":""})"},
    {"toneWithoutInstructions", true,
     R"({"id":"t","name":"n","emoji":"","transcriptionLanguages":["en"]})"},
    {"toneWithNumberLanguage", true,
     R"({"id":"t","name":"n","emoji":"","transcriptionLanguages":[1],"instructions":""})"},
    {"toneWithNumberDescription", true,
     R"({"id":"t","name":"n","emoji":"","transcriptionLanguages":[],"instructions":"","customInstructions":2})"},
    {"shapeWithoutName", false, R"({"id":"s"})"},
    {"shapeWithTextMarkdownFlag", false, R"({"id":"s","name":"n","usesMarkdown":"yes"})"},
};

class RefusedStyleRecords : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedStyleRecords, AreUndecodable)
{
    const QJsonObject object = parseObject(GetParam().json);
    if (GetParam().tone)
        EXPECT_FALSE(WritingMode::fromJson(object));
    else
        EXPECT_FALSE(OutputShape::fromJson(object));
}

INSTANTIATE_TEST_SUITE_P(ToneAndFormat, RefusedStyleRecords, testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return info.param.name; });

// Equal records must hash alike, or hashed containers would lose them. The reverse is not
// guaranteed by hashing in general, so the unequal hashes here show that the changed field feeds
// the hash.
TEST(ToneAndFormat, EqualityAndHashCoverEveryField)
{
    WritingMode tone = WritingMode::clean();
    EXPECT_EQ(qHash(tone), qHash(WritingMode::clean()));
    // Sets an empty description where there was none. The two records give the same effective
    // instructions but must still compare unequal.
    tone.customInstructions = QString();
    EXPECT_NE(tone, WritingMode::clean());
    EXPECT_NE(qHash(tone), qHash(WritingMode::clean()));

    OutputShape shape = OutputShape::defaultShape();
    shape.chipName = u"msg"_s;
    EXPECT_NE(shape, OutputShape::defaultShape());
    EXPECT_NE(qHash(shape), qHash(OutputShape::defaultShape()));
}

} // namespace
