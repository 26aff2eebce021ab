/*
 * Tests how a run turns spoken words or a given source text into a final result, through
 * preparation, local formatting, an optional rewrite and a closing message. Words go in through
 * dictate(), or through listen() and the fake speech, while process() and startProcessing() begin
 * from the request's source. The rewrite is a fake that records its calls and hands out the
 * replies queued for it; its hold flag lets a test act while a call is pending. Results, states,
 * cues and stages collect in lists that the tests compare after the controller has come to rest.
 */
#include "OperationControllerFixture.h"

#include "Writing/LocalDraft.h"
#include "Writing/PromptBuilder.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

using State = OperationState;

// The text has a line break, so a test can see that it comes through unchanged.
TextSnippet signatureSnippet()
{
    return TextSnippet{QUuid::createUuid(), u"signature"_s, u"best wishes,\nada"_s};
}

// Spoken "tal mora" is to be written as "Talmora".
DictionaryEntry talmoraEntry()
{
    return DictionaryEntry{QUuid::createUuid(), u"Talmora"_s, u"tal mora"_s};
}

// Words that leave nothing to work on.
struct NoWordsCase
{
    const char *name;
    QString words;
};

// The second row does contain words, but preparation removes fillers, so "um uh" also ends up
// empty. Emptiness is judged on the prepared text, not on the raw words.
const NoWordsCase kNoWords[] = {
    {"SpacesAndNewlines", u"  \n \t "_s},
    {"FillersOnly", u"um uh"_s},
};

class NoWords : public OperationControllerTest, public testing::WithParamInterface<NoWordsCase>
{
};

TEST_P(NoWords, EndWithNothingHeard)
{
    dictate(request(), GetParam().words);

    const OperationResult &result = results.last();
    EXPECT_EQ(result.message, OperationController::noWordsText);
    EXPECT_TRUE(result.text.isEmpty());
    // The raw words stay in the result even though its text is empty.
    EXPECT_EQ(result.raw, GetParam().words);
    // A run without words skips the ready report, so the closing message is the sole result.
    EXPECT_EQ(results.size(), 1);
    EXPECT_EQ(controller.state(), State(State::recoverable));
    EXPECT_EQ(cues.last(), FeedbackCue::failure);
}

INSTANTIATE_TEST_SUITE_P(Run, NoWords, testing::ValuesIn(kNoWords),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationControllerTest, ACutShortRecordingKeepsThePreparedWordsAndIsNotInserted)
{
    OperationRequest given = request();
    given.entries = {talmoraEntry()};
    // These three settings make a complete dictation insert itself. They are on here so that the
    // empty insertion list below can be put down to the cut-off.
    given.target = destination;
    given.external = true;
    given.automaticallyInsert = true;
    listen(given);

    // The words arrive without a call to stopListening. They are still prepared: "um" is dropped
    // and "tal mora" becomes "Talmora".
    speech->deliver(u"um I like tal mora"_s);
    ASSERT_TRUE(waitForRest());

    const OperationResult &result = results.last();
    EXPECT_EQ(result.message, OperationController::cutShortText);
    EXPECT_EQ(result.text, u"I like Talmora"_s);
    EXPECT_FALSE(result.inserted);
    EXPECT_TRUE(destination->inserted.isEmpty());
}

TEST_F(OperationControllerTest, AWholeSnippetCueIsUsedExactlyWithoutRewrite)
{
    OperationRequest given = request();
    given.snippets = {signatureSnippet()};
    // Instructions and a rewrite function are both present, so a rewrite could run; the snippet
    // cue, being the whole utterance, is what keeps it from being called.
    given.instructions = u"make it formal"_s;
    given.transform = rewrite.function();

    dictate(given, u"insert signature"_s);

    EXPECT_EQ(results.last().text, u"best wishes,\nada"_s);
    EXPECT_EQ(results.last().message, OperationController::savedInDraftText);
    EXPECT_TRUE(rewrite.calls.isEmpty());
}

