/*
 * Follows the operation controller from the start call to rest: refusals, a full dictation,
 * cancelling at different moments, speech that fails or ends early, an account that changes
 * midway, and the log. The tests steer an operation through the fake speech source and compare the
 * recorded states, cues, results and problems. Two rules recur: words the user has spoken survive
 * unless they are discarded on purpose, and nothing a source says after its operation has ended
 * may touch the controller. One operation can report several results, so tests often look at the
 * last.
 */
#include "OperationControllerFixture.h"

#include "Audio/CaptureError.h"
#include "Model/AppModelTexts.h"
#include "support/LogCapture.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

using State = OperationState;

// How a request is refused before anything starts.
struct RefusalCase
{
    const char *name;
    // A plain function pointer, so the lambdas in the table can't capture; whatever they change is
    // handed in by reference.
    void (*prepare)(OperationRequest &request, bool &valid, FakeRewrite &rewrite);
    // None: the request is accepted.
    std::optional<QLatin1StringView> problem;
};

// The AI route alone, without the instructions and the rewrite function it also needs; the cases
// add those one by one.
DictationWriting aiWriting()
{
    return defaultWriting(DictationProcessingMode::ai);
}

// The three refused AI cases each lack one thing: instructions, instructions with anything but
// white space, or the rewrite function. The ready case has both, and the local case shows that
// neither is needed there.
const RefusalCase kRefusals[] = {
    {"InvalidAccount", [](OperationRequest &, bool &valid, FakeRewrite &) { valid = false; },
     OperationController::permissionChangedText},
    {"AIRouteWithoutInstructions",
     [](OperationRequest &request, bool &, FakeRewrite &rewrite) {
         request.dictationWriting = aiWriting();
         request.transform = rewrite.function();
     },
     OperationController::instructionsNeededText},
    {"AIRouteWithBlankInstructions",
     [](OperationRequest &request, bool &, FakeRewrite &rewrite) {
         request.dictationWriting = aiWriting();
         request.instructions = u" \n\t"_s;
         request.transform = rewrite.function();
     },
     OperationController::instructionsNeededText},
    {"AIRouteWithoutRewrite",
     [](OperationRequest &request, bool &, FakeRewrite &) {
         request.dictationWriting = aiWriting();
         request.instructions = u"be brief"_s;
     },
     OperationController::rewriteUnavailableText},
    {"AIRouteReady",
     [](OperationRequest &request, bool &, FakeRewrite &rewrite) {
         request.dictationWriting = aiWriting();
         request.instructions = u"be brief"_s;
         request.transform = rewrite.function();
     },
     std::nullopt},
    {"LocalRouteNeedsNothing",
     [](OperationRequest &request, bool &, FakeRewrite &) {
         request.dictationWriting = defaultWriting(DictationProcessingMode::local);
     },
     std::nullopt},
};

class Refusal : public OperationControllerTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(Refusal, LeavesTheControllerAsItWas)
{
    OperationRequest given = request();
    // Switching valid off after the request was made still counts, as the request asks the fixture
    // each time.
    GetParam().prepare(given, valid, rewrite);
    // Taken before the attempt, to show that a refused start doesn't renew the id.
    const QUuid before = controller.id();

    const std::optional<QUuid> id = controller.startListening(given, speech);

    if (!GetParam().problem) {
        ASSERT_TRUE(id);
        // The event loop has had no turn since the call, so an accepted start can't have got
        // further than preparing.
        EXPECT_EQ(controller.state(), State(State::preparing));
        EXPECT_TRUE(problems.isEmpty());
        return;
    }
    EXPECT_FALSE(id);
    EXPECT_EQ(problems, QStringList{QString(*GetParam().problem)});
    EXPECT_EQ(controller.id(), before);
    EXPECT_EQ(controller.state(), State(State::idle));
    EXPECT_FALSE(controller.request());
    // An empty list rules out even a passing change, which comparing the final state alone would
    // miss.
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(cues.isEmpty());
    EXPECT_EQ(speech->starts, 0);
}

INSTANTIATE_TEST_SUITE_P(Begin, Refusal, testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationControllerTest, SavedChoicesThatCannotBeHonouredRefuseWithTheirConflict)
{
    OperationRequest given = request();
    given.dictationWriting = defaultWriting(DictationProcessingMode::local);
    // The local route needs nothing else, so this one unavailable choice is the sole reason for
    // the refusal.
    given.dictationWriting->unavailableChoices = {u"tone"_s};

    EXPECT_FALSE(controller.startListening(given, speech));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems.first(), *given.dictationWriting->conflict());
}

