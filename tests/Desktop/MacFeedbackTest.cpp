/*
 * Checks the sound cues at two levels: the samples and WAV bytes rendered for each cue, and the
 * playback rules that decide which cues sound. The rendering tests call static functions and read
 * header fields at fixed byte offsets, so they check sizes before reading. The playback tests
 * drive a feedback object through fake sounds and a clock that moves when a test sets it, so no
 * test waits or needs audio. A fake sound is matched to its cue by its WAV bytes, which ties the
 * playback tests to the renderer.
 */
#include "Desktop/MacFeedback.h"

#include "fake/FakeSounds.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace talmora {
namespace {

struct SampleCountCase
{
    const char *name;
    MacFeedbackCue cue;
    // Length at 44100 samples per second: 4189 samples for start last about 95 ms, 7938 for
    // failure 180 ms.
    size_t samples;
};

constexpr SampleCountCase kSampleCounts[] = {
    {"Start", MacFeedbackCue::start, 4189},
    {"Stop", MacFeedbackCue::stop, 3307},
    {"Success", MacFeedbackCue::success, 5071},
    {"Failure", MacFeedbackCue::failure, 7938},
};

class CueRender : public ::testing::TestWithParam<SampleCountCase>
{
};

TEST_P(CueRender, SweepHasItsLengthSilentEndsAndStaysUnderItsGain)
{
    const SampleCountCase &row = GetParam();
    const std::vector<qint16> samples = MacFeedback::renderCue(row.cue);
    // Must stop the test on a mismatch: front() and back() are undefined on an empty vector.
    ASSERT_EQ(samples.size(), row.samples);
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples.back(), 0);
    const double gain = MacFeedback::parameters(row.cue).gain;
    int peak = 0;
    for (const qint16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    // The extra 1 leaves room for rounding a sample up, as int() cuts off the fraction.
    EXPECT_LE(peak, int(gain * 32767) + 1);
    // The envelope peaks at about 0.35 a third of the way in: a sweep, not a click.
    EXPECT_GT(peak, int(gain * 32767 * 0.3));

    const QByteArray wav = MacFeedback::wavData(row.cue);
    ASSERT_EQ(wav.size(), qsizetype(44 + 2 * row.samples));
    // The RIFF size leaves out its own first 8 bytes: for start, 44 + 8378 - 8 = 8414. The data
    // size at offset 40 is 8378.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 36 + 2 * row.samples);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 2 * row.samples);
    // Compares a spread of samples instead of the whole cue: start is checked at 0, 997, 1994,
    // 2991 and 3988.
    for (size_t i = 0; i < samples.size(); i += 997)
        EXPECT_EQ(qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i), samples[i]);
}

// The row's name becomes part of the test's name, so it must be unique in the table and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(MacFeedback, CueRender, ::testing::ValuesIn(kSampleCounts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MacFeedback, WavHeaderIsMonoSixteenBitAt44100)
{
    const QByteArray wav = MacFeedback::wavData(MacFeedbackCue::start);
    // 44 header bytes plus 2 for each of start's 4189 samples.
    EXPECT_EQ(wav.size(), 8422);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 20), 1u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 44100u);
    // Bytes per second: 44100 frames of one 2-byte sample.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 88200u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 32), 2u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16u);
    EXPECT_EQ(wav.mid(36, 4), "data");
}

struct Played
{
    MacFeedbackCue cue;
    // Seconds after the fixture's starting time, not after the previous play.
    double at;
};

struct ThrottleCase
{
    const char *name;
    std::vector<Played> plays;
    // How often each cue's sound started, in the order start, stop, success, failure.
    std::array<int, 4> starts;
    // A dropped cue doesn't count here: in the first row success is throttled, so stop remains the
    // last cue.
    MacFeedbackCue lastCue;
};

// The rows bracket each limit: success is dropped 0.2 s after stop but plays at 0.25 s, and a
// repeated failure is dropped at 0.3 s but plays at 0.35 s.
const ThrottleCase kThrottleCases[] = {
    {"SuccessRightAfterStopIsDropped",
     {{MacFeedbackCue::stop, 0}, {MacFeedbackCue::success, 0.2}},
     {0, 1, 0, 0},
     MacFeedbackCue::stop},
    {"SuccessAQuarterSecondAfterStopPlays",
     {{MacFeedbackCue::stop, 0}, {MacFeedbackCue::success, 0.25}},
     {0, 1, 1, 0},
     MacFeedbackCue::success},
    {"RepeatedFailureWithinItsWindowSoundsOnce",
     {{MacFeedbackCue::failure, 0}, {MacFeedbackCue::failure, 0.3}},
     {0, 0, 0, 1},
     MacFeedbackCue::failure},
    {"FailuresFarEnoughApartBothPlay",
     {{MacFeedbackCue::failure, 0}, {MacFeedbackCue::failure, 0.35}},
     {0, 0, 0, 2},
     MacFeedbackCue::failure},
    {"FailureRightAfterSuccessPlays",
     {{MacFeedbackCue::success, 0}, {MacFeedbackCue::failure, 0.01}},
     {0, 0, 1, 1},
     MacFeedbackCue::failure},
    {"StartAndStopAreNeverThrottled",
     {{MacFeedbackCue::start, 0},
      {MacFeedbackCue::stop, 0.01},
      {MacFeedbackCue::start, 0.02},
      {MacFeedbackCue::stop, 0.03}},
     {2, 2, 0, 0},
     MacFeedbackCue::stop},
    {"SuccessRightAfterStopLaterOnPlays",
     {{MacFeedbackCue::success, 0}, {MacFeedbackCue::stop, 1}, {MacFeedbackCue::success, 1.3}},
     {0, 1, 2, 0},
     MacFeedbackCue::success},
};