TEST_F(OperationControllerTest, TheLocalRouteFormatsWithTheWritingChoices)
{
    OperationRequest given = request();
    DictationWriting writing = defaultWriting(DictationProcessingMode::local);
    writing.casing = Casing::uppercase;
    given.dictationWriting = writing;
    // Instructions and function are set although the local route must ignore both; the empty call
    // list below proves that it does.
    given.instructions = u"never used on the local route"_s;
    given.transform = rewrite.function();

    dictate(given, u"meet me at noon"_s);

    EXPECT_EQ(results.last().text, LocalDraft::format(u"meet me at noon"_s, Casing::uppercase,
                                                      PunctuationStyle::standard));
    // The expected value above comes from LocalDraft::format itself, so this line checks
    // independently that the text really is in capitals.
    EXPECT_EQ(results.last().text.toUpper(), results.last().text);
    EXPECT_TRUE(rewrite.calls.isEmpty());
    EXPECT_TRUE(stages.contains(u"local_cleanup"_s));
}

struct LowercaseCase
{
    const char *name;
    OperationKind kind;
    QString expected;
};

// Both rows process the same source, "Hello Ada", with lowercase casing; the kind alone decides
// whether it is lowered.
const LowercaseCase kLowercase[] = {
    {"Dictation", OperationKind::dictation, u"hello ada"_s},
    {"Transform", OperationKind::transform, u"Hello Ada"_s},
};

class Lowercase : public OperationControllerTest, public testing::WithParamInterface<LowercaseCase>
{
};

TEST_P(Lowercase, OnlyADictationWithoutInstructionsIsLowered)
{
    OperationRequest given = request(GetParam().kind);
    given.source = u"Hello Ada"_s;
    given.writing.casing = u"lowercase"_s;

    // Even the dictation row starts from the source text, so no speech is involved.
    process(given);

    EXPECT_EQ(results.last().text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Run, Lowercase, testing::ValuesIn(kLowercase),
                         [](const auto &info) { return std::string(info.param.name); });

// Where a reviewed run ends, by its request.
struct ReviewCase
{
    const char *name;
    bool external;
    // A problem decides the cue in both kinds of run, but it reaches the message in external runs
    // alone.
    std::optional<QString> targetProblem;
    QString message;
    FeedbackCue cue;
};

// The last row shows the split between cue and message: an internal run with a problem still says
// that the draft was saved, yet plays the failure cue.
const ReviewCase kReviews[] = {
    {"ExternalWithoutProblem", true, std::nullopt, QString(OperationController::reviewText),
     FeedbackCue::success},
    {"ExternalWithProblem", true, u"click into a text field first."_s,
     u"click into a text field first."_s, FeedbackCue::failure},
    {"Internal", false, std::nullopt, QString(OperationController::savedInDraftText),
     FeedbackCue::success},
    {"InternalWithProblem", false, u"click into a text field first."_s,
     QString(OperationController::savedInDraftText), FeedbackCue::failure},
};

class Review : public OperationControllerTest, public testing::WithParamInterface<ReviewCase>
{
};

TEST_P(Review, ReportsReadyThenTheFinalMessage)
{
    OperationRequest given = request(OperationKind::transform);
    given.source = u"some text"_s;
    given.external = GetParam().external;
    given.targetProblem = GetParam().targetProblem;

    const std::optional<QUuid> id = process(given);

    // The ready report comes before the final one, and both carry the id that process() returned.
    // The check is fatal because both entries are indexed below.
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].message, OperationController::readyText);
    EXPECT_EQ(results[1].message, GetParam().message);
    EXPECT_EQ(results[0].id, *id);
    EXPECT_EQ(results[1].id, *id);
    EXPECT_EQ(results[1].text, u"some text"_s);
    EXPECT_EQ(results[1].original, u"some text"_s);
    // Two results but one cue: the ready report must stay silent.
    EXPECT_EQ(cues, QList<FeedbackCue>{GetParam().cue});
    // The whole list is compared, so an additional state between processing and rest would fail
    // the test.
    EXPECT_EQ(states,
              (QList<State>{State::processingWith(State::transforming), State::recoverable}));
}

