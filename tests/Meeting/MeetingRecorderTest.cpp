/*
 * Drives MeetingRecorder with fake audio sources and a fake recogniser through start, recognition,
 * finish, cancel and several failures. Microphone buffers go in with speak() and pause(); the
 * recorder's callbacks append what they get to Reports from another thread, and the tests poll it
 * with qWaitFor() or read copies. The recorder's tasks are run through runTask() with a time
 * limit, so one that hangs fails its test. Counters in the fakes show whether decoders and
 * recordings are left after a stop.
 */
#include "Meeting/MeetingRecorder.h"

#include "fake/FakeAudioInput.h"
#include "fake/FakeSpeechRecognizer.h"
#include "fake/FakeSystemAudio.h"
#include "support/RunTask.h"

#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace talmora {
namespace {

constexpr AudioFormat kMicrophone{48000, 1};
// One microphone buffer lasts 2048 / 48000 s.
constexpr double kBufferSeconds = 2048.0 / 48000.0;

SharedAudioBuffer constantBuffer(AudioFormat format, qsizetype frames, float value)
{
    auto made = std::make_shared<AudioBuffer>(format, frames);
    for (int channel = 0; channel < format.channelCount; ++channel)
        std::ranges::fill(made->channel(channel), value);
    return made;
}

// What the recorder reported, from its results thread.
struct Reports
{
    // Guards the fields below, which the callbacks write while the test thread reads. The methods
    // lock it themselves, so a caller must not already hold it.
    std::mutex mutex;
    QList<QList<MeetingSegment>> segments;
    QStringList volatileTexts;
    int ended = 0;

    qsizetype updates()
    {
        const std::lock_guard guard(mutex);
        return segments.size();
    }
    QList<MeetingSegment> latest()
    {
        const std::lock_guard guard(mutex);
        // A copy taken under the lock, so the caller can compare it while updates go on arriving;
        // empty before the first one.
        return segments.isEmpty() ? QList<MeetingSegment>() : segments.back();
    }
    int endings()
    {
        const std::lock_guard guard(mutex);
        return ended;
    }
};

class MeetingRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_input.setDevices({{"mic", u"Microphone"_s}});
        m_input.setFormat(kMicrophone);
        m_recognizer.words = {u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s, u"six"_s};
    }

    // A test that ends early still stops recognition before the fakes go.
    void TearDown() override
    {
        // m_made keeps the recorders alive past the test body, so one whose test stopped at an
        // ASSERT can still be cancelled here.
        for (const auto &recorder : m_made)
            test::runTask(recorder->cancel(), 20s);
    }

    std::shared_ptr<MeetingRecorder>
    makeRecorder(std::chrono::milliseconds finishBound = MeetingRecorder::finishTimeout)
    {
        MeetingRecorder::Environment environment = MeetingRecorder::Environment::live();
        environment.finishBound = finishBound;
        environment.audioInput = &m_input;
        environment.systemAudio = &m_system;
        environment.recognizer = &m_recognizer;
        return m_made.emplace_back(MeetingRecorder::make(
            environment,
            [this](const QList<MeetingSegment> &segments, const QString &volatileText) {
                const std::lock_guard guard(m_reports.mutex);
                m_reports.segments.append(segments);
                m_reports.volatileTexts.append(volatileText);
            },
            [this] {
                const std::lock_guard guard(m_reports.mutex);
                ++m_reports.ended;
            }));
    }

    std::expected<void, MeetingFailure>
    start(MeetingRecorder &recorder, const SpokenLanguage &language = SpokenLanguage::english())
    {
        // A task that does not complete in time becomes the failure "no start", so the tests have
        // one result type to check.
        return test::runTask(recorder.start(language, std::nullopt), 10s)
            .value_or(std::unexpected(MeetingFailure::failure(u"no start"_s)));
    }

    // Buffers of the microphone at the given level: speech (0.3) or silence (0).
    void speak(int buffers, float level = 0.3f)
    {
        for (int index = 0; index < buffers; ++index)
            ASSERT_TRUE(m_input.deliver(constantBuffer(kMicrophone, 2048, level)));
    }

    // Silence long enough to end an utterance.
    void pause() { speak(int(MeetingAnalyzer::pauseSeconds / kBufferSeconds) + 3, 0.0f); }

    bool waitForSegments(qsizetype count)
    {
        return QTest::qWaitFor([&] { return m_reports.latest().size() >= count; }, 20000);
    }

    FakeAudioInput m_input;
    FakeSystemAudio m_system;
    FakeSpeechRecognizer m_recognizer;
    Reports m_reports;
    // Declared last and so destroyed first: the recorders hold pointers to the fakes, and their
    // callbacks use m_reports.
    std::vector<std::shared_ptr<MeetingRecorder>> m_made;
};

