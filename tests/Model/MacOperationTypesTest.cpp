/*
 * Pins down the value types an operation is described with: its kind, state, cues, errors, and the
 * texts its result shows and keeps. Most checks are tables: a row holds the input and the expected
 * outcome, one parameterised test reads it through GetParam, and the row's name becomes part of
 * the test's name. The cases share no state and need no event loop, so a row can be added or moved
 * freely.
 */
#include "Desktop/MacFeedbackCue.h"
#include "Desktop/MacOperationError.h"
#include "Model/MacOperationKind.h"
#include "Model/MacOperationRequest.h"
#include "Model/MacOperationResult.h"
#include "Model/MacOperationState.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

struct KindRow
{
    // GoogleTest takes this as the test's name suffix, so it must be unique in its table and hold
    // only letters, digits and underscores.
    const char *name;
    QString raw;
    // None means that the text must be rejected.
    std::optional<MacOperationKind> kind;
};

class MacOperationKindFromRaw : public testing::TestWithParam<KindRow>
{
};

TEST_P(MacOperationKindFromRaw, ExactTextOnly)
{
    const KindRow &row = GetParam();
    const std::optional<MacOperationKind> kind = MacOperationKind::fromRaw(row.raw);
    // An assertion, so that a mismatch ends the test here and row.kind surely holds a value when
    // it is read below.
    ASSERT_EQ(kind.has_value(), row.kind.has_value());
    if (kind) {
        EXPECT_EQ(*kind, *row.kind);
        // The way back must give the same text, so the accepted spelling is also the one written
        // out.
        EXPECT_EQ(kind->toRaw(), row.raw);
    }
}

// Each rejected spelling is close to an accepted one: "ScreenshotReply" differs only in its first
// letter, "screenshotreply" only in the capital R, " dictation" only in the leading space. A
// parser that folded case or trimmed would fail here.
INSTANTIATE_TEST_SUITE_P(
    Texts, MacOperationKindFromRaw,
    testing::Values(KindRow{"dictation", u"dictation"_s, MacOperationKind::dictation},
                    KindRow{"transform", u"transform"_s, MacOperationKind::transform},
                    KindRow{"command", u"command"_s, MacOperationKind::command},
                    KindRow{"screenshotReply", u"screenshotReply"_s,
                            MacOperationKind::screenshotReply},
                    KindRow{"capitalised", u"ScreenshotReply"_s, std::nullopt},
                    KindRow{"allLower", u"screenshotreply"_s, std::nullopt},
                    KindRow{"padded", u" dictation"_s, std::nullopt},
                    KindRow{"empty", QString(), std::nullopt}),
    [](const testing::TestParamInfo<KindRow> &info) { return std::string(info.param.name); });

TEST(MacOperationKind, HashesEachKindApart)
{
    // Five entries with dictation given twice: the set must fold the equal pair and keep the rest
    // apart, which leaves 4.
    const QSet<MacOperationKind> kinds{MacOperationKind::dictation, MacOperationKind::transform,
                                       MacOperationKind::command, MacOperationKind::screenshotReply,
                                       MacOperationKind::dictation};
    EXPECT_EQ(kinds.size(), 4);
    EXPECT_TRUE(kinds.contains(MacOperationKind::command));
}

TEST(MacOperationState, ProcessingEqualsOnlyTheSameStatus)
{
    const auto transforming = MacOperationState::processingWith(u"transforming"_s);
    EXPECT_EQ(transforming, MacOperationState::processingWith(u"transforming"_s));
    EXPECT_NE(transforming, MacOperationState::processingWith(u"retrying"_s));
    // Each of these is compared with the processing state and also with a second copy of itself,
    // so an equality that broke for states without a status would show too.
    for (const MacOperationState::Case other :
         {MacOperationState::idle, MacOperationState::preparing, MacOperationState::listening,
          MacOperationState::inserting, MacOperationState::completed,
          MacOperationState::recoverable, MacOperationState::cancelled}) {
        EXPECT_NE(transforming, MacOperationState(other)) << other;
        EXPECT_EQ(MacOperationState(other), MacOperationState(other)) << other;
    }
    EXPECT_EQ(MacOperationState(), MacOperationState(MacOperationState::idle));
}