INSTANTIATE_TEST_SUITE_P(Run, Review, testing::ValuesIn(kReviews),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationControllerTest, AScreenshotReplyEndsInReviewEvenWithAutomaticInsertion)
{
    OperationRequest given = request(OperationKind::screenshotReply);
    given.source = u"sure, see you then"_s;
    given.target = destination;
    given.external = true;
    // Automatic insertion and a destination are both given, yet the kind of operation overrides
    // them and the reply waits for review.
    given.automaticallyInsert = true;

    process(given);

    EXPECT_EQ(states.first(), State::processingWith(State::draftingReply));
    EXPECT_EQ(results.last().message, OperationController::reviewText);
    // Unlike a transform, which keeps its source as the original, a screenshot reply leaves the
    // original empty.
    EXPECT_TRUE(results.last().original.isEmpty());
    EXPECT_TRUE(destination->inserted.isEmpty());
}

TEST_F(OperationControllerTest, ValidityLostDuringTheReviewCallbackEndsWithTheGatesMessage)
{
    // Assigning onResult replaces the callback that was there, so this one has to append to
    // results itself. It runs on the ready report, which makes validity end between that report
    // and the final one.
    controller.onResult = [this](const OperationResult &result) {
        results.append(result);
        valid = false;
    };
    OperationRequest given = request(OperationKind::transform);
    given.source = u"some text"_s;

    process(given);

    EXPECT_EQ(messages(), (QStringList{QString(OperationController::readyText),
                                       QString(OperationController::changedMidwayText)}));
    // Losing validity changes the message but does not cost the user the text.
    EXPECT_EQ(results.last().text, u"some text"_s);
    EXPECT_EQ(controller.state(), State(State::recoverable));
}

// The rewrite step, by the kind of operation.
struct RewriteCase
{
    const char *name;
    OperationKind kind;
    QString source;
    QString words;
    QLatin1StringView status;
    // What goes to the rewrite.
    QString sent;
};

// A command on a selection sends the selection and treats the spoken words as the instruction.
// Without a selection the spoken words are sent themselves. The dictation row also shows that
// fillers are gone before the rewrite: "um note to self" is sent as "note to self".
const RewriteCase kRewrites[] = {
    {"Dictation", OperationKind::dictation, QString(), u"um note to self"_s,
     OperationState::rewritingDictation, u"note to self"_s},
    {"Transform", OperationKind::transform, u"the selection"_s, QString(),
     OperationState::transforming, u"the selection"_s},
    {"CommandOnSelection", OperationKind::command, u"the selection"_s, u"make it shorter"_s,
     OperationState::followingInstruction, u"the selection"_s},
    {"CommandWithoutSelection", OperationKind::command, QString(), u"write a thank you"_s,
     OperationState::followingInstruction, u"write a thank you"_s},
};

class Rewrite : public OperationControllerTest, public testing::WithParamInterface<RewriteCase>
{
};

