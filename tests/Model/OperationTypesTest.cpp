/*
 * Pins down the small value types that describe an operation: how a kind is read from text, when
 * two states are equal or at rest, and which words a result shows or keeps. Most checks are
 * table-driven: a row struct holds the input and the expected answer, a TEST_P body compares them,
 * and the row's name becomes the test's name. The remaining tests each fix one fact, such as the
 * order of the cues or an exact wording. No state is shared between tests, so they can run in any
 * order.
 */
#include "Desktop/FeedbackCue.h"
#include "Desktop/OperationError.h"
#include "Model/OperationKind.h"
#include "Model/OperationRequest.h"
#include "Model/OperationResult.h"
#include "Model/OperationState.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct KindRow
{
    // Ends up as the gtest case suffix, so it must be non-empty, unique in the suite and made of
    // letters and digits.
    const char *name;
    QString raw;
    // Empty when the text must be refused.
    std::optional<OperationKind> kind;
};

class OperationKindFromRaw : public testing::TestWithParam<KindRow>
{
};

// The ASSERT leaves the body when only one side has a value, so the dereferences below run only
// when both do. An accepted text must also come back unchanged from toRaw.
TEST_P(OperationKindFromRaw, ExactTextOnly)
{
    const KindRow &row = GetParam();
    const std::optional<OperationKind> kind = OperationKind::fromRaw(row.raw);
    ASSERT_EQ(kind.has_value(), row.kind.has_value());
    if (kind) {
        EXPECT_EQ(*kind, *row.kind);
        EXPECT_EQ(kind->toRaw(), row.raw);
    }
}

// The refused rows show that fromRaw neither folds case nor trims: one changed capital or one
// leading space is enough for no kind. A null string gives no kind either.
INSTANTIATE_TEST_SUITE_P(
    Texts, OperationKindFromRaw,
    testing::Values(KindRow{"dictation", u"dictation"_s, OperationKind::dictation},
                    KindRow{"transform", u"transform"_s, OperationKind::transform},
                    KindRow{"command", u"command"_s, OperationKind::command},
                    KindRow{"screenshotReply", u"screenshotReply"_s,
                            OperationKind::screenshotReply},
                    KindRow{"capitalised", u"ScreenshotReply"_s, std::nullopt},
                    KindRow{"allLower", u"screenshotreply"_s, std::nullopt},
                    KindRow{"padded", u" dictation"_s, std::nullopt},
                    KindRow{"empty", QString(), std::nullopt}),
    [](const testing::TestParamInfo<KindRow> &info) { return std::string(info.param.name); });

TEST(OperationKind, HashesEachKindApart)
{
    // Dictation is listed twice on purpose: five entries must shrink to four, which shows both
    // that equal kinds collapse and that the four kinds stay distinct.
    const QSet<OperationKind> kinds{OperationKind::dictation, OperationKind::transform,
                                    OperationKind::command, OperationKind::screenshotReply,
                                    OperationKind::dictation};
    EXPECT_EQ(kinds.size(), 4);
    EXPECT_TRUE(kinds.contains(OperationKind::command));
}

// A processing state carries its status text, and that text takes part in equality: "transforming"
// and "retrying" are different states although both are processing.
TEST(OperationState, ProcessingEqualsOnlyTheSameStatus)
{
    const auto transforming = OperationState::processingWith(u"transforming"_s);
    EXPECT_EQ(transforming, OperationState::processingWith(u"transforming"_s));
    EXPECT_NE(transforming, OperationState::processingWith(u"retrying"_s));
    // These cases are built without a status text, so each must equal a second copy of itself and
    // differ from the processing state.
    for (const OperationState::Case other :
         {OperationState::idle, OperationState::preparing, OperationState::listening,
          OperationState::inserting, OperationState::completed, OperationState::recoverable,
          OperationState::cancelled}) {
        EXPECT_NE(transforming, OperationState(other)) << other;
        EXPECT_EQ(OperationState(other), OperationState(other)) << other;
    }
    EXPECT_EQ(OperationState(), OperationState(OperationState::idle));
}