TEST_F(OperationControllerTest, ADictationGoesFromPreparingToListeningToReview)
{
    speech->finalWords = u"hello there"_s;
    const std::optional<QUuid> id = controller.startListening(request(), speech);
    ASSERT_TRUE(id);
    // The start call returns before the source has started; listening comes only after the event
    // loop has run.
    EXPECT_EQ(controller.state(), State(State::preparing));
    ASSERT_TRUE(waitForState(State::listening));
    speech->speak(u"hello"_s);
    speech->level(0.5f);
    controller.stopListening();
    ASSERT_TRUE(waitForRest());

    // The request names no target, so the words stop at review and the operation ends as
    // recoverable instead of completed.
    EXPECT_EQ(states,
              (QList<State>{State::preparing, State::listening,
                            State::processingWith(State::transcribing), State::recoverable}));
    EXPECT_EQ(cues,
              (QList<FeedbackCue>{FeedbackCue::start, FeedbackCue::stop, FeedbackCue::success}));
    // One run reports its result twice, first as ready and then as saved in the draft, which is
    // why the last one is examined below.
    EXPECT_EQ(messages(), (QStringList{QString(OperationController::readyText),
                                       QString(OperationController::savedInDraftText)}));
    // The final words are also sent out as a partial, so "hello" from speak is followed by "hello
    // there" from finish.
    EXPECT_EQ(partials, (QStringList{u"hello"_s, u"hello there"_s}));
    EXPECT_EQ(levels, QList<float>{0.5f});
    const OperationResult &result = results.last();
    EXPECT_EQ(result.id, *id);
    EXPECT_EQ(result.raw, u"hello there"_s);
    EXPECT_EQ(result.text, u"hello there"_s);
    EXPECT_FALSE(result.inserted);
    EXPECT_EQ(speech->finishes, 1);
    // Two partials arrived, but first_partial is timed once.
    EXPECT_EQ(stages, (QStringList{u"speech_ready"_s, u"first_partial"_s, u"final_transcript"_s,
                                   u"preparation"_s, u"recovery_save"_s, u"stop_to_review"_s}));
}

TEST_F(OperationControllerTest, CancelWhileListeningKeepsTheWordsHeardSoFar)
{
    const QUuid id = listen();
    speech->speak(u"words so far"_s);

    controller.cancel(false);

    ASSERT_EQ(results.size(), 1);
    const OperationResult &result = results.first();
    EXPECT_EQ(result.id, id);
    EXPECT_EQ(result.raw, u"words so far"_s);
    EXPECT_EQ(result.text, u"words so far"_s);
    EXPECT_EQ(result.message, OperationController::cancelledText);
    EXPECT_EQ(controller.result()->raw, u"words so far"_s);
    // The words are saved first and the state turns to cancelled after that, so recoverable is
    // passed through on the way.
    EXPECT_EQ(states.mid(states.size() - 2), (QList<State>{State::recoverable, State::cancelled}));
    EXPECT_EQ(cues.last(), FeedbackCue::stop);
    EXPECT_EQ(speech->cancels, 1);
    // The id is renewed and the request let go, so nothing still on its way from the source can
    // match the ended operation.
    EXPECT_NE(controller.id(), id);
    EXPECT_FALSE(controller.request());
}

TEST_F(OperationControllerTest, CancelWhileProcessingACommandKeepsTheSelectedText)
{
    OperationRequest given = request(OperationKind::command);
    given.source = u"the selection"_s;
    // The command is still being heard when it is cancelled below, so no rewrite has been asked
    // for.
    listen(given);
    speech->speak(u"make it shorter"_s);

    controller.cancel(false);

    ASSERT_EQ(results.size(), 1);
    // The spoken instruction stays in raw, while text falls back to the selection, the same choice
    // keptText makes for a command.
    EXPECT_EQ(results.first().raw, u"make it shorter"_s);
    EXPECT_EQ(results.first().text, u"the selection"_s);
    EXPECT_EQ(results.first().original, u"the selection"_s);
}

TEST_F(OperationControllerTest, CancelAtRestKeepsTheLastResultUnlessDiscarding)
{
    dictate(request(), u"kept words"_s);
    // Counted after the dictation's own reports, so that the cancel at rest can be shown to add
    // none.
    const qsizetype reported = results.size();

    controller.cancel(false);
    // The state becomes cancelled even though nothing was running, yet the result stays until a
    // cancel with true discards it.
    EXPECT_EQ(controller.state(), State(State::cancelled));
    ASSERT_TRUE(controller.result());
    EXPECT_EQ(controller.result()->text, u"kept words"_s);
    EXPECT_EQ(results.size(), reported);

    controller.cancel(true);
    EXPECT_FALSE(controller.result());
    EXPECT_TRUE(controller.partial().isEmpty());
    // Still the cue of the dictation itself: neither cancel at rest made a sound.
    EXPECT_EQ(cues.last(), FeedbackCue::success);
}

