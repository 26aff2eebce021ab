/*
 * Takes the on-device transcription session from start, through feed or attach, to finish or
 * cancel, with a fake recogniser in place of a speech model. Fed blocks are queued and decoded on
 * another thread, which reports the growing text through a callback, so the tests wait on counters
 * or collected texts before they assert. Holding the fake stalls decoding, which lets a test fill
 * the queue or force a time-out, and releasing it lets decoding go on. Strict sessions accept only
 * complete text, while lenient ones may return the words heard so far, marked incomplete.
 */
#include "Audio/OnDeviceTranscriptionSession.h"
#include "Audio/AudioCapture.h"
#include "Vocabulary/SpeechEngine.h"
#include "Writing/VoiceRecovery.h"
#include "fake/FakeAudioInput.h"
#include "fake/FakeSpeechRecognizer.h"
#include "support/RunTask.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

// 100 ms of silence in the decoder's own format.
SharedAudioBuffer block()
{
    return std::make_shared<const AudioBuffer>(AudioFormat{SpeechRecognizer::sampleRate, 1}, 1600);
}

// Flattens two layers of optional, so nullopt means either no failure or a task that gave no
// result.
std::optional<QString> failureOf(OnDeviceTranscriptionSession &session)
{
    return test::runTask(session.failureDescription()).value_or(std::nullopt);
}

// What the session handed to its partial-text callback, from the decoding thread.
struct Partials
{
    // Guards texts, which the decoding thread appends to while the test thread reads.
    std::mutex lock;
    QStringList texts;

    // The callback holds a bare this, so the object must not move and must outlive the calls made
    // by the session.
    OnDeviceTranscriptionSession::PartialHandler handler()
    {
        return [this](const QString &text) {
            const std::lock_guard guard(lock);
            texts.append(text);
        };
    }
    // Returns a copy made under the lock, so a caller can compare it at leisure while more
    // partials arrive.
    QStringList taken()
    {
        const std::lock_guard guard(lock);
        return texts;
    }
};

class OnDeviceSessionTest : public ::testing::Test
{
protected:
    std::unique_ptr<OnDeviceTranscriptionSession> makeSession(bool strict)
    {
        return std::make_unique<OnDeviceTranscriptionSession>(SpokenLanguage::english(), strict,
                                                              partials.handler(), recognizer);
    }

    // ASSERT macros leave the function they stand in with a plain return, which is why this helper
    // returns void.
    void startSession(OnDeviceTranscriptionSession &session)
    {
        const auto started = test::runTask(session.start());
        ASSERT_TRUE(started.has_value());
        ASSERT_TRUE(started->has_value()) << started->error().description.toStdString();
    }

    bool waitForBlocks(int count)
    {
        // Compares with >= because the decoding thread may pass the wanted count between two
        // polls.
        return QTest::qWaitFor([&] { return recognizer.blocksProcessed >= count; }, 5000);
    }

    // Both members outlive the sessions, which are locals of the test bodies and are destroyed
    // before the fixture.
    FakeSpeechRecognizer recognizer;
    Partials partials;
};

TEST_F(OnDeviceSessionTest, FinishReturnsTheFinalWordsAndEveryPartialIsTheWholeTranscript)
{
    recognizer.words = {u"send"_s, u"the"_s, u"report"_s};
    auto session = makeSession(true);
    startSession(*session);
    // Waiting for each partial before feeding the next block keeps the queue from building up, so
    // each word gets a partial of its own.
    for (int index = 0; index < 3; ++index) {
        session->feed(block());
        ASSERT_TRUE(QTest::qWaitFor([&] { return partials.taken().size() == index + 1; }, 5000));
    }

    const auto finished = test::runTask(session->finish(10s));

    ASSERT_TRUE(finished && finished->has_value());
    EXPECT_EQ(**finished, (TranscriptFinish{u"send the report"_s, true}));
    // Three blocks give three growing texts; the fourth entry is the final transcript, reported
    // once more by finish.
    EXPECT_EQ(partials.taken(),
              (QStringList{u"send"_s, u"send the"_s, u"send the report"_s, u"send the report"_s}));
    EXPECT_EQ(failureOf(*session), std::nullopt);
    // Read without waiting, so the decoder has to be gone by the time finish returns.
    EXPECT_EQ(recognizer.decodersAlive, 0);
}