TEST(OperationState, StatusTextsAreExact)
{
    // The texts can't be derived from the constants' names: draftingReply has a space, and
    // rewritingDictation and followingInstruction are worded differently. Each is therefore
    // written out here.
    EXPECT_EQ(OperationState::transcribing, "transcribing"_L1);
    EXPECT_EQ(OperationState::transforming, "transforming"_L1);
    EXPECT_EQ(OperationState::draftingReply, "drafting reply"_L1);
    EXPECT_EQ(OperationState::retrying, "retrying"_L1);
    EXPECT_EQ(OperationState::rewritingDictation, "rewriting with OpenAI"_L1);
    EXPECT_EQ(OperationState::followingInstruction, "following your instruction"_L1);
}

struct StateRow
{
    const char *name;
    OperationState state;
    // The test also expects isBusy to be the exact opposite, so one flag fixes both answers.
    bool atRest;
    Operations::Phase phase;
};

class OperationStateRest : public testing::TestWithParam<StateRow>
{
};

TEST_P(OperationStateRest, RestAndPhase)
{
    const StateRow &row = GetParam();
    EXPECT_EQ(row.state.isAtRest(), row.atRest);
    EXPECT_EQ(row.state.isBusy(), !row.atRest);
    EXPECT_EQ(row.state.phase(), row.phase);
}

using Phase = Operations::Phase;
// Completed, recoverable and cancelled share Phase::atRest with idle, so the phase alone can't
// tell an ended operation from one that never began. The four busy states each have a phase of
// their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, OperationStateRest,
    testing::Values(StateRow{"idle", OperationState::idle, true, Phase::atRest},
                    StateRow{"preparing", OperationState::preparing, false, Phase::preparing},
                    StateRow{"listening", OperationState::listening, false, Phase::listening},
                    StateRow{"processing", OperationState::processingWith(u"transcribing"_s), false,
                             Phase::processing},
                    StateRow{"inserting", OperationState::inserting, false, Phase::inserting},
                    StateRow{"completed", OperationState::completed, true, Phase::atRest},
                    StateRow{"recoverable", OperationState::recoverable, true, Phase::atRest},
                    StateRow{"cancelled", OperationState::cancelled, true, Phase::atRest}),
    [](const testing::TestParamInfo<StateRow> &info) { return std::string(info.param.name); });

TEST(FeedbackCue, ListedInOrder)
{
    // Comparing the whole array checks length as well as order. The outer parentheses keep the
    // macro from splitting the braced list at its commas.
    EXPECT_EQ(allFeedbackCues, (std::array{FeedbackCue::start, FeedbackCue::stop,
                                           FeedbackCue::success, FeedbackCue::failure}));
}

TEST(OperationError, Descriptions)
{
    // Kind::message passes the carried text through unchanged.
    EXPECT_EQ(message(OperationError{OperationError::Kind::message,
                                     u"sign in and allow sending text to OpenAI to rewrite."_s}),
              u"sign in and allow sending text to OpenAI to rewrite."_s);
    // Kind::uncertain is given no text here and supplies its own fixed wording.
    EXPECT_EQ(message(OperationError{OperationError::Kind::uncertain, {}}),
              u"talmora can't tell whether that went in. check before trying again; your words "
              "are saved here."_s);
}

struct VisibleRow
{
    const char *name;
    OperationKind kind;
    QString text;
    QString visible;
};

class OperationResultVisibleText : public testing::TestWithParam<VisibleRow>
{
};

// The raw words are the same for every row, so a visible text of "make it shorter" can only come
// from the fallback.
TEST_P(OperationResultVisibleText, FallsBackToWordsOnlyForInstructions)
{
    const VisibleRow &row = GetParam();
    OperationResult result;
    result.kind = row.kind;
    result.raw = u"make it shorter"_s;
    result.text = row.text;
    EXPECT_EQ(result.visibleText(), row.visible);
    // The model's copy holds its kind as text rather than as an OperationKind, so its own
    // visibleText is checked against the same expectation.
    EXPECT_EQ(result.toModelResult().visibleText(), row.visible);
}