TEST_F(OperationControllerTest, CancelDiscardingWordsReportsNothing)
{
    listen();
    speech->speak(u"never mind"_s);

    // With true the words are dropped instead of being handed over as a result, and the partial is
    // cleared as well.
    controller.cancel(true);

    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(controller.result());
    EXPECT_TRUE(controller.partial().isEmpty());
    EXPECT_EQ(controller.state(), State(State::cancelled));
}

TEST_F(OperationControllerTest, WordsOfAnEarlierOperationAreIgnored)
{
    listen();
    // Keeps the first source at hand after the fixture's pointer moves to the second, so it can
    // speak out of turn.
    const std::shared_ptr<FakeSpeechSource> earlier = speech;
    controller.cancel(true);
    speech = std::make_shared<FakeSpeechSource>();
    listen();
    speech->speak(u"current words"_s);
    // Empties what the current source has just sent, so anything found later must have come from
    // the earlier one.
    partials.clear();

    // Tries all three ways a source can report: live words, level and final words. A final
    // delivery let through here would end the second dictation.
    earlier->speak(u"old words"_s);
    earlier->level(0.9f);
    earlier->deliver(u"old final words"_s);

    EXPECT_EQ(controller.partial(), u"current words"_s);
    EXPECT_TRUE(partials.isEmpty());
    EXPECT_TRUE(levels.isEmpty());
    EXPECT_EQ(controller.state(), State(State::listening));
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(OperationControllerTest, StopWhilePreparingCancelsWithoutTheStopCue)
{
    ASSERT_TRUE(controller.startListening(request(), speech));

    // No turn of the event loop has passed, so the source hasn't started yet, and the stop acts as
    // a cancel with no words to keep.
    controller.stopListening();

    EXPECT_EQ(controller.state(), State(State::cancelled));
    EXPECT_TRUE(cues.isEmpty());
    // The start that was under way comes to nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return speech->starts == 1; }, timeout));
    // The source has now started successfully, but that must neither bring the operation back to
    // listening nor sound the start cue.
    EXPECT_EQ(controller.state(), State(State::cancelled));
    EXPECT_TRUE(cues.isEmpty());
}

TEST_F(OperationControllerTest, ASecondDictationWhileListeningIsRefused)
{
    const QUuid id = listen();
    const auto second = std::make_shared<FakeSpeechSource>();

    EXPECT_FALSE(controller.startListening(request(), second));

    EXPECT_EQ(problems, QStringList{QString(busyText)});
    EXPECT_EQ(controller.id(), id);
    EXPECT_EQ(controller.state(), State(State::listening));
    // The refusal touches neither source: the first goes on listening and the second is never
    // started.
    EXPECT_EQ(speech->cancels, 0);
    EXPECT_EQ(second->starts, 0);
}

struct FinishCase
{
    const char *name;
    // False means that the final words come while the user is still dictating, without a stop
    // having asked for them.
    bool released;
    std::optional<QString> notice;
    // The message of a run that stops at review; none: the words are inserted.
    std::optional<QString> message;
};

// The engine's notice outranks the controller's own message. Without a notice, an early end gives
// cutShortText; with one, the notice is reported whether or not the key was released. Only a
// release without a notice leads to insertion.
const FinishCase kFinishes[] = {
    {"AfterReleaseWithoutNotice", true, std::nullopt, std::nullopt},
    {"BeforeReleaseIsCutShort", false, std::nullopt, QString(OperationController::cutShortText)},
    {"EnginesOwnNoticeAfterRelease", true, u"local recognition fell behind."_s,
     u"local recognition fell behind."_s},
    {"EnginesOwnNoticeBeforeRelease", false, u"local recognition fell behind."_s,
     u"local recognition fell behind."_s},
};

class Finish : public OperationControllerTest, public testing::WithParamInterface<FinishCase>
{
};

TEST_P(Finish, NoticeDecidesWhetherTheWordsGoFurther)
{
    OperationRequest given = request();
    // Target, external and automaticallyInsert are all set, so the words would go in by themselves
    // unless the finish holds them back.
    given.target = destination;
    given.external = true;
    given.automaticallyInsert = true;
    listen(given);
    if (GetParam().released)
        controller.stopListening();

    // finalWords is left unset, so the stop delivers nothing by itself and this is the only final
    // delivery.
    speech->deliver(u"um the final words"_s, GetParam().notice);
    ASSERT_TRUE(waitForRest());

    const OperationResult &result = results.last();
    // raw keeps the words as heard, "um" included, while text and the insertion get the tidied
    // "the final words".
    EXPECT_EQ(result.raw, u"um the final words"_s);
    if (!GetParam().message) {
        EXPECT_TRUE(result.inserted);
        EXPECT_EQ(destination->inserted, QStringList{u"the final words"_s});
        return;
    }
    EXPECT_EQ(result.message, *GetParam().message);
    // The words were prepared (fillers gone) but go no further.
    EXPECT_EQ(result.text, u"the final words"_s);
    EXPECT_FALSE(result.inserted);
    EXPECT_TRUE(destination->inserted.isEmpty());
    EXPECT_EQ(controller.state(), State(State::recoverable));
    EXPECT_EQ(cues.last(), FeedbackCue::failure);
}

INSTANTIATE_TEST_SUITE_P(HandleFinish, Finish, testing::ValuesIn(kFinishes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationControllerTest, ASpeechStartFailureEndsInReviewWithItsDescription)
{
    speech->startFailure = SpeechStartError{CaptureError{u"the microphone is busy."_s}};

    const std::optional<QUuid> id = controller.startListening(request(), speech);
    ASSERT_TRUE(waitForRest());

    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first().id, *id);
    EXPECT_EQ(results.first().message, u"the microphone is busy."_s);
    EXPECT_EQ(controller.state(), State(State::recoverable));
    // Listening never began, so the failure cue stands alone with no start cue before it.
    EXPECT_EQ(cues, QList<FeedbackCue>{FeedbackCue::failure});
    // The source is cancelled even though its start failed.
    EXPECT_EQ(speech->cancels, 1);
}

TEST_F(OperationControllerTest, AnAccountChangeWhileListeningEndsWithTheWordsKept)
{
    const QUuid id = listen();
    speech->speak(u"first words"_s);
    // Changing the switch does nothing at once; the controller notices when the source next
    // speaks.
    valid = false;

    speech->speak(u"first words and more"_s);

    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first().id, id);
    // The words that arrive with the failed check are not taken in: "first words and more" is
    // dropped and "first words" is kept.
    EXPECT_EQ(results.first().raw, u"first words"_s);
    EXPECT_EQ(results.first().text, u"first words"_s);
    EXPECT_EQ(results.first().message, OperationController::changedMidwayText);
    EXPECT_EQ(controller.state(), State(State::recoverable));
    EXPECT_EQ(cues.last(), FeedbackCue::failure);
    EXPECT_NE(controller.id(), id);
    EXPECT_FALSE(controller.request());
    EXPECT_EQ(speech->cancels, 1);
    // Whatever the source still says belongs to no operation.
    speech->deliver(u"first words and more"_s);
    EXPECT_EQ(results.size(), 1);
}

