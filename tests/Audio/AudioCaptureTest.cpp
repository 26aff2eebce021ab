/*
 * Drives AudioCapture through a fake input: a test starts the capture, pushes buffers in with
 * deliver and checks what reaches the attached sinks, the level and the returned errors. Audio can
 * leave as the raw shared buffers or as little-endian 16-bit mono PCM at 24 kHz. A preroll begun
 * before a sink is attached holds buffers back, and attaching flushes them ahead of the live
 * audio. Buffers are either constant, carrying a number that proves order and completeness, or
 * sine waves, whose pitch and peak show what conversion did.
 */
#include "Audio/AudioCapture.h"
#include "fake/FakeAudioInput.h"

#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace talmora {
namespace {

constexpr AudioFormat kMono48k{48000, 1};

// A buffer whose every sample is value; value doubles as the buffer's sequence tag.
SharedAudioBuffer constantBuffer(float value, qsizetype frames = AudioCapture::tapFrames,
                                 AudioFormat format = kMono48k)
{
    // The default length is AudioCapture::tapFrames, and the buffer counts expected in the preroll
    // tests hold only while that is 2048. A length of 0 is allowed and leaves nothing to fill.
    auto buffer = std::make_shared<AudioBuffer>(format, frames);
    for (int c = 0; c < format.channelCount; ++c)
        std::ranges::fill(buffer->channel(c), value);
    return buffer;
}

// firstFrame sets the phase, so consecutive calls join into one unbroken wave. A 2048-frame buffer
// holds 42.67 cycles of 1 kHz at 48 kHz, so restarting each buffer at zero would put a jump at
// every seam.
SharedAudioBuffer sineBuffer(double frequency, qsizetype firstFrame, qsizetype frames,
                             float amplitude = 0.5f)
{
    auto buffer = std::make_shared<AudioBuffer>(kMono48k, frames);
    auto samples = buffer->channel(0);
    for (qsizetype i = 0; i < frames; ++i) {
        const double t = double(firstFrame + i) / kMono48k.sampleRate;
        samples[std::size_t(i)] = amplitude * float(std::sin(2 * std::numbers::pi * frequency * t));
    }
    return buffer;
}

// Sequence tags: small distinct values, so a buffer's first sample names it.
float tag(int index)
{
    // The added 1 keeps index 0 apart from silence: it becomes 0.00001, and index 699 becomes
    // 0.007.
    return float(index + 1) / 100000.0f;
}

int tagOf(const SharedAudioBuffer &buffer)
{
    // Rounding, not truncating, undoes the float error of the division in tag, which could
    // otherwise turn 43 into 42.
    return int(std::lround(buffer->channel(0)[0] * 100000.0f)) - 1;
}

// Reads two bytes per sample; an odd byte at the end is ignored.
QList<qint16> samplesOf(const QByteArray &pcm)
{
    QList<qint16> samples;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        samples.append(qFromLittleEndian<qint16>(pcm.constData() + i));
    return samples;
}

class AudioCaptureTest : public ::testing::Test
{
protected:
    // Must stay above capture, which is constructed from it: members are built in this order and
    // destroyed in reverse, so the input outlives the capture.
    FakeAudioInput input;
    AudioCapture capture{input};