TEST(MacOperationState, StatusTextsAreExact)
{
    // The wording is spelled out here instead of being taken from the constants, so a change to a
    // constant fails until this list follows it.
    EXPECT_EQ(MacOperationState::transcribing, "transcribing"_L1);
    EXPECT_EQ(MacOperationState::transforming, "transforming"_L1);
    EXPECT_EQ(MacOperationState::draftingReply, "drafting reply"_L1);
    EXPECT_EQ(MacOperationState::retrying, "retrying"_L1);
    EXPECT_EQ(MacOperationState::rewritingDictation, "rewriting with OpenAI"_L1);
    EXPECT_EQ(MacOperationState::followingInstruction, "following your instruction"_L1);
}

// One state with both of its coarser readings: whether it is at rest, and the phase the model
// sees.
struct StateRow
{
    const char *name;
    MacOperationState state;
    bool atRest;
    MacOperations::Phase phase;
};

class MacOperationStateRest : public testing::TestWithParam<StateRow>
{
};

TEST_P(MacOperationStateRest, RestAndPhase)
{
    const StateRow &row = GetParam();
    EXPECT_EQ(row.state.isAtRest(), row.atRest);
    // Busy must be the exact opposite of at rest, so no state can be both or neither.
    EXPECT_EQ(row.state.isBusy(), !row.atRest);
    EXPECT_EQ(row.state.phase(), row.phase);
}

using Phase = MacOperations::Phase;
// The eight states fold into five phases. Idle, completed, recoverable and cancelled all read as
// atRest, so the phase alone can't tell how an operation ended.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacOperationStateRest,
    testing::Values(StateRow{"idle", MacOperationState::idle, true, Phase::atRest},
                    StateRow{"preparing", MacOperationState::preparing, false, Phase::preparing},
                    StateRow{"listening", MacOperationState::listening, false, Phase::listening},
                    StateRow{"processing", MacOperationState::processingWith(u"transcribing"_s),
                             false, Phase::processing},
                    StateRow{"inserting", MacOperationState::inserting, false, Phase::inserting},
                    StateRow{"completed", MacOperationState::completed, true, Phase::atRest},
                    StateRow{"recoverable", MacOperationState::recoverable, true, Phase::atRest},
                    StateRow{"cancelled", MacOperationState::cancelled, true, Phase::atRest}),
    [](const testing::TestParamInfo<StateRow> &info) { return std::string(info.param.name); });

TEST(MacFeedbackCue, ListedInOrder)
{
    // Checks the order as well as the members, since other tests pick a made sound by its position
    // in this list.
    EXPECT_EQ(allFeedbackCues, (std::array{MacFeedbackCue::start, MacFeedbackCue::stop,
                                           MacFeedbackCue::success, MacFeedbackCue::failure}));
}

TEST(MacOperationError, Descriptions)
{
    // An error of kind message passes its own text through, while uncertain carries none and gets
    // a fixed sentence.
    EXPECT_EQ(message(MacOperationError{MacOperationError::Kind::message,
                                        u"sign in and allow sending text to OpenAI to rewrite."_s}),
              u"sign in and allow sending text to OpenAI to rewrite."_s);
    EXPECT_EQ(message(MacOperationError{MacOperationError::Kind::uncertain, {}}),
              u"talmora can't tell whether that went in. check before trying again; your words "
              "are saved here."_s);
}

// A result's kind and text with what the user should see; the words heard are the same for all
// rows and are set in the test.
struct VisibleRow
{
    const char *name;
    MacOperationKind kind;
    QString text;
    QString visible;
};

class MacOperationResultVisibleText : public testing::TestWithParam<VisibleRow>
{
};

TEST_P(MacOperationResultVisibleText, FallsBackToWordsOnlyForInstructions)
{
    const VisibleRow &row = GetParam();
    MacOperationResult result;
    result.kind = row.kind;
    // Differs from every text in the table, so a row shows whether the words or the text were
    // chosen.
    result.raw = u"make it shorter"_s;
    result.text = row.text;
    EXPECT_EQ(result.visibleText(), row.visible);
    // The model's result holds its kind as text rather than as the enumeration, and must still
    // come to the same choice.
    EXPECT_EQ(result.toModelResult().visibleText(), row.visible);
}

