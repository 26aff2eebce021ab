#include "linux/AudioSinkSounds.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <optional>

namespace talmora {

namespace {

Q_LOGGING_CATEGORY(soundsLog, "com.kelvanor.talmora.sounds")

struct Pcm
{
    QAudioFormat format;
    QByteArray samples;
};

template <typename T> T little(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

// Reads the canonical 44-byte header of a 16-bit integer PCM file; other layouts are refused.
std::optional<Pcm> decodeWav(const QByteArray &wav)
{
    constexpr qsizetype headerSize = 44;
    if (wav.size() < headerSize || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt " ||
        wav.mid(36, 4) != "data")
        return std::nullopt;
    const auto encoding = little<quint16>(wav, 20);
    const auto channels = little<quint16>(wav, 22);
    const auto rate = little<quint32>(wav, 24);
    const auto bits = little<quint16>(wav, 34);
    const auto dataSize = little<quint32>(wav, 40);
    if (encoding != 1 || bits != 16 || channels == 0 || rate == 0 ||
        dataSize > quint32(wav.size() - headerSize))
        return std::nullopt;
    Pcm pcm;
    pcm.format.setSampleFormat(QAudioFormat::Int16);
    pcm.format.setChannelCount(channels);
    pcm.format.setSampleRate(int(rate));
    pcm.samples = wav.mid(headerSize, dataSize);
    return pcm;
}

// Qt's PulseAudio sink needs care on five points. Restarted, it asks the server for the
// latency it was given last time, which shrinks with every start until nothing can be written
// and the sound stays silent: each play gets a sink of its own. It reports idle once it has
// handed all samples to the server, long before they are heard: stopping it then cuts the cue
// off, so it is stopped once the server has played them. Its destructor runs the event loop,
// where a feed it queued finds the stream gone and aborts inside libpulse unless the sink was
// stopped first; and that loop would run other objects' events in the middle of their owner's
// destruction, so a sink done with is stopped and left to the event loop to delete. Last,
// once its stream runs dry with all samples written, it asks the server to drain the stream,
// and the answer calls back into the sink even when it comes after the sink was closed and
// deleted. So the samples are followed by more silence than can be played before the sink is
// stopped: its stream never runs dry.
class SinkSound final : public Sounds::Sound
{
public:
    SinkSound(const QAudioDevice &device, Pcm pcm)
        : m_device(device), m_format(pcm.format), m_samples(std::move(pcm.samples)),
          m_duration(m_format.durationForBytes(qint32(m_samples.size())))
    {
        const qint32 silence = m_format.bytesForDuration(trailingSilenceUSecs);
        m_samples.append(QByteArray(silence, '\0'));
        m_finishing.setInterval(finishingCheck);
        QObject::connect(&m_finishing, &QTimer::timeout, [this] { finishIfPlayed(); });
    }

    void play() override
    {
        stop();
        m_sink.reset(new QAudioSink(m_device, m_format));
        auto *buffer = new QBuffer(m_sink.get());
        buffer->setData(m_samples);
        buffer->open(QIODevice::ReadOnly);
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                         [this] { reportError(); });
        m_started.start();
        m_sink->start(buffer);
        m_finishing.start();
    }

    void stop() override
    {
        m_finishing.stop();
        m_sink.reset();
    }

    bool isPlaying() const override { return m_sink && m_sink->state() != QAudio::StoppedState; }

private:
    static constexpr std::chrono::milliseconds finishingCheck{10};
    // Beyond the sound's own length: the server's latency, however long its timing lags.
    static constexpr qint64 finishingGraceUSecs = 1'000'000;
    // Longer than the grace: the sink is stopped before the server can have read it all.
    static constexpr qint64 trailingSilenceUSecs = 1'500'000;

    struct LaterDeletion
    {
        void operator()(QAudioSink *sink) const
        {
            sink->disconnect();
            sink->stop();
            sink->deleteLater();
        }
    };

    void reportError() const
    {
        if (m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError)
            qCWarning(soundsLog) << "sound output failed, error" << m_sink->error();
    }

    void finishIfPlayed()
    {
        const bool played = m_sink->processedUSecs() >= m_duration;
        if (played || m_started.nsecsElapsed() / 1000 > m_duration + finishingGraceUSecs)
            stop();
    }

    QAudioDevice m_device;
    QAudioFormat m_format;
    QByteArray m_samples;
    qint64 m_duration;
    QTimer m_finishing;
    QElapsedTimer m_started;
    // Last, so that it goes before the timer that checks it.
    std::unique_ptr<QAudioSink, LaterDeletion> m_sink;
};

} // namespace

std::unique_ptr<Sounds::Sound> AudioSinkSounds::make(const QByteArray &wav)
{
    std::optional<Pcm> pcm = decodeWav(wav);
    if (!pcm)
        return nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        qCWarning(soundsLog) << "no audio output for the sound cues";
        return nullptr;
    }
    return std::make_unique<SinkSound>(device, std::move(*pcm));
}

} // namespace talmora