// The audio recorded while the session started reaches it first; after detach nothing does.
TEST_F(OnDeviceSessionTest, AttachFlushesThePrerollAndDetachStopsTheFeed)
{
    recognizer.words = {u"before"_s, u"start"_s, u"live"_s, u"after"_s};
    FakeAudioInput input;
    input.setDevices({{"mic", u"Microphone"_s}});
    input.setFormat(AudioFormat{SpeechRecognizer::sampleRate, 1});
    AudioCapture capture(input);
    {
        // The inner scope gives the state lock back before the capture starts.
        const AudioCapture::StateLock held = capture.lockState();
        capture.beginPreroll(held, false);
    }
    ASSERT_TRUE(capture.start().has_value());
    // No session is attached yet, so these two blocks can reach one only through the preroll; they
    // account for the words "before" and "start".
    ASSERT_TRUE(input.deliver(block()));
    ASSERT_TRUE(input.deliver(block()));
    auto session = makeSession(true);
    startSession(*session);

    session->attach(capture);
    ASSERT_TRUE(input.deliver(block()));
    // Two preroll blocks and one live block make three, and all must be decoded before the detach
    // for the expected text to hold.
    ASSERT_TRUE(waitForBlocks(3));
    session->detach(capture);
    // If this block still got through, the fourth word, "after", would show up in the result.
    ASSERT_TRUE(input.deliver(block()));
    capture.stop(false);
    const auto finished = test::runTask(session->finish(10s));

    ASSERT_TRUE(finished && finished->has_value());
    EXPECT_EQ(**finished, (TranscriptFinish{u"before start live"_s, true}));
}

// Blocks that arrive faster than they are decoded yield no partial words of their own.
TEST_F(OnDeviceSessionTest, PartialsWaitUntilTheDecoderCaughtUp)
{
    recognizer.words = {u"one"_s, u"two"_s, u"three"_s, u"four"_s};
    auto session = makeSession(true);
    startSession(*session);
    // Held before the first feed so that the blocks pile up; otherwise a quick decoder could catch
    // up in between and report early partials.
    recognizer.hold();
    for (int index = 0; index < 4; ++index)
        session->feed(block());
    recognizer.release();
    ASSERT_TRUE(waitForBlocks(4));

    const auto finished = test::runTask(session->finish(10s));

    ASSERT_TRUE(finished && finished->has_value());
    EXPECT_EQ((*finished)->text, u"one two three four"_s);
    // Only the last of the four blocks leaves nothing waiting, so decoding yields one partial with
    // all four words, and finish repeats it as the second entry.
    EXPECT_EQ(partials.taken(), (QStringList{u"one two three four"_s, u"one two three four"_s}));
}

TEST_F(OnDeviceSessionTest, SilenceFinishesWithEmptyCompleteText)
{
    // The fake is given no words, so the block decodes to nothing. Even a strict session counts
    // that as complete, not as a failure.
    auto session = makeSession(true);
    startSession(*session);
    session->feed(block());

    const auto finished = test::runTask(session->finish(10s));

    ASSERT_TRUE(finished && finished->has_value());
    EXPECT_EQ(**finished, (TranscriptFinish{QString(), true}));
}

TEST_F(OnDeviceSessionTest, TheSameSessionCannotBeStartedTwice)
{
    auto session = makeSession(true);
    startSession(*session);

    const auto again = test::runTask(session->start());

    ASSERT_TRUE(again && !again->has_value());
    EXPECT_EQ(again->error().description, u"this speech session has already been started."_s);
    // The second start must be refused before it makes another decoder.
    EXPECT_EQ(recognizer.decodersMade, 1);
    test::runTask(session->cancel());
}