TEST_P(Rewrite, SendsThePreparedTextWithTheInstructionsAndContext)
{
    OperationRequest given = request(GetParam().kind);
    given.source = GetParam().source;
    given.instructions = u"be brief"_s;
    given.transform = rewrite.function();
    // The destination serves here as the source of the context passed to the rewrite; the run
    // still ends as a saved draft.
    given.target = destination;
    destination->context = u"the text around"_s;
    // The spaces and the newline around the reply must be trimmed, so the result is "the reply".
    rewrite.replies = {u"  the reply \n"_s};

    // A transform works on its source and has no spoken words.
    if (GetParam().kind == OperationKind::transform)
        process(given);
    else
        dictate(given, GetParam().words);

    ASSERT_EQ(rewrite.calls.size(), 1);
    EXPECT_EQ(rewrite.calls[0].text, GetParam().sent);
    EXPECT_EQ(rewrite.calls[0].context, u"the text around"_s);
    // For a command, PromptBuilder joins the spoken words with the request's instructions and is
    // told whether there is a selection. The other kinds pass their instructions on unchanged.
    const QString expectedInstructions =
        GetParam().kind == OperationKind::command
            ? PromptBuilder::instructionEdit(GetParam().words, !GetParam().source.isEmpty(),
                                             u"be brief"_s)
            : u"be brief"_s;
    EXPECT_EQ(rewrite.calls[0].instructions, expectedInstructions);
    EXPECT_TRUE(states.contains(State::processingWith(GetParam().status)));
    EXPECT_EQ(results.last().text, u"the reply"_s);
    EXPECT_EQ(results.last().message, OperationController::savedInDraftText);
    EXPECT_TRUE(stages.contains(u"transform"_s));
    EXPECT_TRUE(stages.contains(u"finish_cleanup"_s));
}

INSTANTIATE_TEST_SUITE_P(Run, Rewrite, testing::ValuesIn(kRewrites),
                         [](const auto &info) { return std::string(info.param.name); });

// The dictionary is applied to the reply as well as to the spoken words: the rewrite answers with
// "tal mora", and the result must say "Talmora".
TEST_F(OperationControllerTest, ADictationsRewriteReplyGetsTheDictionary)
{
    OperationRequest given = request();
    given.entries = {talmoraEntry()};
    given.instructions = u"be brief"_s;
    given.transform = rewrite.function();
    rewrite.replies = {u"I use tal mora daily"_s};

    dictate(given, u"talmora every day"_s);

    EXPECT_EQ(results.last().text, u"I use Talmora daily"_s);
}

// A rewrite that fails: the words are kept and the result offers a retry.
struct RewriteFailureCase
{
    const char *name;
    qsizetype sourceLength;
    qsizetype instructionsLength;
    bool withRewrite;
    // Empty: the reply is a text of replyLength letters.
    std::optional<QString> reply;
    qsizetype replyLength;
    // None: the rewrite succeeds.
    std::optional<QString> message;
    // A count of 0 shows that the run was turned down before the rewrite was called; with 1, the
    // reply itself was judged.
    int calls;
};