// With an empty text, a command and a screenshot reply show the instruction "make it shorter",
// while a dictation and a transform show nothing. Once there is a text, such as "done.", it wins
// for a command and a dictation alike.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MacOperationResultVisibleText,
    testing::Values(
        VisibleRow{"emptyCommand", MacOperationKind::command, {}, u"make it shorter"_s},
        VisibleRow{"emptyReply", MacOperationKind::screenshotReply, {}, u"make it shorter"_s},
        VisibleRow{"emptyDictation", MacOperationKind::dictation, {}, {}},
        VisibleRow{"emptyTransform", MacOperationKind::transform, {}, {}},
        VisibleRow{"commandWithText", MacOperationKind::command, u"done."_s, u"done."_s},
        VisibleRow{"dictationWithText", MacOperationKind::dictation, u"done."_s, u"done."_s}),
    [](const testing::TestParamInfo<VisibleRow> &info) { return std::string(info.param.name); });

struct KeptRow
{
    const char *name;
    // None stands for no request at all, which the functions under test receive as a null pointer.
    std::optional<MacOperationKind> kind;
    QString text;
    QString original;
};

class MacOperationResultKeptText : public testing::TestWithParam<KeptRow>
{
};

TEST_P(MacOperationResultKeptText, ChosenByTheRequestsKind)
{
    const KeptRow &row = GetParam();
    std::optional<MacOperationRequest> request;
    if (row.kind) {
        request.emplace();
        request->kind = *row.kind;
        request->source = u"the selected text"_s;
    }
    // Points into the local request above, so it holds only for this test; both functions must
    // accept null.
    const MacOperationRequest *held = request ? &*request : nullptr;
    // The words passed here and the request's source are different strings, so the outcome tells
    // which one was kept.
    EXPECT_EQ(keptText(held, u"words heard"_s), row.text);
    EXPECT_EQ(keptOriginal(held), row.original);
}

// For a command the words heard are only the instruction, so the selected text is kept instead. A
// dictation and a transform keep "words heard" with the selected text as original. A screenshot
// reply keeps neither, even though its source is set, and without a request the words survive with
// no original.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MacOperationResultKeptText,
    testing::Values(
        KeptRow{"dictation", MacOperationKind::dictation, u"words heard"_s, u"the selected text"_s},
        KeptRow{"transform", MacOperationKind::transform, u"words heard"_s, u"the selected text"_s},
        KeptRow{"command", MacOperationKind::command, u"the selected text"_s,
                u"the selected text"_s},
        KeptRow{"screenshotReply", MacOperationKind::screenshotReply, {}, {}},
        KeptRow{"noRequest", std::nullopt, u"words heard"_s, {}}),
    [](const testing::TestParamInfo<KeptRow> &info) { return std::string(info.param.name); });

TEST(MacOperationResult, ModelResultCarriesTheSnapshot)
{
    MacOperationResult result;
    // A fresh id instead of a null one, so that a copy which forgot the id would be noticed.
    result.id = QUuid::createUuid();
    result.kind = MacOperationKind::screenshotReply;
    result.raw = u"raw"_s;
    result.text = u"text"_s;
    result.original = u"original"_s;
    result.message = u"message"_s;
    result.inserted = true;
    // Filled by position: mode, shape, polish, casing, punctuation, engine. The six values all
    // differ, so two fields swapped on the way to the model's result would fail below.
    result.writing = {u"formal"_s,    u"email"_s,   u"proper"_s,
                      u"lowercase"_s, u"minimal"_s, u"cloud"_s};
    result.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);

    const MacOperations::Result model = result.toModelResult();
    EXPECT_EQ(model.id, result.id);
    // The kind crosses as its raw text, the same spelling that fromRaw accepts.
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

TEST(MacWritingSnapshot, DefaultsToTheCoresDefaultTone)
{
    // Ties the snapshot's default to the writing mode's own default, so that changing one without
    // the other fails.
    EXPECT_EQ(MacWritingSnapshot().modeID, WritingMode::defaultID.toString());
    EXPECT_FALSE(MacWritingSnapshot().engine);
}

} // namespace