TEST_F(OnDeviceSessionTest, ALanguageWithoutAModelIsRefused)
{
    // The English locales in this list must not stand in for Hindi, and the refusal must come
    // before a decoder is made.
    recognizer.supported = {u"en-IN"_s, u"en-US"_s};
    OnDeviceTranscriptionSession session(SpokenLanguage::hindi(), true, partials.handler(),
                                         recognizer);

    const auto started = test::runTask(session.start());

    ASSERT_TRUE(started && !started->has_value());
    EXPECT_EQ(started->error().description,
              u"this device can't listen in Hindi on its own. choose another speech engine in "
              u"settings."_s);
    EXPECT_EQ(recognizer.decodersMade, 0);
}

TEST_F(OnDeviceSessionTest, AModelThatCannotLoadFailsTheStart)
{
    // The recogniser's own message has to reach the caller of start unchanged.
    recognizer.decoderError = SpeechRecognizerError{u"the speech model broke."_s};
    auto session = makeSession(true);

    const auto started = test::runTask(session->start());

    ASSERT_TRUE(started && !started->has_value());
    EXPECT_EQ(started->error().description, u"the speech model broke."_s);
}

TEST_F(OnDeviceSessionTest, FeedBeforeStartIsDropped)
{
    // The fake hands out its words in order as blocks are decoded. Had the block fed before the
    // start been kept, two would be decoded and the text would be "early late"; with one dropped
    // it is just "early".
    recognizer.words = {u"early"_s, u"late"_s};
    auto session = makeSession(true);
    session->feed(block());
    startSession(*session);
    session->feed(block());

    const auto finished = test::runTask(session->finish(10s));

    ASSERT_TRUE(finished && finished->has_value());
    EXPECT_EQ((*finished)->text, u"early"_s);
    EXPECT_EQ(recognizer.blocksProcessed, 1);
}

// The queue keeps the oldest buffers; one more than it holds means the decoder fell behind,
// and the input ends so no later audio reaches it.
TEST_F(OnDeviceSessionTest, AnOverflowingQueueFellBehindAndEndsTheInput)
{
    recognizer.words = {u"kept"_s, u"words"_s};
    auto session = makeSession(false);
    startSession(*session);
    recognizer.hold();
    // The decoder may take one block off the queue before it stalls, so inputLimit + 1 blocks can
    // find room and one more is needed to be sure of an overflow.
    for (qsizetype index = 0; index < OnDeviceTranscriptionSession::inputLimit + 2; ++index)
        session->feed(block());

    // The failure must already be visible while the decoder is held, before anyone calls finish.
    EXPECT_EQ(
        failureOf(*session),
        std::optional<QString>(u"local recognition fell behind. review the recovered words."_s));
    recognizer.release();
    session->feed(block());
    // The outer limit of 20 s is longer than the 10 s given to finish, so the session's own
    // time-out would decide first.
    const auto finished = test::runTask(session->finish(10s), 20s);

    ASSERT_TRUE(finished && finished->has_value());
    EXPECT_EQ(**finished, (TranscriptFinish{u"kept words"_s, false}));
    // One block at the decoder plus a full queue is the most that may be decoded; neither the
    // overflowing block nor the one fed after the release may add to it.
    EXPECT_LE(recognizer.blocksProcessed, OnDeviceTranscriptionSession::inputLimit + 1);
}

TEST_F(OnDeviceSessionTest, AnOverflowWithStrictCompletionFailsAsATimeOut)
{
    recognizer.words = {u"kept"_s};
    auto session = makeSession(true);
    startSession(*session);
    recognizer.hold();
    for (qsizetype index = 0; index < OnDeviceTranscriptionSession::inputLimit + 2; ++index)
        session->feed(block());
    recognizer.release();

    const auto finished = test::runTask(session->finish(10s), 20s);

    ASSERT_TRUE(finished && !finished->has_value());
    // A strict session reports lost audio with the same message as a time-out, although finish
    // itself had time enough.
    EXPECT_EQ(finished->error().description, message(TranscriptionTimeoutError{}));
}

