#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <chrono>
#include <expected>
#include <span>
#include <vector>

namespace talmora::test {

// Where the session plays: "micfeed", whose monitor is the virtual microphone "mic" (the
// default source), or the speakers "spk" (the default sink).
enum class AudioSink
{
    Microphone,
    Speakers,
};

// What a recording listens to: the virtual microphone, or the speakers' monitor.
enum class AudioSource
{
    Microphone,
    SpeakersMonitor,
};

// Speaks the sentence with espeak-ng into a 16-bit mono WAV file of the given rate.
std::expected<void, QString> speakToWav(const QString &sentence, int sampleRate,
                                        const QString &wavPath);

// Plays the WAV file and returns once the server has played all of it. The Qt event loop
// keeps running meanwhile, so code under test that records from its events goes on.
std::expected<void, QString> playWav(const QString &wavPath, AudioSink sink);

// The file's samples as 16-bit mono at the file's own rate.
std::expected<std::vector<qint16>, QString> readWavSamples(const QString &wavPath);

// The largest absolute sample value, 0 for silence.
int peakLevel(std::span<const qint16> samples);

// A recording of 16-bit mono samples at a given rate, through PulseAudio's own recorder.
class AudioRecording
{
public:
    AudioRecording(AudioSource source, int sampleRate);
    ~AudioRecording();
    AudioRecording(const AudioRecording &) = delete;
    AudioRecording &operator=(const AudioRecording &) = delete;

    // Starts recording and returns once the first audio has arrived.
    std::expected<void, QString> start();

    // Each wait keeps the Qt event loop running and gives false on the time-out.
    bool waitForSamples(qsizetype count, std::chrono::milliseconds timeout);
    bool waitForLevel(int peak, std::chrono::milliseconds timeout);

    std::vector<qint16> samples();
    qsizetype sampleCount();

private:
    void collect();

    AudioSource m_source;
    int m_sampleRate;
    QProcess m_recorder;
    QByteArray m_data;
};

} // namespace talmora::test
