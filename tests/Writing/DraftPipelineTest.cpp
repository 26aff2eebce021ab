/*
 * Follows spoken words from raw transcript to finished draft, including what is saved when a step
 * fails. DraftPipeline::prepare() cleans the source or swaps in a stored snippet; draft() then
 * passes the prepared text to a rewrite function where instructions ask for it. The Drafting
 * fixture supplies that function, records its calls and returns a reply each test can set, so
 * tests can see both what was sent and that nothing was. The later suites cover transcripts cut
 * short and the clearing of old engine errors from a state.
 */
#include "Writing/DraftPipeline.h"
#include "Writing/TranscriptAssembler.h"
#include "Writing/TranscriptRecovery.h"
#include "Writing/VoiceRecovery.h"
#include "support/QtPrinters.h"

#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The failure of the test's rewrite function, which must come back unchanged.
struct RewriteRefused
{
    QString reason;

    // The tests compare whole outcomes and single errors, and both need equality on this type.
    friend bool operator==(const RewriteRefused &, const RewriteRefused &) = default;
};

QString message(const RewriteRefused &error)
{
    return error.reason;
}

const QList<DictionaryEntry> kEntries = {{QUuid(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), u"iPhone"_s, {}}};
// The stored text holds a filler, a dictionary word in the wrong case and a trailing line break.
// Cleaning, replacing or trimming would each change it, so an unchanged result proves that none of
// them ran.
const QList<TextSnippet> kSnippets = {
    {QUuid(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), u"my signature"_s, u"Best, um, iphone user \n"_s}};

// Preparation

struct PrepareCase
{
    const char *name;
    const char *source;
    DraftPolicy policy;
    const char *text; // nullptr: fails as empty
    // True when the text is a stored snippet, which later steps must leave alone.
    bool isExactText;
};

// In fillersThenDictionary, " so um my iphone, iphone " loses "um", the repeated word shrinks to
// one, and the dictionary then turns it into "iPhone". The same kind of source under passthrough
// keeps "um" and the lower-case word and loses just the outer blanks. A snippet needs a cue such
// as "insert": its name alone is treated as ordinary words.
const PrepareCase kPrepareCases[] = {
    {"snippetIsUsedExactlyAsStored", "  Insert my signature. ", DraftPolicy::full,
     "Best, um, iphone user \n", true},
    {"withoutSnippetsTheWordsAreCleaned", "insert um my signature", DraftPolicy::withoutSnippets,
     "insert my signature", false},
    {"cueAloneStaysWords", "my signature", DraftPolicy::full, "my signature", false},
    {"fillersThenDictionary", " so um my iphone, iphone ", DraftPolicy::full, "so my iPhone",
     false},
    {"passthroughOnlyTrims", "  so um my iphone  ", DraftPolicy::passthrough, "so um my iphone",
     false},
    {"onlyAFiller", "um", DraftPolicy::full, nullptr, false},
    {"onlyAFillerPassesThrough", "um", DraftPolicy::passthrough, "um", false},
    {"blank", " \n\t ", DraftPolicy::passthrough, nullptr, false},
};

class PrepareCases : public testing::TestWithParam<PrepareCase>
{
};

TEST_P(PrepareCases, FollowThePolicy)
{
    const PrepareCase &c = GetParam();
    const std::expected<PreparedText, DraftFailure> prepared =
        DraftPipeline::prepare(QString::fromUtf8(c.source), c.policy, kEntries, kSnippets);
    // Leaves before the checks on a result, since reading the value of a failed expected would be
    // undefined.
    if (!c.text) {
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error(), DraftFailure::empty);
        return;
    }
    ASSERT_TRUE(prepared);
    EXPECT_EQ(*prepared, (PreparedText{QString::fromUtf8(c.text), c.isExactText}));
}

INSTANTIATE_TEST_SUITE_P(DraftPipeline, PrepareCases, testing::ValuesIn(kPrepareCases),
                         [](const auto &info) { return info.param.name; });

// Drafting with the rewrite

struct RewriteCall
{
    QString text;
    QString instructions;
    std::optional<QString> context;
};

