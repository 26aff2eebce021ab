/*
 * Checks that a SystemAudioTap hands the computer's audio to its sink away from the main thread
 * and follows changes of the default output. A fake audio system counts live recordings and
 * watches and can be told to fail the next one. Tests start the tap, play buffers or change the
 * output, then poll the counters, because deliveries and rebuilds happen on the tap's own queue.
 */
#include "Audio/SystemAudioTap.h"
#include "fake/FakeSystemAudio.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace talmora {
namespace {

// The samples do not matter here, only the length: 0 frames make an empty cycle, and a length of 1
// marks a special buffer in the last test.
SharedAudioBuffer monoBuffer(qsizetype frames)
{
    return std::make_shared<AudioBuffer>(AudioFormat{48000, 1}, frames);
}

class SystemAudioTapTest : public ::testing::Test
{
protected:
    // Declared before the tap that is built on it, so it is destroyed after it.
    FakeSystemAudio audio;
    SystemAudioTap tap{audio};
    // Atomic because the sink writes it on the tap's queue while the test reads it on the main
    // thread.
    std::atomic<int> received{0};
    // Starts true and is cleared by a delivery on the main thread, so it means something only once
    // a buffer has arrived.
    std::atomic<bool> offMainThread{true};

    SystemAudioTap::Sink countingSink()
    {
        return [this](const SharedAudioBuffer &) {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                offMainThread = false;
            // Counted last, so a test that sees the new count also sees the thread check of that
            // delivery.
            ++received;
        };
    }
};

TEST_F(SystemAudioTapTest, DeliversOnItsQueueUntilStopped)
{
    ASSERT_TRUE(tap.start(countingSink()).has_value());
    EXPECT_EQ(audio.liveRecordings(), 1);
    EXPECT_EQ(audio.liveWatches(), 1);
    audio.play(monoBuffer(960));
    audio.play(monoBuffer(0)); // an empty cycle is skipped
    audio.play(monoBuffer(960));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 2; }, 2000));
    EXPECT_TRUE(offMainThread);

    tap.stop();
    // Checked without waiting: stop has to have torn down both by the time it returns.
    EXPECT_EQ(audio.liveRecordings(), 0);
    EXPECT_EQ(audio.liveWatches(), 0);
    audio.play(monoBuffer(960));
    // An output change after stop rebuilds nothing: the watch is gone.
    EXPECT_EQ(audio.changeDefaultOutput(), 0);
    QTest::qWait(50);
    EXPECT_EQ(received, 2);
    EXPECT_EQ(audio.recordingsMade(), 1);
}

TEST_F(SystemAudioTapTest, AFailedStartLeavesNothingBehind)
{
    // Only the next recording fails, so the second start below can succeed.
    audio.failRecordings(1);
    const auto started = tap.start(countingSink());
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().message(),
              QStringLiteral(
                  "this computer's audio could not be captured, so only the microphone is heard."));
    EXPECT_EQ(audio.liveRecordings(), 0);
    EXPECT_EQ(audio.liveWatches(), 0);
    tap.stop();

    // It can be started again once the output is there.
    ASSERT_TRUE(tap.start(countingSink()).has_value());
    audio.play(monoBuffer(480));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 2000));
}

TEST_F(SystemAudioTapTest, StopWithoutStartDoesNothing)
{
    tap.stop();
    EXPECT_EQ(audio.recordingsMade(), 0);
}

TEST_F(SystemAudioTapTest, EachOutputChangeRebuildsTheRecording)
{
    ASSERT_TRUE(tap.start(countingSink()).has_value());
    audio.changeDefaultOutput();
    audio.changeDefaultOutput();
    // One recording from the start and one for each change make three, of which only the newest
    // stays live.
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio.recordingsMade() == 3; }, 2000));
    EXPECT_EQ(audio.liveRecordings(), 1);
    audio.play(monoBuffer(480));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 2000));
}

TEST_F(SystemAudioTapTest, AFailedRebuildStaysSilentUntilTheNextChange)
{
    ASSERT_TRUE(tap.start(countingSink()).has_value());
    audio.failRecordings(1);
    audio.changeDefaultOutput();
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio.liveRecordings() == 0; }, 2000));
    // Nothing is recording, so the buffer reaches nobody. The watch is still there, which is why
    // the next change can bring the sound back.
    EXPECT_EQ(audio.play(monoBuffer(480)), 0);

    audio.changeDefaultOutput();
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio.liveRecordings() == 1; }, 2000));
    audio.play(monoBuffer(480));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 2000));
}

// A failed watch does not fail the start; the tap just keeps the recording it has.
TEST_F(SystemAudioTapTest, RunsWithoutFollowingWhenTheWatchFails)
{
    audio.failWatches(1);
    ASSERT_TRUE(tap.start(countingSink()).has_value());
    EXPECT_EQ(audio.liveWatches(), 0);
    audio.play(monoBuffer(480));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 1; }, 2000));
}

// A buffer that the old recording handed over just before an output change never reaches
// the sink after the rebuild: the consumer hears only the current output.
TEST_F(SystemAudioTapTest, BuffersOfATornDownRecordingAreDropped)
{
    std::mutex gate;
    // Locked before the tap starts, so the first delivery is sure to block on it.
    std::unique_lock held(gate);
    std::atomic<bool> blocked{false};
    ASSERT_TRUE(tap.start([&](const SharedAudioBuffer &buffer) {
                       if (buffer->frameLength() == 1) {
                           // Set before waiting on the gate, which tells the test that the queue
                           // is now held inside the sink.
                           blocked = true;
                           const std::lock_guard wait(gate);
                       }
                       ++received;
                   })
                    .has_value());
    // The queue is held inside the first delivery while the output changes and the old
    // recording hands over one more buffer behind the change.
    audio.play(monoBuffer(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocked.load(); }, 2000));
    audio.changeDefaultOutput();
    // Behind the running delivery now stand the rebuild and then this buffer of the old recording.
    // Its 480 frames would pass the gate check, so only the tap can keep it from being counted.
    audio.play(monoBuffer(480));
    held.unlock();
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio.recordingsMade() == 2; }, 2000));
    QTest::qWait(50);
    EXPECT_EQ(received, 1);
}

} // namespace
} // namespace talmora
