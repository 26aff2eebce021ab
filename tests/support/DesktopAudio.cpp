/*
 * Makes, plays and records sound for tests by running command-line tools: espeak-ng, sox, paplay
 * and parec. The one-shot tools go through runTool, which turns a failed start, a timeout or a bad
 * exit into an error text. AudioRecording instead keeps parec running and gathers its raw output
 * in m_data whenever a caller waits or asks for samples. Start a recording before playing the
 * sound it should catch.
 */
#include "support/DesktopAudio.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace talmora::test {

namespace {

// Runs a tool to its end while the event loop keeps running; gives its standard output.
std::expected<QByteArray, QString> runTool(const QString &program, const QStringList &arguments,
                                           std::chrono::milliseconds timeout = 30s)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return std::unexpected(program + u" did not start: "_s + process.errorString());
    QByteArray output;
    // Polls while events are handled, emptying the pipe on each try so that a tool with much
    // output is not held up by it.
    const bool ended = QTest::qWaitFor(
        [&] {
            output += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        },
        int(timeout.count()));
    if (!ended) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished();
        return std::unexpected(program + u" did not finish"_s);
    }
    output += process.readAllStandardOutput();
    // Both are needed: the exit code means nothing after a crash, and a normal exit can still
    // report an error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::unexpected(program + u" failed: "_s +
                               QString::fromUtf8(process.readAllStandardError()).trimmed());
    return output;
}

} // namespace

std::expected<void, QString> speakToWav(const QString &sentence, int sampleRate,
                                        const QString &wavPath)
{
    // espeak-ng speaks at its voice's own rate; sox resamples to the one asked for.
    const QString spoken = wavPath + u".espeak.wav"_s;
    // The "--" ends the options, so a sentence that begins with a dash is spoken rather than
    // parsed.
    const auto speak = runTool(u"espeak-ng"_s, {u"-w"_s, spoken, u"--"_s, sentence});
    if (!speak)
        return std::unexpected(speak.error());
    const auto convert =
        runTool(u"sox"_s, {spoken, u"-r"_s, QString::number(sampleRate), u"-c"_s, u"1"_s, u"-b"_s,
                           u"16"_s, u"-e"_s, u"signed-integer"_s, wavPath});
    // Removed before the result is checked, so the intermediate file goes even when the conversion
    // fails.
    QFile::remove(spoken);
    if (!convert)
        return std::unexpected(convert.error());
    return {};
}

std::expected<void, QString> playWav(const QString &wavPath, AudioSink sink)
{
    const QString device = sink == AudioSink::Microphone ? u"micfeed"_s : u"spk"_s;
    // The named sink must already exist on the sound server. The default limit of runTool applies,
    // so a file that plays for more than 30 seconds is cut off and reported as an error.
    const auto played = runTool(u"paplay"_s, {u"-d"_s, device, wavPath});
    if (!played)
        return std::unexpected(played.error());
    return {};
}

std::expected<std::vector<qint16>, QString> readWavSamples(const QString &wavPath)
{
    // Writes mono 16-bit little-endian samples to standard output, with no header to skip. No rate
    // is given, so the samples keep the file's own.
    const auto raw = runTool(u"sox"_s, {wavPath, u"-t"_s, u"raw"_s, u"-e"_s, u"signed-integer"_s,
                                        u"-b"_s, u"16"_s, u"-c"_s, u"1"_s, u"-L"_s, u"-"_s});
    if (!raw)
        return std::unexpected(raw.error());
    std::vector<qint16> samples(size_t(raw->size()) / sizeof(qint16));
    std::memcpy(samples.data(), raw->constData(), samples.size() * sizeof(qint16));
    return samples;
}

int peakLevel(std::span<const qint16> samples)
{
    int peak = 0;
    // Widened to int before abs, because 32768, the size of the lowest sample, does not fit in
    // qint16. No samples give a peak of 0.
    for (const qint16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

AudioRecording::AudioRecording(AudioSource source, int sampleRate)
    : m_source(source), m_sampleRate(sampleRate)
{
}

AudioRecording::~AudioRecording()
{
    // Asks parec to end, kills it after five seconds, and then waits in either case, so m_recorder
    // is not running when it is destroyed.
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.terminate();
        if (!m_recorder.waitForFinished(5000))
            m_recorder.kill();
        m_recorder.waitForFinished();
    }
}

std::expected<void, QString> AudioRecording::start()
{
    const QString device = m_source == AudioSource::Microphone ? u"mic"_s : u"spk.monitor"_s;
    m_recorder.start(u"parec"_s, {u"-d"_s, device, u"--raw"_s, u"--format=s16le"_s,
                                  u"--rate="_s + QString::number(m_sampleRate), u"--channels=1"_s,
                                  u"--latency-msec=20"_s});
    if (!m_recorder.waitForStarted(5000))
        return std::unexpected(u"parec did not start: "_s + m_recorder.errorString());
    // A started process may not be recording yet. Waiting for the first sample means that sound
    // played after this returns is not lost at its beginning.
    if (!waitForSamples(1, 10s))
        return std::unexpected(u"no audio from "_s + device + u": "_s +
                               QString::fromUtf8(m_recorder.readAllStandardError()).trimmed());
    return {};
}

bool AudioRecording::waitForSamples(qsizetype count, std::chrono::milliseconds timeout)
{
    // The count is the total since the start, not since this call: at 16,000 samples a second,
    // waiting for 32,000 means two seconds of recording in all.
    return QTest::qWaitFor(
        [&] {
            collect();
            return sampleCount() >= count;
        },
        int(timeout.count()));
}

bool AudioRecording::waitForLevel(int peak, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(
        [&] {
            collect();
            // Looks at the whole recording, so a loud sound from before the call satisfies it at
            // once.
            return peakLevel(samples()) >= peak;
        },
        int(timeout.count()));
}

std::vector<qint16> AudioRecording::samples()
{
    collect();
    std::vector<qint16> samples(size_t(m_data.size()) / sizeof(qint16));
    std::memcpy(samples.data(), m_data.constData(), samples.size() * sizeof(qint16));
    return samples;
}

qsizetype AudioRecording::sampleCount()
{
    collect();
    // Half a sample is not counted: 5 bytes give 2, and the odd byte stays in m_data until its
    // other half arrives.
    return m_data.size() / qsizetype(sizeof(qint16));
}

void AudioRecording::collect()
{
    // Reading empties the process's buffer, so each byte is appended once and in order.
    m_data += m_recorder.readAllStandardOutput();
}

} // namespace talmora::test
