#include "Meter/LevelMeter.h"

#include "AudioBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace talmora {
namespace {

struct LevelCase
{
    const char *name;
    float amplitude;
    float expected;
};

class LevelMeterLevelTest : public ::testing::TestWithParam<LevelCase>
{
};

// A constant signal's rms is its amplitude: -50 dB reads 0, -30 dB half, -10 dB and louder 1.
TEST_P(LevelMeterLevelTest, ReadsOnADecibelScale)
{
    AudioBuffer buffer(AudioFormat{48000, 1}, 480);
    std::ranges::fill(buffer.channel(0), GetParam().amplitude);

    EXPECT_NEAR(LevelMeter::level(buffer), GetParam().expected, 1e-3);
}

const LevelCase kLevelCases[] = {
    {"Silence", 0.0f, 0.0f},         {"BelowTheFloor", 0.001f, 0.0f},
    {"Minus50dB", 0.0031623f, 0.0f}, {"QuietMinus40dB", 0.01f, 0.25f},
    {"Minus30dB", 0.031623f, 0.5f},  {"Minus10dB", 0.31623f, 1.0f},
    {"FullScale", 1.0f, 1.0f},       {"NegativeFullScale", -1.0f, 1.0f},
};

INSTANTIATE_TEST_SUITE_P(Rows, LevelMeterLevelTest, ::testing::ValuesIn(kLevelCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A quiet sine wave: its rms is the amplitude over the square root of two.
TEST(LevelMeter, QuietSineReadsItsRms)
{
    AudioBuffer buffer(AudioFormat{48000, 1}, 4800);
    std::span<float> samples = buffer.channel(0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.02f * float(std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));

    const double rms = 0.02 / std::sqrt(2.0);
    EXPECT_NEAR(LevelMeter::level(buffer), (20 * std::log10(rms) + 50) / 40, 1e-3);
}

// Only the first channel counts, and a buffer without frames is silence.
TEST(LevelMeter, ReadsTheFirstChannelOnly)
{
    AudioBuffer stereo(AudioFormat{48000, 2}, 480);
    std::ranges::fill(stereo.channel(1), 1.0f);
    EXPECT_EQ(LevelMeter::level(stereo), 0.0f);

    EXPECT_EQ(LevelMeter::level(AudioBuffer(AudioFormat{48000, 1}, 0)), 0.0f);
}

TEST(LevelMeter, NotifiesChangesOnly)
{
    LevelMeter meter;
    int changes = 0;
    QObject::connect(&meter, &LevelMeter::levelChanged, [&] { ++changes; });

    meter.setLevel(0.5f);
    meter.setLevel(0.5f);
    EXPECT_EQ(meter.level(), 0.5f);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace talmora