// The limits are inclusive. A source of 20'000 letters is sent and one of 20'001 is not; a reply
// of 100'000 is kept and one of 100'001 is refused. Instructions of 8'001 letters are already too
// long.
const RewriteFailureCase kRewriteFailures[] = {
    {"SourceAtTheLimitIsSent", 20'000, 10, true, std::nullopt, 10, std::nullopt, 1},
    {"SourceOverTheLimitIsNotSent", 20'001, 10, true, std::nullopt, 10,
     message(DraftFailure::sourceTooLong), 0},
    {"InstructionsOverTheLimitAreNotSent", 10, 8'001, true, std::nullopt, 10,
     message(DraftFailure::instructionsTooLong), 0},
    {"NoRewriteFunction", 10, 10, false, std::nullopt, 10,
     QString(OperationController::signInToRewriteText), 0},
    {"ReplyOfSpaces", 10, 10, true, u"   \n"_s, 0, u"nothing came back. try again."_s, 1},
    {"ReplyAtTheLimitIsKept", 10, 10, true, std::nullopt, 100'000, std::nullopt, 1},
    {"ReplyOverTheLimit", 10, 10, true, std::nullopt, 100'001,
     QString(OperationController::tooLongToKeepText), 1},
};

class RewriteFailure : public OperationControllerTest,
                       public testing::WithParamInterface<RewriteFailureCase>
{
};

TEST_P(RewriteFailure, KeepsThePreparedTextForRetry)
{
    const QString source(GetParam().sourceLength, u'a');
    OperationRequest given = request(OperationKind::transform);
    given.source = source;
    // Each row has instructions, and these call for a rewrite: with no function set the run fails,
    // whereas the review runs above set neither and finish with their source.
    given.instructions = QString(GetParam().instructionsLength, u'i');
    if (GetParam().withRewrite)
        given.transform = rewrite.function();
    rewrite.replies = {GetParam().reply.value_or(QString(GetParam().replyLength, u'r'))};

    process(given);

    EXPECT_EQ(rewrite.calls.size(), GetParam().calls);
    const OperationResult &result = results.last();
    // Rows without a message expect success: the result is the reply itself, and the failure
    // checks below do not apply.
    if (!GetParam().message) {
        EXPECT_EQ(result.text, QString(GetParam().replyLength, u'r'));
        EXPECT_FALSE(result.retryTransform);
        return;
    }
    EXPECT_EQ(result.message, *GetParam().message);
    // On failure the text falls back to what would have been sent, here the source unchanged, so
    // nothing is lost before a retry.
    EXPECT_EQ(result.text, source);
    EXPECT_EQ(result.raw, source);
    EXPECT_TRUE(result.retryTransform);
    // A failed rewrite gives no ready report, just the one result that offers the retry.
    EXPECT_EQ(results.size(), 1);
    EXPECT_EQ(controller.state(), State(State::recoverable));
    EXPECT_EQ(cues.last(), FeedbackCue::failure);
}

INSTANTIATE_TEST_SUITE_P(Rewrite, RewriteFailure, testing::ValuesIn(kRewriteFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OperationControllerTest, AFailedRewriteOffersRetryThatRunsAgainWithTheSameWords)
{
    OperationRequest given = request();
    given.snippets = {signatureSnippet()};
    given.entries = {talmoraEntry()};
    given.instructions = u"be brief"_s;
    given.transform = rewrite.function();
    // Replies are used in order: the first call fails with status 503 and the retry gets the
    // second entry.
    rewrite.replies = {std::unexpected(TransformFailure(TransformError::badResponse(503))),
                       u"thanks from Talmora"_s};
    const QUuid id = dictate(given, u"um thanks from tal mora"_s);
    ASSERT_TRUE(results.last().retryTransform);
    EXPECT_EQ(results.last().message, message(TransformError::badResponse(503)));
    EXPECT_EQ(results.last().text, u"thanks from Talmora"_s);
    EXPECT_EQ(cues.last(), FeedbackCue::failure);
    // Counted before the retry because a retry follows no new stop of the recording, so it must
    // not log this stage again.
    const qsizetype stagesBefore = stages.count(u"stop_to_review"_s);

    controller.retry(id);
    // The state changes within the call, before the rewrite has answered.
    EXPECT_EQ(controller.state(), State::processingWith(State::retrying));
    ASSERT_TRUE(waitForRest());

    ASSERT_EQ(rewrite.calls.size(), 2);
    // Prepared again from the raw words: fillers out, dictionary in.
    EXPECT_EQ(rewrite.calls[1].text, u"thanks from Talmora"_s);
    // Both calls must get the same text. If the retry started from already changed words, the two
    // could drift apart.
    EXPECT_EQ(rewrite.calls[1].text, rewrite.calls[0].text);
    EXPECT_EQ(results.last().id, id);
    EXPECT_EQ(results.last().raw, u"um thanks from tal mora"_s);
    EXPECT_EQ(results.last().message, OperationController::savedInDraftText);
    EXPECT_FALSE(results.last().retryTransform);
    EXPECT_EQ(stages.count(u"stop_to_review"_s), stagesBefore);
}

TEST_F(OperationControllerTest, RetryIsRefusedWithoutAFailedRewriteOrWhileBusy)
{
    OperationRequest given = request(OperationKind::transform);
    given.source = u"some text"_s;
    const std::optional<QUuid> done = process(given);
    const qsizetype reported = results.size();

    // The finished run had no failed rewrite and the second id belongs to no result, so both calls
    // are refused and the state stays at rest.
    controller.retry(*done);
    controller.retry(QUuid::createUuid());
    EXPECT_EQ(controller.state(), State(State::recoverable));

    given.instructions = u"be brief"_s;
    given.transform = rewrite.function();
    // A cancelled rewrite counts as a failure too and offers a retry, just as a bad response does.
    rewrite.replies = {std::unexpected(TransformFailure(CancellationError{}))};
    const std::optional<QUuid> failed = process(given);
    ASSERT_TRUE(results.last().retryTransform);
    // Held from here on and not earlier, so that the first run can fail and finish while the retry
    // stays pending.
    rewrite.hold = true;
    controller.retry(*failed);
    // Waits until the retry has reached the rewrite; the next retry then surely meets a busy
    // controller.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rewrite.calls.size() == 2; }, timeout));
    controller.retry(*failed);
    rewrite.release();
    ASSERT_TRUE(waitForRest());

    // One call from the failed run and one from the accepted retry; a third would mean that the
    // retry made while busy got through.
    EXPECT_EQ(rewrite.calls.size(), 2);
    EXPECT_GT(results.size(), reported);
}

TEST_F(OperationControllerTest, AnAccountChangeDuringTheRewriteDropsTheLateReply)
{
    OperationRequest given = request();
    given.instructions = u"be brief"_s;
    given.transform = rewrite.function();
    // The held call keeps the rewrite open, so validity can be lost after the text was sent and
    // before the reply is in.
    rewrite.hold = true;
    rewrite.replies = {u"the late reply"_s};
    speech->finalWords = u"the spoken words"_s;
    listen(given);
    controller.stopListening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rewrite.calls.size() == 1; }, timeout));

    valid = false;
    rewrite.release();
    ASSERT_TRUE(waitForRest());

    const OperationResult &result = results.last();
    EXPECT_EQ(result.message, OperationController::changedMidwayText);
    EXPECT_EQ(result.raw, u"the spoken words"_s);
    // The late reply is dropped and the result falls back to the prepared words, which here equal
    // the raw ones because they hold no fillers.
    EXPECT_EQ(result.text, u"the spoken words"_s);
    EXPECT_EQ(controller.state(), State(State::recoverable));
    // Looks through all results and not just the last, since the reply must not show up even for a
    // moment.
    for (const OperationResult &any : results)
        EXPECT_NE(any.text, u"the late reply"_s);
}

TEST_F(OperationControllerTest, ACancelDuringTheRewriteDropsTheLateReply)
{
    OperationRequest given = request(OperationKind::transform);
    given.source = u"the selection"_s;
    given.instructions = u"be brief"_s;
    given.transform = rewrite.function();
    rewrite.hold = true;
    rewrite.replies = {u"the late reply"_s};
    // Called directly because the test has to step in while the run is pending; the id is
    // available as soon as the run has started.
    const std::optional<QUuid> id = controller.startProcessing(given);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rewrite.calls.size() == 1; }, timeout));

    controller.cancel(false);
    rewrite.release();
    // Gives the released reply time to arrive, so that a late result would be seen by the checks
    // below.
    QCoreApplication::processEvents();

    EXPECT_EQ(controller.state(), State(State::cancelled));
    // The cancel reports one result, with the selection as its text, and the late reply must not
    // add a second.
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first().id, *id);
    EXPECT_EQ(results.first().message, OperationController::cancelledText);
    EXPECT_EQ(results.first().text, u"the selection"_s);
    // The controller's stored result is checked as well, because a late reply could change it
    // without reporting anything.
    EXPECT_EQ(controller.result()->text, u"the selection"_s);
}

} // namespace

} // namespace talmora::test