TEST_F(OperationControllerTest, NoLogLineHoldsTheWords)
{
    // Installed before the dictation so that it catches the run's lines; the rule switches on the
    // category's info messages.
    const LogCapture log(u"com.kelvanor.talmora.operations.info=true"_s);

    OperationRequest given = request();
    // Set up for automatic insertion, so the log also covers the stages after the words are ready.
    given.target = destination;
    given.external = true;
    given.automaticallyInsert = true;
    const QUuid id = dictate(given, u"secret plans for tuesday"_s);
    const QStringList lines = log.texts("com.kelvanor.talmora.operations"_L1);

    // One line per reported stage; the loop below relies on both lists having the same length and
    // order.
    ASSERT_EQ(lines.size(), stages.size());
    // Anchored at both ends, so a line with anything beyond the id, the stage and a duration such
    // as 12.345 fails. The 36 characters are a UUID without its braces.
    const QRegularExpression format(
        u"^operation=([0-9a-f-]{36}) stage=([a-z_]+) duration_ms=\\d+\\.\\d{3}$"_s);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = format.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(1), id.toString(QUuid::WithoutBraces));
        EXPECT_EQ(match.captured(2), stages[i]);
        for (const QString &word : {u"secret"_s, u"plans"_s, u"tuesday"_s})
            EXPECT_FALSE(lines[i].contains(word));
    }
    // Shows that the run went as far as insertion, so the lines checked above include that stage.
    EXPECT_TRUE(stages.contains(u"stop_to_insert"_s));
}

} // namespace

} // namespace talmora::test