TEST_F(MeetingRecorderTest, SegmentsArriveWithIncreasingStartTimesAfterVolatileWords)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(start(*recorder).has_value());

    speak(10);
    // Words stay volatile while their utterance goes on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard guard(m_reports.mutex);
            return std::ranges::any_of(m_reports.volatileTexts,
                                       [](const QString &text) { return !text.isEmpty(); });
        },
        20000));
    pause();
    ASSERT_TRUE(waitForSegments(1));
    // Ten spoken buffers plus the length of pause(). The truncated division there loses less than
    // one buffer, and the 3 added make up for it with more than two to spare. If the pause were
    // one second, it would be 23 + 3 = 26 buffers and the second segment would start at buffer 36,
    // or 1.536 s.
    const qsizetype secondStart = 10 + int(MeetingAnalyzer::pauseSeconds / kBufferSeconds) + 3;
    speak(5);
    pause();
    ASSERT_TRUE(waitForSegments(2));

    const QList<MeetingSegment> segments = m_reports.latest();
    ASSERT_EQ(segments.size(), 2);
    EXPECT_DOUBLE_EQ(segments[0].start, 0.0);
    // The tolerance is under a quarter of the 42.7 ms a buffer lasts, so a start that is one
    // buffer off fails.
    EXPECT_NEAR(segments[1].start, double(secondStart) * kBufferSeconds, 0.01);
    EXPECT_LT(segments[0].start, segments[1].start);
    EXPECT_FALSE(segments[0].text.isEmpty());
    {
        // The scope releases the mutex before finish() and endings(): further updates need it on
        // their own thread, and endings() would lock it a second time.
        const std::lock_guard guard(m_reports.mutex);
        // The final update clears the volatile words.
        EXPECT_TRUE(m_reports.volatileTexts.back().isEmpty());
    }
    // The fake recogniser hears words in silence too, so the finish may add a segment.
    EXPECT_EQ(test::runTask(recorder->finish(), 20s).value().mid(0, 2), segments);
    EXPECT_EQ(m_reports.endings(), 0);
}

// The machine's audio alone, with a silent microphone, is heard and recognised. It arrives on
// the tap's own thread: the microphone goes on once it is there.
TEST_F(MeetingRecorderTest, MachineAudioReachesTheRecogniser)
{
    auto recorder = makeRecorder();
    EXPECT_FALSE(recorder->hearsSystemAudio());
    ASSERT_TRUE(start(*recorder).has_value());

    // 6830 samples at 16 kHz last 0.427 s, as long as the ten silent microphone buffers that
    // follow (20,480 frames at 48 kHz), so the machine audio is mixed in over that stretch.
    ASSERT_EQ(m_system.play(constantBuffer({16000, 1}, 6830, 0.3f)), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->hearsSystemAudio(); }, 20000));
    speak(10, 0.0f);
    pause();
    ASSERT_TRUE(waitForSegments(1));
    EXPECT_DOUBLE_EQ(m_reports.latest()[0].start, 0.0);
}

TEST_F(MeetingRecorderTest, WithoutTheMachineAudioTheMicrophoneStillRecords)
{
    m_system.failRecordings(1);
    auto recorder = makeRecorder();
    ASSERT_TRUE(start(*recorder).has_value());
    speak(10);
    // No pause was spoken, so the utterance is still open here; finishing closes it and returns it
    // as the one segment.
    const QList<MeetingSegment> segments = test::runTask(recorder->finish(), 20s).value();
    ASSERT_EQ(segments.size(), 1);
    EXPECT_EQ(segments[0].start, 0.0);
    EXPECT_FALSE(recorder->hearsSystemAudio());
}

TEST_F(MeetingRecorderTest, ALanguageWithoutAnOnDeviceRecogniserIsNamed)
{
    auto recorder = makeRecorder();
    const auto started = start(*recorder, SpokenLanguage::hindi());
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error(),
              MeetingFailure::failure(u"meeting notes use this computer's own speech recognition, "
                                      u"which it does not have for Hindi."_s));
    // The language is turned down before a decoder is made.
    EXPECT_EQ(m_recognizer.decodersMade, 0);
}