class FeedbackFixture
{
public:
    FeedbackFixture() : feedback(sounds, [this] { return now; }) {}

    FakeSounds sounds;
    double now = 50;
    // Declared last because it uses the two members above: they are initialized before it and
    // destroyed after it. Its clock captures this, so a fixture must not be copied or moved.
    MacFeedback feedback;

    // Finds a cue's fake by content, which works because the cues differ in length. Returns null
    // if no sound was made for the cue.
    std::shared_ptr<FakeSounds::Record> record(MacFeedbackCue cue)
    {
        const QByteArray wav = MacFeedback::wavData(cue);
        for (const auto &made : std::as_const(sounds.made)) {
            if (made->wav == wav)
                return made;
        }
        return nullptr;
    }
};

class Throttle : public ::testing::TestWithParam<ThrottleCase>
{
};

TEST_P(Throttle, PlaysOnlyWhatTheThrottleLetsThrough)
{
    const ThrottleCase &row = GetParam();
    FeedbackFixture fixture;
    for (const Played &played : row.plays) {
        fixture.now = 50 + played.at;
        fixture.feedback.play(played.cue);
    }
    // Includes cues the row never plays, so it relies on the first play making all four sounds.
    // The cast needs the enum's values to follow the order of starts.
    for (const MacFeedbackCue cue : allFeedbackCues)
        EXPECT_EQ(fixture.record(cue)->plays, row.starts[size_t(cue)]) << "cue " << int(cue);
    EXPECT_EQ(fixture.feedback.lastCue(), row.lastCue);
}

INSTANTIATE_TEST_SUITE_P(MacFeedback, Throttle, ::testing::ValuesIn(kThrottleCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MacFeedback, ANewCueCutsOffTheOneStillSounding)
{
    FeedbackFixture fixture;
    fixture.feedback.play(MacFeedbackCue::success);
    EXPECT_TRUE(fixture.record(MacFeedbackCue::success)->playing);
    fixture.now += 0.01;
    fixture.feedback.play(MacFeedbackCue::failure);
    EXPECT_FALSE(fixture.record(MacFeedbackCue::success)->playing);
    EXPECT_TRUE(fixture.record(MacFeedbackCue::failure)->playing);
}

TEST(MacFeedback, StopAllSilencesEverythingAndForgetsTheLastCue)
{
    FeedbackFixture fixture;
    fixture.feedback.play(MacFeedbackCue::stop);
    fixture.feedback.stopAll();
    EXPECT_FALSE(fixture.record(MacFeedbackCue::stop)->playing);
    EXPECT_EQ(fixture.feedback.lastCue(), std::nullopt);
    EXPECT_EQ(fixture.feedback.lastPlayed(), std::nullopt);
    // Success this soon after stop would be dropped if stop were still remembered, so the play
    // below shows that stopAll also resets the throttle.
    fixture.now += 0.05;
    fixture.feedback.play(MacFeedbackCue::success);
    EXPECT_EQ(fixture.record(MacFeedbackCue::success)->plays, 1);
}

TEST(MacFeedback, SoundsAreMadeOnceAndACueWithoutOneIsStillRemembered)
{
    FeedbackFixture fixture;
    // Has to come before the first play, which makes the sounds.
    fixture.sounds.refused.append(MacFeedback::wavData(MacFeedbackCue::failure));
    fixture.feedback.play(MacFeedbackCue::failure);
    fixture.now += 1;
    fixture.feedback.play(MacFeedbackCue::start);
    fixture.feedback.prepareSounds();
    // Four cues less the refused one; the second play and prepareSounds add no duplicates.
    EXPECT_EQ(fixture.sounds.made.size(), 3);
    EXPECT_EQ(fixture.record(MacFeedbackCue::failure), nullptr);
    EXPECT_EQ(fixture.feedback.lastCue(), MacFeedbackCue::start);

    // Clears the remembered cue and time, so the values checked below can come only from the
    // silent failure that follows.
    fixture.feedback.stopAll();
    fixture.feedback.play(MacFeedbackCue::failure);
    EXPECT_EQ(fixture.feedback.lastCue(), MacFeedbackCue::failure);
    EXPECT_EQ(fixture.feedback.lastPlayed(), fixture.now);
}

} // namespace
} // namespace talmora