    void startCapture()
    {
        // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on.
        auto started = capture.start();
        ASSERT_TRUE(started.has_value()) << started.error().description.toStdString();
    }
    void beginPreroll(bool needsPCM)
    {
        // beginPreroll takes the state lock from its caller. It is a local here, so it is gone
        // before the test delivers its next buffer.
        auto lock = capture.lockState();
        capture.beginPreroll(lock, needsPCM);
    }
};

TEST_F(AudioCaptureTest, StartsOnceAndRecordsTheChosenDeviceInTapSizedBuffers)
{
    capture.setInputDeviceID(QByteArrayLiteral("fake-mic"));
    startCapture();
    // The second start has to succeed without opening another recording, which the start count of
    // 1 confirms.
    startCapture();
    EXPECT_TRUE(capture.isRunning());
    EXPECT_EQ(input.startCount(), 1);
    EXPECT_EQ(input.lastDeviceId(), QByteArrayLiteral("fake-mic"));
    EXPECT_EQ(input.lastFramesPerBuffer(), 2048);
    capture.stop(false);
    EXPECT_FALSE(capture.isRunning());
    EXPECT_EQ(input.runningRecordings(), 0);
}

// One way for start to fail. An empty chosen means no device was picked, and platformError, when
// set, is what the fake input returns for the next start only.
struct StartFailureCase
{
    const char *name;
    QList<AudioInput::Device> devices;
    std::optional<QByteArray> chosen;
    std::optional<AudioInput::StartError> platformError;
    AudioCapture::Error expected;
};

class AudioCaptureStartFailure : public ::testing::TestWithParam<StartFailureCase>
{
};

TEST_P(AudioCaptureStartFailure, GivesTheTextAndStartsAgainOnceTheDeviceIsBack)
{
    const StartFailureCase &row = GetParam();
    FakeAudioInput input;
    input.setDevices(row.devices);
    if (row.platformError)
        input.failNextStart(*row.platformError);
    AudioCapture capture(input);
    capture.setInputDeviceID(row.chosen);

    const auto failed = capture.start();
    ASSERT_FALSE(failed.has_value());
    // Compares the whole error, so the domain and the code matter as much as the text.
    EXPECT_EQ(failed.error(), row.expected);
    EXPECT_FALSE(capture.isRunning());
    EXPECT_EQ(input.runningRecordings(), 0);

    // The USB device is listed first and the error set up above is used up, so each case can now
    // start.
    input.setDevices({{QByteArrayLiteral("usb-mic"), QStringLiteral("USB")},
                      {QByteArrayLiteral("fake-mic"), QStringLiteral("Fake")}});
    const auto again = capture.start();
    EXPECT_TRUE(again.has_value());
    EXPECT_TRUE(capture.isRunning());
    // The chosen device is recorded, never the default in its place.
    EXPECT_EQ(input.lastDeviceId(), row.chosen);
    capture.stop(false);
}

const QString unavailableText =
    QStringLiteral("The selected microphone is unavailable. Choose another input.");

// The first two errors are AudioCapture's own, with codes 2 and 1; the third hands the input's
// code 3 and text through under the AudioInput domain. GoogleTest needs the names to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioCaptureStartFailure,
    ::testing::Values(StartFailureCase{"ChosenDeviceUnplugged",
                                       {{QByteArrayLiteral("fake-mic"), QStringLiteral("Fake")}},
                                       QByteArrayLiteral("usb-mic"),
                                       std::nullopt,
                                       {QStringLiteral("AudioCapture"), 2, unavailableText}},
                      StartFailureCase{"NoInputAtAll",
                                       {},
                                       std::nullopt,
                                       std::nullopt,
                                       {QStringLiteral("AudioCapture"), 1,
                                        QStringLiteral("No audio input available.")}},
                      StartFailureCase{
                          "ServerRefuses",
                          {{QByteArrayLiteral("fake-mic"), QStringLiteral("Fake")}},
                          std::nullopt,
                          AudioInput::StartError{AudioInput::StartError::Kind::failed, 3,
                                                 QStringLiteral("The audio input could not be "
                                                                "opened.")},
                          {QStringLiteral("AudioInput"), 3,
                           QStringLiteral("The audio input could not be opened.")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AudioCaptureTest, LevelFollowsTheBuffersOnlyWhileSomethingListens)
{
    startCapture();
    // An empty sink is enough to count as a listener. The levels expected below are four times the
    // sample value, capped at 1: 0.1 gives 0.4, while 0.9 would give 3.6 and reads 1.
    capture.attachRawSink([](const SharedAudioBuffer &) {});
    input.deliver(constantBuffer(0.1f));
    EXPECT_FLOAT_EQ(capture.level(), 0.4f);
    // A buffer of no frames leaves the level alone.
    input.deliver(constantBuffer(0.0f, 0));
    EXPECT_FLOAT_EQ(capture.level(), 0.4f);
    input.deliver(constantBuffer(0.9f));
    EXPECT_FLOAT_EQ(capture.level(), 1.0f);
    input.deliver(constantBuffer(0.0f));
    EXPECT_FLOAT_EQ(capture.level(), 0.0f);

    input.deliver(constantBuffer(0.2f));
    // With the sink gone and no preroll running, the next buffer must not bring back the 0.8 that
    // 0.2 would give.
    capture.attachRawSink(nullptr);
    input.deliver(constantBuffer(0.2f));
    EXPECT_FLOAT_EQ(capture.level(), 0.0f);

    // A preroll counts as listening even with no sink attached.
    beginPreroll(false);
    input.deliver(constantBuffer(0.05f));
    EXPECT_FLOAT_EQ(capture.level(), 0.2f);
    capture.stop(false);
    EXPECT_FLOAT_EQ(capture.level(), 0.0f);
}

TEST_F(AudioCaptureTest, ConvertsToMono16BitAt24kWithoutLosingTheTone)
{
    input.setFormat({48000, 2});
    startCapture();
    QByteArray received;
    int calls = 0;
    capture.attachSink([&](const QByteArray &pcm) {
        received.append(pcm);
        ++calls;
    });
    constexpr int buffers = 24; // about one second
    for (int i = 0; i < buffers; ++i) {
        // Stereo: the tone on the first channel, silence on the second.
        auto buffer = std::make_shared<AudioBuffer>(AudioFormat{48000, 2}, 2048);
        const auto tone = sineBuffer(1000, i * 2048, 2048);
        std::ranges::copy(tone->channel(0), buffer->channel(0).begin());
        ASSERT_TRUE(input.deliver(buffer));
        // At most 1,024 + 32 frames come out of a 2048-frame buffer at 48 kHz.
        EXPECT_LE(received.size(), (i + 1) * (1024 + 32) * 2);
    }
    EXPECT_EQ(calls, buffers);
    const QList<qint16> samples = samplesOf(received);
    // 24 buffers of 2048 frames halve to 24,576 samples; the margin of 64 leaves room for frames
    // the resampler still holds.
    EXPECT_NEAR(samples.size(), buffers * 1024, 64);

    // A 1 kHz tone at 24 kHz crosses zero upwards about once per 24 samples, with its peak
    // near half of full scale: the resampler kept the pitch and the loudness across buffers.
    int crossings = 0;
    qint16 peak = 0;
    for (qsizetype i = 1; i < samples.size(); ++i) {
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
        peak = std::max(peak, samples[i]);
    }
    EXPECT_NEAR(crossings, samples.size() / 24, 2);
    // Half of 32,768 is 16,384. Averaging the tone with the silent second channel would peak near
    // 8,192 and fail.
    EXPECT_NEAR(peak, 16384, 600);
}

TEST_F(AudioCaptureTest, PrerollFlushesIntoTheConsumerOnceThenLiveAudioFollows)
{
    startCapture();
    beginPreroll(true);
    for (int i = 0; i < 3; ++i)
        input.deliver(sineBuffer(440, i * 2048, 2048));

    QList<QByteArray> chunks;
    capture.attachSink([&](const QByteArray &pcm) { chunks.append(pcm); });
    // The three held buffers arrive joined in one call, made before attachSink returns. At 1024
    // samples of two bytes each they come to about 6,144 bytes.
    ASSERT_EQ(chunks.size(), 1);
    EXPECT_NEAR(chunks[0].size(), 3 * 1024 * 2, 128);
    input.deliver(sineBuffer(440, 3 * 2048, 2048));
    EXPECT_EQ(chunks.size(), 2);

    // The preroll went with the flush: attaching again delivers nothing more.
    capture.attachSink([&](const QByteArray &pcm) { chunks.append(pcm); });
    EXPECT_EQ(chunks.size(), 2);
}

TEST_F(AudioCaptureTest, PrerollWithoutConvertedAudioIsDroppedWithoutCallingTheConsumer)
{
    startCapture();
    beginPreroll(false);
    input.deliver(constantBuffer(0.1f));
    int calls = 0;
    // Attaching the PCM sink uses up the preroll even though it holds only raw buffers, so the raw
    // sink attached next receives nothing.
    capture.attachSink([&](const QByteArray &) { ++calls; });
    EXPECT_EQ(calls, 0);
    QList<SharedAudioBuffer> raw;
    capture.attachRawSink([&](const SharedAudioBuffer &b) { raw.append(b); });
    EXPECT_TRUE(raw.isEmpty());
}

TEST_F(AudioCaptureTest, DetachingLeavesThePrerollForTheNextConsumer)
{
    startCapture();
    beginPreroll(false);
    input.deliver(constantBuffer(tag(0)));
    // A null sink detaches and must not count as a consumer, or the flush would be spent on
    // nobody.
    capture.attachRawSink(nullptr);
    capture.attachSink(nullptr);
    QList<int> tags;
    capture.attachRawSink([&](const SharedAudioBuffer &b) { tags.append(tagOf(b)); });
    EXPECT_EQ(tags, QList<int>{0});
}

struct StopCase
{
    const char *name;
    bool keepPreroll;
    QList<int> delivered;
};

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class AudioCaptureStop : public AudioCaptureTest, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P(AudioCaptureStop, KeepsThePrerollOnlyWhenAsked)
{
    startCapture();
    beginPreroll(false);
    input.deliver(constantBuffer(tag(0)));
    input.deliver(constantBuffer(tag(1)));
    capture.stop(GetParam().keepPreroll);
    // Once stopped, the input has no recording to deliver to, so tag 2 appears in neither expected
    // list.
    EXPECT_FALSE(input.deliver(constantBuffer(tag(2))));

    QList<int> tags;
    capture.attachRawSink([&](const SharedAudioBuffer &b) { tags.append(tagOf(b)); });
    EXPECT_EQ(tags, GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioCaptureStop,
                         ::testing::Values(StopCase{"Kept", true, {0, 1}},
                                           StopCase{"Dropped", false, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AudioCaptureTest, PrerollKeepsTheLastTwentySecondsAndHandsThemOverInOrder)
{
    startCapture();
    beginPreroll(false);
    // 21.8 s of 2048-frame buffers at 48 kHz; 20 s is 960,000 frames, 468 whole buffers.
    constexpr int total = 511;
    for (int i = 0; i < total; ++i)
        input.deliver(constantBuffer(tag(i)));
    QList<int> tags;
    capture.attachRawSink([&](const SharedAudioBuffer &b) { tags.append(tagOf(b)); });
    // 468 buffers are 958,464 frames and one more would make 960,512, over the limit. The oldest
    // go first, so tags 43 to 510 remain.
    ASSERT_EQ(tags.size(), 468);
    EXPECT_EQ(tags.front(), total - 468);
    for (qsizetype i = 1; i < tags.size(); ++i)
        ASSERT_EQ(tags[i], tags[i - 1] + 1);
}

TEST_F(AudioCaptureTest, ABufferLongerThanThePrerollIsDroppedToo)
{
    startCapture();
    beginPreroll(false);
    // One frame over 20 s: the limit holds even for the newest and only buffer.
    input.deliver(constantBuffer(tag(0), 960'001));
    QList<int> tags;
    capture.attachRawSink([&](const SharedAudioBuffer &b) { tags.append(tagOf(b)); });
    EXPECT_TRUE(tags.isEmpty());
}

// Buffers arrive on another thread while the owner attaches the consumer, in some rounds past
// the preroll's limit: every buffer arrives exactly once, in order, and none that the preroll
// held is lost.
TEST_F(AudioCaptureTest, HandOverDeliversEveryBufferExactlyOnceInOrder)
{
    startCapture();
    for (int round = 0; round < 20; ++round) {
        beginPreroll(false);
        constexpr int total = 700;
        std::atomic<int> sent{0};
        std::thread tap([&] {
            for (int i = 0; i < total; ++i) {
                input.deliver(constantBuffer(tag(i)));
                // Stored after deliver returns, so the count can trail the buffers already handed
                // over by one.
                sent.store(i + 1);
            }
        });
        // The wait grows from 100 buffers to 575, so from round 15 (475) the preroll has certainly
        // overflowed before the sink is attached.
        while (sent.load() < 100 + round * 25)
            std::this_thread::yield();

        QList<int> tags;
        const int sentBefore = sent.load();
        // The sink runs on this thread for the flush and on the tap thread for live audio. It
        // appends without a lock, so the test relies on the capture never running it on both at
        // once.
        capture.attachRawSink([&](const SharedAudioBuffer &b) { tags.append(tagOf(b)); });
        const int sentAfter = sent.load();
        // Joining comes before tags is read and before any ASSERT, since returning with the thread
        // still joinable would end the program.
        tap.join();
        // The sink refers to this round's tags, so it has to be detached before they go out of
        // scope.
        capture.attachRawSink(nullptr);

        ASSERT_FALSE(tags.isEmpty());
        EXPECT_EQ(tags.back(), total - 1);
        // The preroll held the last 468 buffers (20 s) of those sent before the flush, which
        // may include the one whose delivery had not yet returned.
        EXPECT_GE(tags.front(), std::max(0, sentBefore - 468)) << "round " << round;
        // Both counts bracket the flush. If 500 were sent before it and 510 after, the first tag
        // must lie between 32 and 43.
        EXPECT_LE(tags.front(), std::max(0, sentAfter + 1 - 468)) << "round " << round;
        for (qsizetype i = 1; i < tags.size(); ++i)
            ASSERT_EQ(tags[i], tags[i - 1] + 1) << "round " << round << " at " << i;
    }
}

TEST_F(AudioCaptureTest, ReportsALostDeviceOnceForTheRunningRecordingOnly)
{
    QSignalSpy lost(&capture, &AudioCapture::deviceLost);
    startCapture();
    ASSERT_TRUE(input.loseDevice());
    // wait succeeds only for a signal that arrives while it runs the event loop, so the loss must
    // not be emitted from inside loseDevice.
    EXPECT_TRUE(lost.wait(1000));
    EXPECT_EQ(lost.count(), 1);

    // A loss reported just before a stop does not reach the restarted capture.
    capture.stop(false);
    startCapture();
    input.loseDevice();
    capture.stop(false);
    // Restarting before events are processed is the point: a capture is running again when the old
    // report comes due, so checking isRunning alone could not reject it.
    startCapture();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(lost.count(), 1);
    capture.stop(false);
}

TEST(MicrophoneTest, ListsTheDevicesByTheirStableIds)
{
    FakeAudioInput input;
    input.setDevices({{QByteArrayLiteral("alsa_input.usb-Blue"), QStringLiteral("Yeti")},
                      {QByteArrayLiteral("mic"), QStringLiteral("Virtual")}});
    const QList<Microphone> microphones = Microphone::available(input);
    ASSERT_EQ(microphones.size(), 2);
    // The third field repeats the id as text.
    EXPECT_EQ(microphones[0],
              (Microphone{QByteArrayLiteral("alsa_input.usb-Blue"), QStringLiteral("Yeti"),
                          QStringLiteral("alsa_input.usb-Blue")}));
    EXPECT_EQ(microphones[1].id, QByteArrayLiteral("mic"));
}

} // namespace
} // namespace talmora
