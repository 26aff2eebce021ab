// The sound cues on the session's audio server, played the way the application plays them:
// each cue cuts off the one still sounding, cues follow each other within milliseconds, all of
// them stop when the user turns sounds off, and the cues go away with the application's model
// while one is still sounding.
#include "Desktop/Feedback.h"

#include "linux/AudioSinkSounds.h"
#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace talmora {
namespace {

using namespace std::chrono_literals;

constexpr int timeout = 10'000;

// The desktop's sounds, each one kept in view so that a test can ask whether it still plays.
class WatchedSounds final : public Sounds
{
public:
    std::unique_ptr<Sound> make(const QByteArray &wav) override
    {
        std::unique_ptr<Sound> sound = m_desktop.make(wav);
        if (sound)
            made.push_back(sound.get());
        return sound;
    }

    bool anyPlaying() const
    {
        return std::ranges::any_of(made, [](const Sound *sound) { return sound->isPlaying(); });
    }

    std::vector<Sound *> made;

private:
    AudioSinkSounds m_desktop;
};

// Lets the event loop run a few rounds, each with the short pause a waiting caller gives, so
// that the next stop falls at another point of a cue's feeding. Nothing is waited for here.
void runEventLoopRounds(int rounds)
{
    (void)QTest::qWaitFor([&] { return rounds-- <= 0; }, timeout);
}

// A clock that moves a second per reading, so that no throttle holds a cue back.
std::function<double()> unthrottledClock()
{
    return [now = 0.0]() mutable { return now += 1; };
}

TEST(SoundCueOutput, CuesCutEachOtherOffAndStopAtAnyPoint)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
    WatchedSounds sounds;
    Feedback feedback(sounds, unthrottledClock());
    feedback.prepareSounds();
    ASSERT_EQ(sounds.made.size(), allFeedbackCues.size());
    std::mt19937 random(25);
    for (int round = 0; round < 300; ++round) {
        feedback.play(allFeedbackCues[random() % allFeedbackCues.size()]);
        runEventLoopRounds(round % 7);
        if (round % 5 == 0) {
            feedback.stopAll();
            EXPECT_FALSE(sounds.anyPlaying()) << "round " << round;
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sounds.anyPlaying(); }, timeout));
}

TEST(SoundCueOutput, CuesGoAwayWhileOneSounds)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
    std::mt19937 random(23);
    for (int round = 0; round < 60; ++round) {
        WatchedSounds sounds;
        auto feedback = std::make_unique<Feedback>(sounds, unthrottledClock());
        feedback->play(allFeedbackCues[random() % allFeedbackCues.size()]);
        runEventLoopRounds(round % 8);
        feedback.reset();
    }
    // The last sinks go with the event loop.
    runEventLoopRounds(2);
}

struct HeardCase
{
    const char *name;
    FeedbackCue cue;
};

void PrintTo(const HeardCase &row, std::ostream *out)
{
    *out << row.name;
}

constexpr HeardCase kHeardCues[] = {
    {"Start", FeedbackCue::start},
    {"Stop", FeedbackCue::stop},
    {"Success", FeedbackCue::success},
    {"Failure", FeedbackCue::failure},
};

class SoundCueHeard : public ::testing::TestWithParam<HeardCase>
{
protected:
    // Samples from the first to the last one above a faint level.
    static qsizetype audibleSpan(std::span<const qint16> samples)
    {
        constexpr int faint = 30;
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype i = 0; i < qsizetype(samples.size()); ++i) {
            if (std::abs(int(samples[size_t(i)])) > faint) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    }
};

// The whole sweep reaches the speakers, not only its first few milliseconds.
TEST_P(SoundCueHeard, TheWholeCueReachesTheSpeakers)
{
    TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
    const FeedbackCue cue = GetParam().cue;
    test::AudioRecording recording(test::AudioSource::SpeakersMonitor, Feedback::sampleRate);
    const auto started = recording.start();
    ASSERT_TRUE(started) << started.error().toStdString();
    AudioSinkSounds sounds;
    const std::unique_ptr<Sounds::Sound> sound = sounds.make(Feedback::wavData(cue));
    ASSERT_TRUE(sound);

    sound->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sound->isPlaying(); }, timeout));
    // A quarter of a second more, for the server's own latency.
    ASSERT_TRUE(recording.waitForSamples(recording.sampleCount() + Feedback::sampleRate / 4, 10s));

    const std::vector<qint16> rendered = Feedback::renderCue(cue);
    const std::vector<qint16> heard = recording.samples();
    EXPECT_GE(audibleSpan(heard), audibleSpan(rendered) * 9 / 10)
        << "of " << rendered.size() << " samples";
}

INSTANTIATE_TEST_SUITE_P(SoundCueOutput, SoundCueHeard, ::testing::ValuesIn(kHeardCues),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace talmora
