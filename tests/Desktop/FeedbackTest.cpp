#include "Desktop/Feedback.h"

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
    FeedbackCue cue;
    size_t samples;
};

constexpr SampleCountCase kSampleCounts[] = {
    {"Start", FeedbackCue::start, 4189},
    {"Stop", FeedbackCue::stop, 3307},
    {"Success", FeedbackCue::success, 5071},
    {"Failure", FeedbackCue::failure, 7938},
};

class CueRender : public ::testing::TestWithParam<SampleCountCase>
{
};

TEST_P(CueRender, SweepHasItsLengthSilentEndsAndStaysUnderItsGain)
{
    const SampleCountCase &row = GetParam();
    const std::vector<qint16> samples = Feedback::renderCue(row.cue);
    ASSERT_EQ(samples.size(), row.samples);
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples.back(), 0);
    const double gain = Feedback::parameters(row.cue).gain;
    int peak = 0;
    for (const qint16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    EXPECT_LE(peak, int(gain * 32767) + 1);
    // The envelope peaks at about 0.35 a third of the way in: a sweep, not a click.
    EXPECT_GT(peak, int(gain * 32767 * 0.3));

    const QByteArray wav = Feedback::wavData(row.cue);
    ASSERT_EQ(wav.size(), qsizetype(44 + 2 * row.samples));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 36 + 2 * row.samples);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 2 * row.samples);
    for (size_t i = 0; i < samples.size(); i += 997)
        EXPECT_EQ(qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i), samples[i]);
}

INSTANTIATE_TEST_SUITE_P(Feedback, CueRender, ::testing::ValuesIn(kSampleCounts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Feedback, WavHeaderIsMonoSixteenBitAt44100)
{
    const QByteArray wav = Feedback::wavData(FeedbackCue::start);
    EXPECT_EQ(wav.size(), 8422);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 20), 1u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 44100u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 88200u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 32), 2u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16u);
    EXPECT_EQ(wav.mid(36, 4), "data");
}

struct Played
{
    FeedbackCue cue;
    double at;
};

struct ThrottleCase
{
    const char *name;
    std::vector<Played> plays;
    // How often each cue's sound started, in the order start, stop, success, failure.
    std::array<int, 4> starts;
    FeedbackCue lastCue;
};

const ThrottleCase kThrottleCases[] = {
    {"SuccessRightAfterStopIsDropped",
     {{FeedbackCue::stop, 0}, {FeedbackCue::success, 0.2}},
     {0, 1, 0, 0},
     FeedbackCue::stop},
    {"SuccessAQuarterSecondAfterStopPlays",
     {{FeedbackCue::stop, 0}, {FeedbackCue::success, 0.25}},
     {0, 1, 1, 0},
     FeedbackCue::success},
    {"RepeatedFailureWithinItsWindowSoundsOnce",
     {{FeedbackCue::failure, 0}, {FeedbackCue::failure, 0.3}},
     {0, 0, 0, 1},
     FeedbackCue::failure},
    {"FailuresFarEnoughApartBothPlay",
     {{FeedbackCue::failure, 0}, {FeedbackCue::failure, 0.35}},
     {0, 0, 0, 2},
     FeedbackCue::failure},
    {"FailureRightAfterSuccessPlays",
     {{FeedbackCue::success, 0}, {FeedbackCue::failure, 0.01}},
     {0, 0, 1, 1},
     FeedbackCue::failure},
    {"StartAndStopAreNeverThrottled",
     {{FeedbackCue::start, 0},
      {FeedbackCue::stop, 0.01},
      {FeedbackCue::start, 0.02},
      {FeedbackCue::stop, 0.03}},
     {2, 2, 0, 0},
     FeedbackCue::stop},
    {"SuccessRightAfterStopLaterOnPlays",
     {{FeedbackCue::success, 0}, {FeedbackCue::stop, 1}, {FeedbackCue::success, 1.3}},
     {0, 1, 2, 0},
     FeedbackCue::success},
};

class FeedbackFixture
{
public:
    FeedbackFixture() : feedback(sounds, [this] { return now; }) {}

    FakeSounds sounds;
    double now = 50;
    Feedback feedback;

    std::shared_ptr<FakeSounds::Record> record(FeedbackCue cue)
    {
        const QByteArray wav = Feedback::wavData(cue);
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
    for (const FeedbackCue cue : allFeedbackCues)
        EXPECT_EQ(fixture.record(cue)->plays, row.starts[size_t(cue)]) << "cue " << int(cue);
    EXPECT_EQ(fixture.feedback.lastCue(), row.lastCue);
}

INSTANTIATE_TEST_SUITE_P(Feedback, Throttle, ::testing::ValuesIn(kThrottleCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Feedback, ANewCueCutsOffTheOneStillSounding)
{
    FeedbackFixture fixture;
    fixture.feedback.play(FeedbackCue::success);
    EXPECT_TRUE(fixture.record(FeedbackCue::success)->playing);
    fixture.now += 0.01;
    fixture.feedback.play(FeedbackCue::failure);
    EXPECT_FALSE(fixture.record(FeedbackCue::success)->playing);
    EXPECT_TRUE(fixture.record(FeedbackCue::failure)->playing);
}

TEST(Feedback, StopAllSilencesEverythingAndForgetsTheLastCue)
{
    FeedbackFixture fixture;
    fixture.feedback.play(FeedbackCue::stop);
    fixture.feedback.stopAll();
    EXPECT_FALSE(fixture.record(FeedbackCue::stop)->playing);
    EXPECT_EQ(fixture.feedback.lastCue(), std::nullopt);
    EXPECT_EQ(fixture.feedback.lastPlayed(), std::nullopt);
    fixture.now += 0.05;
    fixture.feedback.play(FeedbackCue::success);
    EXPECT_EQ(fixture.record(FeedbackCue::success)->plays, 1);
}

TEST(Feedback, SoundsAreMadeOnceAndACueWithoutOneIsStillRemembered)
{
    FeedbackFixture fixture;
    fixture.sounds.refused.append(Feedback::wavData(FeedbackCue::failure));
    fixture.feedback.play(FeedbackCue::failure);
    fixture.now += 1;
    fixture.feedback.play(FeedbackCue::start);
    fixture.feedback.prepareSounds();
    EXPECT_EQ(fixture.sounds.made.size(), 3);
    EXPECT_EQ(fixture.record(FeedbackCue::failure), nullptr);
    EXPECT_EQ(fixture.feedback.lastCue(), FeedbackCue::start);

    fixture.feedback.stopAll();
    fixture.feedback.play(FeedbackCue::failure);
    EXPECT_EQ(fixture.feedback.lastCue(), FeedbackCue::failure);
    EXPECT_EQ(fixture.feedback.lastPlayed(), fixture.now);
}

} // namespace
} // namespace talmora