class Drafting : public testing::Test
{
protected:
    using Outcome = std::expected<Draft, DraftError<RewriteRefused>>;

    // Runs one draft to its end and returns the outcome. The rewrite function notes its arguments
    // before it answers, so calls shows what was sent even when reply is an error.
    Outcome draft(DraftRequest request)
    {
        // A coroutine lambda reaches its captures through the closure object, not through a copy
        // in its frame. This local therefore has to live until the task has finished, which holds
        // because runTask() returns before the function does.
        RewriteFunction<RewriteRefused> rewrite = [this](QString text, QString instructions,
                                                         std::optional<QString> context)
            -> QCoro::Task<std::expected<QString, RewriteRefused>> {
            calls.append({text, instructions, context});
            co_return reply;
        };
        std::optional<Outcome> outcome =
            test::runTask(DraftPipeline::draft<RewriteRefused>(std::move(request), rewrite));
        // Throws if the task gave no result, which fails the test instead of comparing an empty
        // outcome.
        return outcome.value();
    }

    static DraftRequest request(const QString &source, std::optional<QString> instructions,
                                DraftPolicy policy = DraftPolicy::full)
    {
        return {source, policy, std::move(instructions), u"context"_s, kEntries, kSnippets};
    }

    // The blanks and the lower-case word show whether the reply was trimmed and passed through the
    // dictionary. GoogleTest makes a new fixture for each test, so a changed reply or a recorded
    // call does not leak into the next one.
    std::expected<QString, RewriteRefused> reply = u" rewritten iphone \n"_s;
    QList<RewriteCall> calls;
};

TEST_F(Drafting, WithoutInstructionsNothingIsRewritten)
{
    EXPECT_EQ(draft(request(u"so um my iphone"_s, std::nullopt)),
              (Draft{u"so my iPhone"_s, false, false}));
    // A snippet skips the rewrite even though instructions are given, and keeps its trailing line
    // break.
    EXPECT_EQ(draft(request(u"insert my signature"_s, u"formal"_s)),
              (Draft{kSnippets[0].text, true, false}));
    EXPECT_TRUE(calls.isEmpty());
}

// Empty instructions are not the same as absent ones: the rewrite still runs. It receives the
// prepared "so my iPhone", and its reply " rewritten iphone \n" is trimmed and corrected to
// "rewritten iPhone".
TEST_F(Drafting, EmptyInstructionsStillRewrite)
{
    EXPECT_EQ(draft(request(u"so um my iphone"_s, u""_s)),
              (Draft{u"rewritten iPhone"_s, false, true}));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].text, u"so my iPhone"_s);
    // A null QString equals an empty one, so this holds for either.
    EXPECT_EQ(calls[0].instructions, QString());
    EXPECT_EQ(calls[0].context, u"context"_s);
}

// Passthrough also governs the reply: it is still trimmed, but the dictionary is not applied and
// "iphone" stays.
TEST_F(Drafting, ReplyWithoutDictionaryUnderPassthrough)
{
    EXPECT_EQ(draft(request(u"so um"_s, u"short"_s, DraftPolicy::passthrough)),
              (Draft{u"rewritten iphone"_s, false, true}));
}

struct LengthCase
{
    const char *name;
    qsizetype sourceLength;
    qsizetype instructionsLength;
    std::optional<DraftFailure> failure;
};

// The limits are inclusive: 20'000 and 8'000 units pass and one more fails. When both are over,
// the source is the one reported.
constexpr LengthCase kLengthCases[] = {
    {"bothAtTheirLimits", 20'000, 8'000, std::nullopt},
    {"sourceOneOver", 20'001, 8'000, DraftFailure::sourceTooLong},
    {"instructionsOneOver", 20'000, 8'001, DraftFailure::instructionsTooLong},
    {"sourceIsTestedFirst", 20'001, 8'001, DraftFailure::sourceTooLong},
};

// Drafting is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class LengthCases : public Drafting, public testing::WithParamInterface<LengthCase>
{
};