// With an empty text, command and screenshotReply show the raw words, while dictation and
// transform show nothing. A text that isn't empty wins: commandWithText shows "done." and not
// "make it shorter".
INSTANTIATE_TEST_SUITE_P(
    Kinds, OperationResultVisibleText,
    testing::Values(
        VisibleRow{"emptyCommand", OperationKind::command, {}, u"make it shorter"_s},
        VisibleRow{"emptyReply", OperationKind::screenshotReply, {}, u"make it shorter"_s},
        VisibleRow{"emptyDictation", OperationKind::dictation, {}, {}},
        VisibleRow{"emptyTransform", OperationKind::transform, {}, {}},
        VisibleRow{"commandWithText", OperationKind::command, u"done."_s, u"done."_s},
        VisibleRow{"dictationWithText", OperationKind::dictation, u"done."_s, u"done."_s}),
    [](const testing::TestParamInfo<VisibleRow> &info) { return std::string(info.param.name); });

struct KeptRow
{
    const char *name;
    // Empty means that no request is held, which reaches the functions as a null pointer.
    std::optional<OperationKind> kind;
    QString text;
    QString original;
};

class OperationResultKeptText : public testing::TestWithParam<KeptRow>
{
};

TEST_P(OperationResultKeptText, ChosenByTheRequestsKind)
{
    const KeptRow &row = GetParam();
    std::optional<OperationRequest> request;
    if (row.kind) {
        // Only the kind and the source are set; the other fields keep their defaults.
        request.emplace();
        request->kind = *row.kind;
        request->source = u"the selected text"_s;
    }
    const OperationRequest *held = request ? &*request : nullptr;
    EXPECT_EQ(keptText(held, u"words heard"_s), row.text);
    EXPECT_EQ(keptOriginal(held), row.original);
}

// A command keeps its source instead of the words heard, which were the instruction. A
// screenshotReply keeps neither, although the test supplies both. Without a request the words are
// still kept, but there is no original to keep with them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OperationResultKeptText,
    testing::Values(
        KeptRow{"dictation", OperationKind::dictation, u"words heard"_s, u"the selected text"_s},
        KeptRow{"transform", OperationKind::transform, u"words heard"_s, u"the selected text"_s},
        KeptRow{"command", OperationKind::command, u"the selected text"_s, u"the selected text"_s},
        KeptRow{"screenshotReply", OperationKind::screenshotReply, {}, {}},
        KeptRow{"noRequest", std::nullopt, u"words heard"_s, {}}),
    [](const testing::TestParamInfo<KeptRow> &info) { return std::string(info.param.name); });

// Each text is different, so two fields swapped in toModelResult would fail the comparison.
TEST(OperationResult, ModelResultCarriesTheSnapshot)
{
    OperationResult result;
    result.id = QUuid::createUuid();
    result.kind = OperationKind::screenshotReply;
    result.raw = u"raw"_s;
    result.text = u"text"_s;
    result.original = u"original"_s;
    result.message = u"message"_s;
    result.inserted = true;
    // Filled by position: modeID, shape, polish, casing, punctuation, engine. Reordering the
    // snapshot's members would shift these values and break the checks below.
    result.writing = {u"formal"_s,    u"email"_s,   u"proper"_s,
                      u"lowercase"_s, u"minimal"_s, u"cloud"_s};
    result.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);

    const Operations::Result model = result.toModelResult();
    EXPECT_EQ(model.id, result.id);
    // The kind crosses into the model as its raw text.
    EXPECT_EQ(model.kind, u"screenshotReply"_s);
    EXPECT_EQ(model.raw, u"raw"_s);
    EXPECT_EQ(model.text, u"text"_s);
    EXPECT_EQ(model.original, u"original"_s);
    EXPECT_EQ(model.message, u"message"_s);
    EXPECT_TRUE(model.inserted);
    EXPECT_EQ(model.modeID, u"formal"_s);
    EXPECT_EQ(model.shape, u"email"_s);
    EXPECT_EQ(model.polish, u"proper"_s);
    EXPECT_EQ(model.casing, u"lowercase"_s);
    EXPECT_EQ(model.punctuation, u"minimal"_s);
    EXPECT_EQ(model.engine, u"cloud"_s);
    EXPECT_EQ(model.createdAt, result.createdAt);
}

TEST(WritingSnapshot, DefaultsToTheCoresDefaultTone)
{
    EXPECT_EQ(WritingSnapshot().modeID, WritingMode::defaultID.toString());
    // A fresh snapshot names no engine, although it does already have a tone.
    EXPECT_FALSE(WritingSnapshot().engine);
}

} // namespace