TEST_F(OnDeviceSessionTest, CancelStopsTheDecoderAndNothingIsDeliveredAfterIt)
{
    recognizer.words = {u"one"_s, u"two"_s, u"three"_s, u"four"_s};
    auto session = makeSession(true);
    startSession(*session);
    session->feed(block());
    ASSERT_TRUE(waitForBlocks(1));
    recognizer.hold();
    for (int index = 0; index < 3; ++index)
        session->feed(block());
    // The release runs on a timer because the test thread is about to wait inside runTask for the
    // cancel and could not call it from there.
    QTimer::singleShot(100ms, [&] { recognizer.release(); });

    ASSERT_TRUE(test::runTask(session->cancel()));
    const QStringList atCancel = partials.taken();
    const int processedAtCancel = recognizer.blocksProcessed;
    session->feed(block());
    // Leaves time for a stray partial or block to turn up before the comparison with the values
    // taken right after the cancel.
    QTest::qWait(200);

    EXPECT_EQ(partials.taken(), atCancel);
    EXPECT_EQ(recognizer.blocksProcessed, processedAtCancel);
    // One block was decoded before the hold and at most one more was already with the decoder; the
    // rest of the queue must be thrown away.
    EXPECT_LE(processedAtCancel, 2);
    EXPECT_EQ(recognizer.decodersAlive, 0);
}

TEST_F(OnDeviceSessionTest, FinishAfterCancelHasNoWords)
{
    // Lenient on purpose: even a session that may return incomplete words has to fail once it was
    // cancelled.
    auto session = makeSession(false);
    startSession(*session);
    test::runTask(session->cancel());

    const auto finished = test::runTask(session->finish(10s));

    ASSERT_TRUE(finished && !finished->has_value());
}

// A decoder stuck past the time-out is abandoned: the words heard so far come back as
// incomplete, or not at all when completion is required.
struct TimeoutCase
{
    const char *name;
    bool strict;
    // Whether one block is decoded before the decoder stalls, so that there is a word to recover.
    bool heardWords;
    // Empty means that finish must fail with the time-out message.
    std::optional<TranscriptFinish> expected;
};

// The base fixture already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class OnDeviceSessionTimeoutTest : public OnDeviceSessionTest,
                                   public ::testing::WithParamInterface<TimeoutCase>
{
};

TEST_P(OnDeviceSessionTimeoutTest, ATimedOutFinishKeepsOrRefusesTheHeardWords)
{
    const TimeoutCase &row = GetParam();
    recognizer.words = {u"half"_s, u"said"_s};
    auto session = makeSession(row.strict);
    startSession(*session);
    if (row.heardWords) {
        session->feed(block());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !partials.taken().isEmpty(); }, 5000));
    }
    recognizer.hold();
    session->feed(block());
    // The stalled block is not waited for. The target is the block decoded before the hold, or
    // zero, which is met at once.
    ASSERT_TRUE(waitForBlocks(row.heardWords ? 1 : 0));
    // Due about 400 ms after the 0.2 s limit of finish runs out, so the time-out strikes while the
    // decoder is still held.
    QTimer::singleShot(600ms, [&] { recognizer.release(); });

    const auto finished = test::runTask(session->finish(0.2s));

    ASSERT_TRUE(finished.has_value());
    if (row.expected) {
        ASSERT_TRUE(finished->has_value());
        EXPECT_EQ(**finished, *row.expected);
    } else {
        ASSERT_FALSE(finished->has_value());
        EXPECT_EQ(finished->error().description, message(TranscriptionTimeoutError{}));
    }
}

