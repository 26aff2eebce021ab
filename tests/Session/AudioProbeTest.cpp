#include "support/DesktopAudio.h"
#include "support/DesktopSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace talmora::test;

namespace {

constexpr int kSampleRate = 16000;
// Speech from espeak-ng peaks at several thousand; the session's silence is exactly 0.
constexpr int kSpeechLevel = 1000;
constexpr int kSilenceLevel = 16;

class AudioProbeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::AudioServer);
        ASSERT_TRUE(m_folder.isValid());
        const auto spoken =
            speakToWav(u"The quick brown fox jumps over the lazy dog."_s, kSampleRate, m_speech);
        ASSERT_TRUE(spoken) << spoken.error().toStdString();
    }

    QTemporaryDir m_folder;
    const QString m_speech = m_folder.filePath(u"speech.wav"_s);
};

TEST_F(AudioProbeTest, spokenWavHasTheAskedRateAndSpeech)
{
    const auto samples = readWavSamples(m_speech);
    ASSERT_TRUE(samples) << samples.error().toStdString();
    // About three seconds of speech: the rate was applied, not just written in the header.
    EXPECT_GT(samples->size(), size_t(2 * kSampleRate));
    EXPECT_LT(samples->size(), size_t(6 * kSampleRate));
    EXPECT_GE(peakLevel(*samples), kSpeechLevel);
}

TEST_F(AudioProbeTest, speechPlayedIntoTheMicrophoneIsRecordedBack)
{
    AudioRecording microphone(AudioSource::Microphone, kSampleRate);
    const auto started = microphone.start();
    ASSERT_TRUE(started) << started.error().toStdString();

    const auto played = playWav(m_speech, AudioSink::Microphone);
    ASSERT_TRUE(played) << played.error().toStdString();
    EXPECT_TRUE(microphone.waitForLevel(kSpeechLevel, 5s))
        << "peak " << peakLevel(microphone.samples());
}

// What the machine plays is on the speakers' monitor and never on the microphone.
TEST_F(AudioProbeTest, speakerAudioStaysOffTheMicrophone)
{
    AudioRecording microphone(AudioSource::Microphone, kSampleRate);
    AudioRecording speakers(AudioSource::SpeakersMonitor, kSampleRate);
    const auto micStarted = microphone.start();
    ASSERT_TRUE(micStarted) << micStarted.error().toStdString();
    const auto speakersStarted = speakers.start();
    ASSERT_TRUE(speakersStarted) << speakersStarted.error().toStdString();

    const auto played = playWav(m_speech, AudioSink::Speakers);
    ASSERT_TRUE(played) << played.error().toStdString();
    ASSERT_TRUE(speakers.waitForLevel(kSpeechLevel, 5s))
        << "peak " << peakLevel(speakers.samples());

    // The monitor has heard the whole sentence, and the microphone, started first, has
    // recorded at least as long.
    const auto clip = readWavSamples(m_speech);
    ASSERT_TRUE(clip) << clip.error().toStdString();
    const std::vector<qint16> heard = speakers.samples();
    const auto firstLoud = std::ranges::find_if(
        heard, [](qint16 sample) { return std::abs(int(sample)) >= kSpeechLevel; });
    ASSERT_TRUE(speakers.waitForSamples((firstLoud - heard.begin()) + qsizetype(clip->size()), 5s));
    ASSERT_TRUE(microphone.waitForSamples(speakers.sampleCount(), 5s));
    EXPECT_LE(peakLevel(microphone.samples()), kSilenceLevel);
}

} // namespace
