/*
 * Checks how microphone and machine audio are mixed into one stream for the recogniser, and how
 * buffers are converted to its format. Machine audio goes in through appendSystem() and waits in a
 * queue; mix() takes one microphone buffer, adds the waiting samples that fall under it and
 * returns the sum. The microphone therefore sets the pace, and tests read waitingSamples() between
 * calls to follow the queue. Helpers build buffers from constants, ramps and sine waves whose
 * expected sums can be worked out by hand.
 */
#include "Meeting/MeetingMixer.h"
#include "Meeting/MeetingResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace talmora {
namespace {

// Buffers made in this format need no conversion, so one frame in is one sample in the queue and
// the counts below are exact.
constexpr AudioFormat kRecognizer{16000, 1};

// A buffer holding the same samples on every channel.
SharedAudioBuffer buffer(AudioFormat format, const std::vector<float> &samples)
{
    auto made = std::make_shared<AudioBuffer>(format, std::ssize(samples));
    for (int channel = 0; channel < format.channelCount; ++channel)
        std::ranges::copy(samples, made->channel(channel).begin());
    return made;
}

SharedAudioBuffer constant(AudioFormat format, qsizetype frames, float value)
{
    return buffer(format, std::vector<float>(std::size_t(frames), value));
}

// Frames first to first + count of a sine wave at the given rate.
std::vector<float> sine(double frequency, double rate, qsizetype first, qsizetype count)
{
    // The phase comes from the absolute frame number, so a buffer starting at frame 2048 continues
    // the one that ended at 2047 without a jump.
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (qsizetype index = 0; index < count; ++index)
        samples[std::size_t(index)] =
            float(0.3 * std::sin(2 * std::numbers::pi * frequency * double(first + index) / rate));
    return samples;
}

std::vector<float> samplesOf(const SharedAudioBuffer &mixed)
{
    const auto channel = mixed->channel(0);
    return {channel.begin(), channel.end()};
}

struct Sources
{
    const char *name;
    AudioFormat microphone;
    AudioFormat system;
    qsizetype microphoneFrames;
    qsizetype systemFrames;
};

void PrintTo(const Sources &sources, std::ostream *out)
{
    *out << sources.name;
}

class MixerSourcesTest : public ::testing::TestWithParam<Sources>
{
};

// Ten seconds of a tone on each source, in buffers of their own sizes, the machine audio
// always a little ahead: the mix is the microphone's length at the recogniser's rate and is
// the sum of both tones sample for sample (a gap or a repeated sample shifts a tone by a whole
// sample, about 0.1 at these frequencies).
TEST_P(MixerSourcesTest, MixesIntoTheRecognizerFormatWithoutGapsOrRepeats)
{
    const Sources sources = GetParam();
    auto mixer = MeetingMixer::make(kRecognizer);
    ASSERT_TRUE(mixer);

    const auto microphoneTotal = qsizetype(10 * sources.microphone.sampleRate);
    qsizetype microphoneSent = 0;
    qsizetype systemSent = 0;
    std::vector<float> mixed;
    while (microphoneSent < microphoneTotal) {
        const double microphoneEnd =
            double(microphoneSent + sources.microphoneFrames) / sources.microphone.sampleRate;
        // Machine audio is sent until it reaches 50 ms past the end of the coming microphone
        // buffer, so the mix does not run short. In the first row that end is 2048 / 48000 = 42.7
        // ms, the limit is 92.7 ms, and two buffers of 62.5 ms are sent.
        while (double(systemSent) / sources.system.sampleRate < microphoneEnd + 0.05) {
            mixer->appendSystem(buffer(sources.system, sine(1500, sources.system.sampleRate,
                                                            systemSent, sources.systemFrames)));
            systemSent += sources.systemFrames;
        }
        const SharedAudioBuffer out =
            mixer->mix(buffer(sources.microphone, sine(1000, sources.microphone.sampleRate,
                                                       microphoneSent, sources.microphoneFrames)));
        microphoneSent += sources.microphoneFrames;
        ASSERT_TRUE(out);
        EXPECT_EQ(out->format(), kRecognizer);
        const auto samples = samplesOf(out);
        mixed.insert(mixed.end(), samples.begin(), samples.end());
    }

    // The converter holds back no more than its filter's length at the end.
    const auto expected = qsizetype(double(microphoneSent) * 16000 / sources.microphone.sampleRate);
    // In the first row 235 microphone buffers are sent, 481,280 frames, so expected is 160,426 and
    // at least 160,362 samples must come out.
    EXPECT_LE(std::ssize(mixed), expected);
    EXPECT_GE(std::ssize(mixed), expected - 64);

    const std::vector<float> microphoneTone = sine(1000, 16000, 0, std::ssize(mixed));
    const std::vector<float> systemTone = sine(1500, 16000, 0, std::ssize(mixed));
    float worst = 0;
    // The first 16 samples are skipped, where a converter has no earlier input to filter. The two
    // tones of 0.3 add up to 0.6 at most, so clamping plays no part.
    for (std::size_t index = 16; index < mixed.size(); ++index)
        worst = std::max(worst, std::abs(mixed[index] - microphoneTone[index] - systemTone[index]));
    EXPECT_LT(worst, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, MixerSourcesTest,
    ::testing::Values(
        Sources{"Microphone48kStereoSystem16kMono", {48000, 2}, {16000, 1}, 2048, 1000},
        Sources{"Microphone16kMonoSystem48kStereo", {16000, 1}, {48000, 2}, 1024, 4800},
        Sources{"Microphone44k1MonoSystem48kMono", {44100, 1}, {48000, 1}, 2048, 480}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeetingMixerTest, WaitingMachineAudioIsBoundedToItsNewestHalfSecond)
{
    auto mixer = MeetingMixer::make(kRecognizer);
    // Two seconds at 16 kHz with a different value in each sample, so the first sample of a mix
    // tells how many were dropped.
    std::vector<float> ramp(32000);
    for (std::size_t index = 0; index < ramp.size(); ++index)
        ramp[index] = float(index) * 1e-6f;
    mixer->appendSystem(buffer(kRecognizer, ramp));
    // A single long buffer on an empty queue is kept whole; the limit shows at the next append.
    EXPECT_EQ(mixer->waitingSamples(), 32000);

    mixer->appendSystem(buffer(kRecognizer, {0.5f}));
    // Of 32,001 samples 8,000 stay. Indexes 0 to 24000 of the ramp are dropped, so the front is
    // ramp[24001], which is 0.024001.
    EXPECT_EQ(mixer->waitingSamples(), 8000);
    // The oldest sample kept is the 24,001st of the ramp.
    const auto out = samplesOf(mixer->mix(constant(kRecognizer, 8000, 0)));
    EXPECT_FLOAT_EQ(out.front(), 24001 * 1e-6f);
    EXPECT_FLOAT_EQ(out.back(), 0.5f);
    EXPECT_EQ(mixer->waitingSamples(), 0);
}

TEST(MeetingMixerTest, OnlyTheMicrophoneDrainsTheQueueAndSumsAreClamped)
{
    auto mixer = MeetingMixer::make(kRecognizer);
    mixer->appendSystem(constant(kRecognizer, 300, 0.7f));
    auto out = samplesOf(mixer->mix(constant(kRecognizer, 1024, 0.8f)));
    ASSERT_EQ(out.size(), 1024u);
    // 0.7 + 0.8 = 1.5 is cut to 1.0 for the 300 samples that have machine audio; from index 300 on
    // the microphone's 0.8 stands alone.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[299], 1.0f);
    EXPECT_FLOAT_EQ(out[300], 0.8f);
    EXPECT_EQ(mixer->waitingSamples(), 0);

    mixer->appendSystem(constant(kRecognizer, 5000, -0.6f));
    out = samplesOf(mixer->mix(constant(kRecognizer, 1024, -0.9f)));
    EXPECT_FLOAT_EQ(out[1023], -1.0f);
    // 5000 waiting samples minus the 1024 this microphone buffer covers.
    EXPECT_EQ(mixer->waitingSamples(), 3976);
}

struct Audibility
{
    const char *name;
    float loudest;
    bool heard;
};

void PrintTo(const Audibility &audibility, std::ostream *out)
{
    *out << audibility.name;
}

class MixerHeardTest : public ::testing::TestWithParam<Audibility>
{
};

TEST_P(MixerHeardTest, HeardOnlyAboveTheAudibleLevelAndForGood)
{
    auto mixer = MeetingMixer::make(kRecognizer);
    // The -0.001 in front of the row's own value already reaches the level, which is not enough:
    // the absolute value has to exceed 0.001.
    mixer->appendSystem(buffer(kRecognizer, {0.0f, 0.0005f, -0.001f, GetParam().loudest, 0.0f}));
    EXPECT_EQ(mixer->heard(), GetParam().heard);
    // Silence afterwards neither takes back what was heard nor counts as heard itself.
    mixer->appendSystem(constant(kRecognizer, 100, 0));
    EXPECT_EQ(mixer->heard(), GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(Levels, MixerHeardTest,
                         ::testing::Values(Audibility{"ExactlyTheLevel", 0.001f, false},
                                           Audibility{"Silence", 0.0f, false},
                                           Audibility{"JustAbove", 0.0011f, true},
                                           Audibility{"JustBelowNegative", -0.0011f, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MeetingMixerTest, UnconvertibleBuffersChangeNothing)
{
    auto mixer = MeetingMixer::make(kRecognizer);
    // Silence first, so that a loud buffer that cannot be converted would show as heard.
    mixer->appendSystem(constant(kRecognizer, 100, 0.0f));
    // A sample rate of 0 cannot be converted, so this buffer counts neither for heard() nor for
    // the queue.
    mixer->appendSystem(constant({0, 1}, 100, 0.9f));
    EXPECT_FALSE(mixer->heard());
    EXPECT_EQ(mixer->waitingSamples(), 100);
    // A mix that fails returns null and takes nothing from the queue, so the 100 samples stay for
    // a later buffer.
    EXPECT_FALSE(mixer->mix(constant({0, 2}, 100, 0.9f)));
    EXPECT_EQ(mixer->waitingSamples(), 100);
    EXPECT_FALSE(MeetingMixer::make({0, 1}));
}

TEST(MeetingResamplerTest, ABufferAlreadyInTheOutputFormatIsTheSameBuffer)
{
    MeetingResampler resampler(kRecognizer);
    const SharedAudioBuffer input = constant(kRecognizer, 512, 0.1f);
    EXPECT_EQ(resampler.convert(input).get(), input.get());
}

// A converter made for 48 kHz would give a third of the frames for the 44.1 kHz buffer too.
TEST(MeetingResamplerTest, AChangedInputFormatGetsANewConverter)
{
    MeetingResampler resampler(kRecognizer);
    const auto first = resampler.convert(buffer({48000, 2}, sine(440, 48000, 0, 48000)));
    const auto second = resampler.convert(buffer({44100, 1}, sine(440, 44100, 0, 44100)));
    // 44,100 frames through a 48 kHz converter would give 14,700, far outside the 64 frames
    // allowed below.
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(double(first->frameLength()), 16000, 64);
    EXPECT_NEAR(double(second->frameLength()), 16000, 64);
    EXPECT_EQ(second->format(), kRecognizer);
}

} // namespace
} // namespace talmora