// "half" comes from the block decoded before the hold, while "said" belongs to the stalled one and
// is missing from the recovered text. Without any words a lenient session has nothing to return
// and fails like a strict one.
const TimeoutCase kTimeoutCases[] = {
    {"LenientWithWordsRecovers", false, true, TranscriptFinish{u"half"_s, false}},
    {"StrictWithWordsFails", true, true, std::nullopt},
    {"LenientWithoutWordsFails", false, false, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Rows, OnDeviceSessionTimeoutTest, ::testing::ValuesIn(kTimeoutCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OnDeviceSessionTest, ADecoderErrorIsAnInterruptionAndFailsTheFinish)
{
    recognizer.processError = SpeechRecognizerError{u"the speech recogniser stopped working."_s};
    auto session = makeSession(true);
    startSession(*session);
    session->feed(block());
    // The error arises while the block is being decoded, some time after feed returns, so it has
    // to be polled for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failureOf(*session).has_value(); }, 5000));

    // The two reports differ: failureDescription gives a general sentence, while finish passes on
    // the recogniser's own message.
    EXPECT_EQ(failureOf(*session), std::optional<QString>(u"local recognition was interrupted."_s));
    const auto finished = test::runTask(session->finish(10s));
    ASSERT_TRUE(finished && !finished->has_value());
    EXPECT_EQ(finished->error().description, u"the speech recogniser stopped working."_s);
}

TEST_F(OnDeviceSessionTest, FinishWithoutStartFollowsTheRecoveryRule)
{
    auto strict = makeSession(true);
    const auto strictFinish = test::runTask(strict->finish(10s));
    ASSERT_TRUE(strictFinish && !strictFinish->has_value());
    EXPECT_EQ(strictFinish->error().description, message(TranscriptionTimeoutError{}));

    // Being lenient does not help here, since a session that never started has no words to
    // recover.
    auto lenient = makeSession(false);
    const auto lenientFinish = test::runTask(lenient->finish(10s));
    ASSERT_TRUE(lenientFinish && !lenientFinish->has_value());
    EXPECT_EQ(recognizer.decodersMade, 0);
}

TEST_F(OnDeviceSessionTest, AReleasedSessionStopsItsDecoder)
{
    recognizer.words = {u"gone"_s};
    auto session = makeSession(true);
    startSession(*session);
    session->feed(block());
    ASSERT_TRUE(waitForBlocks(1));

    session.reset();

    // Polled for, unlike after finish, so the test does not demand that destroying the session
    // waits for its decoder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recognizer.decodersAlive == 0; }, 5000));
}

TEST(OnDeviceSessionFixedAnswers, UsageFiguresAreAbsentOnTheDevice)
{
    FakeSpeechRecognizer recognizer;
    OnDeviceTranscriptionSession session(SpokenLanguage::english(), true, {}, recognizer);

    EXPECT_EQ(session.engineName(), u"on-device"_s);
    EXPECT_EQ(session.usageAdmissionId(), std::nullopt);
    // The nested type tells two cases apart: a present outer value says that the task ended, and
    // the empty inner one that there is no figure. A bare nullopt would match a task without a
    // result.
    EXPECT_EQ(test::runTask(session.providerAudioSeconds()),
              std::optional<std::optional<double>>(std::optional<double>()));
}

struct JoinCase
{
    const char *name;
    QStringList segments;
    QString volatileText;
    QString expected;
};

class JoinSegmentsTest : public ::testing::TestWithParam<JoinCase>
{
};

TEST_P(JoinSegmentsTest, JoinsTrimmedNonEmptyPieces)
{
    EXPECT_EQ(
        OnDeviceTranscriptionSession::joinSegments(GetParam().segments, GetParam().volatileText),
        GetParam().expected);
}

// Pieces are trimmed before they are joined by single spaces, so "two\n" adds just "two". The
// segment of three spaces trims to nothing and is left out, which gives "one two" with one space
// between the words.
const JoinCase kJoinCases[] = {
    {"Nothing", {}, {}, {}},
    {"VolatileOnly", {}, u" hello "_s, u"hello"_s},
    {"FinalsThenVolatile", {u"one"_s, u"two\n"_s}, u"three"_s, u"one two three"_s},
    {"SpacesOnlySegmentLeavesNoDoubleSpace", {u"one"_s, u"   "_s, u"two"_s}, {}, u"one two"_s},
    {"EmptyVolatileAfterFinal", {u"done"_s}, {}, u"done"_s},
};

INSTANTIATE_TEST_SUITE_P(Rows, JoinSegmentsTest, ::testing::ValuesIn(kJoinCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace talmora