TEST_P(LengthCases, AreCheckedOnThePreparedText)
{
    // Spaces around the source are trimmed before its length counts.
    const QString source = u"   "_s + QString(GetParam().sourceLength, u'a') + u"   "_s;
    // Passthrough keeps the long run of letters as it is apart from trimming, so the length that
    // is checked is the one in the row.
    const Outcome outcome = draft(
        request(source, QString(GetParam().instructionsLength, u'i'), DraftPolicy::passthrough));
    if (!GetParam().failure) {
        EXPECT_TRUE(outcome);
        EXPECT_EQ(calls.size(), 1);
        return;
    }
    ASSERT_FALSE(outcome);
    EXPECT_EQ(std::get<DraftFailure>(outcome.error()), *GetParam().failure);
    EXPECT_TRUE(calls.isEmpty()) << "nothing is sent";
}

INSTANTIATE_TEST_SUITE_P(DraftPipeline, LengthCases, testing::ValuesIn(kLengthCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(Drafting, FailuresCarryTheirMessages)
{
    // With its filler removed the source is empty, so this fails in preparation, before the reply
    // matters.
    const Outcome empty = draft(request(u" um "_s, u"x"_s));
    ASSERT_FALSE(empty);
    EXPECT_EQ(VoiceRecovery::describe(empty.error()), u"there's nothing to rewrite."_s);

    // A blank reply is a failure of its own, separate from an empty source, and has its own
    // message.
    reply = u" \n "_s;
    const Outcome blank = draft(request(u"hello"_s, u"x"_s));
    ASSERT_FALSE(blank);
    EXPECT_TRUE(std::holds_alternative<EmptyDraftError>(blank.error()));
    EXPECT_EQ(VoiceRecovery::describe(blank.error()), u"nothing came back. try again."_s);

    reply = std::unexpected(RewriteRefused{u"sign in again."_s});
    const Outcome refused = draft(request(u"hello"_s, u"x"_s));
    ASSERT_FALSE(refused);
    // The error of the rewrite function keeps its type inside the variant, so a caller can still
    // handle it apart from the pipeline's own failures.
    EXPECT_EQ(std::get<RewriteRefused>(refused.error()), RewriteRefused{u"sign in again."_s});

    EXPECT_EQ(message(DraftFailure::sourceTooLong),
              u"that's too long to rewrite. shorten it and try again."_s);
    EXPECT_EQ(
        message(DraftFailure::instructionsTooLong),
        u"these style instructions are too long to send. shorten the style, then try again."_s);
    EXPECT_EQ(VoiceRecovery::describe(TranscriptionTimeoutError{}),
              u"speech recognition timed out. try again."_s);
}

// Recovery of the words at the end of a recognition

struct FinishCase
{
    const char *name;
    const char *text;
    bool complete;
    // Refuses unfinished words; a complete transcript is kept regardless.
    bool strict;
    bool kept;
};

// Completeness decides first: a complete text is kept even when it is empty. An unfinished one
// must hold something besides blanks and must not be strict. Whatever is kept is not trimmed, so "
// partial words " retains both spaces.
constexpr FinishCase kFinishCases[] = {
    {"completeIsKeptAsItIs", "  final words ", true, true, true},
    {"completeEvenWhenEmpty", "", true, false, true},
    {"unfinishedWordsAreRecoveredUntrimmed", " partial words ", false, false, true},
    {"unfinishedBlankIsLost", " \n ", false, false, false},
    {"strictDropsUnfinishedWords", "partial words", false, true, false},
};

class FinishCases : public testing::TestWithParam<FinishCase>
{
};

TEST_P(FinishCases, KeepWhatSurvives)
{
    const FinishCase &c = GetParam();
    const std::optional<TranscriptFinish> finish =
        TranscriptRecovery::finish(QString::fromUtf8(c.text), c.complete, c.strict);
    if (!c.kept) {
        EXPECT_FALSE(finish);
        return;
    }
    // The flag is carried along with the text, so a caller can tell recovered words from a
    // finished transcript.
    EXPECT_EQ(finish, (TranscriptFinish{QString::fromUtf8(c.text), c.complete}));
}

INSTANTIATE_TEST_SUITE_P(TranscriptRecovery, FinishCases, testing::ValuesIn(kFinishCases),
                         [](const auto &info) { return info.param.name; });

TEST(TranscriptRecovery, WordsHeardBeforeAFailureSurvive)
{
    // The engine dropped out after the first item was final and while the second was still
    // arriving: the words so far are recovered, not rewritten.
    TranscriptAssembler assembler;
    assembler.complete(u"a"_s, u"First part."_s);
    assembler.appendDelta(u"b"_s, u" and then"_s);
    // Commits a third item that has received no words. It adds nothing to the text.
    assembler.commit(u"c"_s);
    ASSERT_FALSE(assembler.isComplete());

    const std::optional<TranscriptFinish> finish =
        TranscriptRecovery::finish(assembler.text(), assembler.isComplete(), false);
    EXPECT_EQ(finish, (TranscriptFinish{u"First part. and then"_s, false}));
    // nonEmpty() trims what it returns, whereas finish() above leaves the text as it is.
    EXPECT_EQ(VoiceRecovery::nonEmpty(u"\n  First part. \n"_s), u"First part."_s);
    EXPECT_EQ(VoiceRecovery::nonEmpty(u" \n "_s), std::unexpected(EmptyDraftError{}));
    EXPECT_EQ(VoiceRecovery::unfinished,
              "transcription didn't finish. recovered words are saved and were not rewritten."_L1);
}

// Stale engine errors

struct StaleErrorCase
{
    const char *name;
    EnginePhase phase;
    // Signed offset of the error from the cut-off. Zero is still cleared, so the cut-off itself
    // counts as old; one second later does not.
    qint64 secondsAfterCutOff;
    const char *stateCommand; // nullptr: absent
    const char *givenCommand; // nullptr: absent
    // Needs the error phase, a time no later than the cut-off and matching commands. Two absent
    // commands match, but an absent one does not match "c1".
    bool cleared;
};

constexpr StaleErrorCase kStaleErrorCases[] = {
    {"errorOfThisCommandBeforeTheCutOff", EnginePhase::error, -5, "c1", "c1", true},
    {"errorAtTheCutOff", EnginePhase::error, 0, "c1", "c1", true},
    {"bothWithoutACommand", EnginePhase::error, -5, nullptr, nullptr, true},
    {"errorAfterTheCutOff", EnginePhase::error, 1, "c1", "c1", false},
    {"errorOfAnotherCommand", EnginePhase::error, -5, "c2", "c1", false},
    {"commandOnOneSideOnly", EnginePhase::error, -5, "c1", nullptr, false},
    {"notAnError", EnginePhase::recording, -5, "c1", "c1", false},
};

class StaleErrors : public testing::TestWithParam<StaleErrorCase>
{
};

TEST_P(StaleErrors, ClearOnlyAnOldErrorOfTheSameCommand)
{
    const StaleErrorCase &c = GetParam();
    // A fixed moment, so the result does not depend on the clock.
    const QDateTime cutOff = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const QDateTime expires = cutOff.addSecs(600);
    const QDateTime updatedAt = cutOff.addSecs(c.secondsAfterCutOff);
    const auto command = [](const char *id) {
        return id ? std::optional(QString::fromLatin1(id)) : std::nullopt;
    };
    // Optional parts are filled in, apart from the command where a row leaves it out, so a part
    // that is wrongly left behind after clearing would show.
    const EngineState state(c.phase, u"that failed"_s, expires, command(c.stateCommand),
                            DictationProcessingMode::ai, u"online"_s, u"summary"_s,
                            DictationWritingSnapshot(), updatedAt);

    const EngineState result =
        VoiceRecovery::clearingStaleError(state, cutOff, command(c.givenCommand));
    // A state that does not qualify comes back unchanged, error text included.
    if (!c.cleared) {
        EXPECT_EQ(result, state);
        return;
    }
    // Clearing goes to idle and empties the error, the command and the other details of the
    // dictation. The expiry and the update time survive, so clearing neither extends the session
    // nor makes the state look newer.
    EXPECT_EQ(result,
              EngineState(EnginePhase::idle, std::nullopt, expires, std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, updatedAt));
}

INSTANTIATE_TEST_SUITE_P(VoiceRecovery, StaleErrors, testing::ValuesIn(kStaleErrorCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