TEST_F(MeetingRecorderTest, AMicrophoneThatFailsToStartCancelsRecognition)
{
    m_input.failNextStart({AudioInput::StartError::Kind::deviceUnavailable, 0, {}});
    auto recorder = makeRecorder();
    const auto started = start(*recorder);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().message,
              u"The selected microphone is unavailable. Choose another input."_s);
    // Checked without waiting: once the failed start has returned, no decoder or system recording
    // may be left.
    EXPECT_EQ(m_recognizer.decodersAlive, 0);
    EXPECT_EQ(m_system.liveRecordings(), 0);
    EXPECT_EQ(m_reports.endings(), 0);
}

// Recognition failing while recording ends the meeting's recognition once; the stops that
// follow report nothing more.
TEST_F(MeetingRecorderTest, RecognitionEndingOnItsOwnIsReportedOnce)
{
    m_recognizer.processError = SpeechRecognizerError{u"broken"_s};
    auto recorder = makeRecorder();
    ASSERT_TRUE(start(*recorder).has_value());
    speak(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_reports.endings() == 1; }, 20000));
    recorder->stopCapture();
    test::runTask(recorder->cancel(), 20s);
    EXPECT_EQ(m_reports.endings(), 1);
}

TEST_F(MeetingRecorderTest, StoppingNeverReportsAnEnd)
{
    auto recorder = makeRecorder();
    ASSERT_TRUE(start(*recorder).has_value());
    speak(3);
    recorder->stopCapture();
    test::runTask(recorder->cancel(), 20s);
    test::runTask(recorder->cancel(), 20s);
    EXPECT_EQ(m_reports.endings(), 0);
    // Read straight after the cancel, so cancel() may complete only once the decoder is gone.
    EXPECT_EQ(m_recognizer.decodersAlive, 0);
    EXPECT_EQ(m_input.runningRecordings(), 0);
    EXPECT_EQ(m_system.liveRecordings(), 0);
}

// Recognition that falls behind cannot hold the finish beyond its bound: at the bound the
// recognition is cancelled, and the audio still waiting for it is dropped, not recognised.
TEST_F(MeetingRecorderTest, AFinishStuckBehindRecognitionIsCancelledAtItsBound)
{
    auto recorder = makeRecorder(100ms);
    ASSERT_TRUE(start(*recorder).has_value());
    // Held before the audio arrives, so the 20 buffers pile up behind the recogniser.
    m_recognizer.hold();
    speak(20);

    QCoro::Task<QList<MeetingSegment>> finishing = recorder->finish();
    // Ten times the bound of 100 ms, with the event loop running, so the bound passes while the
    // recogniser is still held.
    QTest::qWait(1000);
    const int processedAtBound = m_recognizer.blocksProcessed;
    m_recognizer.release();
    ASSERT_TRUE(test::runTask(std::move(finishing), 20s));

    // The block in hand when the bound was reached may still complete once released, hence the one
    // extra.
    EXPECT_LE(m_recognizer.blocksProcessed, processedAtBound + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_recognizer.decodersAlive == 0; }, 20000));
}

TEST_F(MeetingRecorderTest, FinishWithoutStartIsEmptyAtOnce)
{
    auto recorder = makeRecorder();
    // The limit of one second makes sure that finish() does not wait for a recognition that was
    // not started.
    EXPECT_EQ(test::runTask(recorder->finish(), 1s).value(), QList<MeetingSegment>());
}

// A stop while the start waits for the model: the start ends as cancelled and nothing keeps
// recording.
TEST_F(MeetingRecorderTest, CancelDuringStartLeavesNothingRunning)
{
    auto recorder = makeRecorder();
    // Empty until the start completes, which tells a start still waiting apart from one that
    // failed.
    std::optional<std::expected<void, MeetingFailure>> started;
    recorder->start(SpokenLanguage::english(), std::nullopt).then([&](auto result) {
        started = result;
    });
    // QCoro tasks run as soon as they are called, so the start is already under way when the
    // cancel comes.
    test::runTask(recorder->cancel(), 20s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.has_value(); }, 20000));
    ASSERT_FALSE(started->has_value());
    EXPECT_TRUE(started->error().cancelled);
    EXPECT_EQ(m_input.runningRecordings(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_recognizer.decodersAlive == 0; }, 20000));
}

} // namespace
} // namespace talmora
