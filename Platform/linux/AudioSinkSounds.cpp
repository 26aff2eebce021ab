#include "linux/AudioSinkSounds.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QtEndian>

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

class SinkSound final : public Sounds::Sound
{
public:
    SinkSound(const QAudioDevice &device, Pcm pcm) : m_sink(device, pcm.format)
    {
        m_buffer.setData(pcm.samples);
        QObject::connect(&m_sink, &QAudioSink::stateChanged, [this](QAudio::State state) {
            if (state == QAudio::IdleState)
                m_sink.stop();
            if (m_sink.error() != QAudio::NoError && m_sink.error() != QAudio::UnderrunError)
                qCWarning(soundsLog) << "sound output failed, error" << m_sink.error();
        });
    }

    void play() override
    {
        m_sink.stop();
        m_buffer.close();
        m_buffer.open(QIODevice::ReadOnly);
        m_sink.start(&m_buffer);
    }

    void stop() override { m_sink.stop(); }

    bool isPlaying() const override { return m_sink.state() == QAudio::ActiveState; }

private:
    QBuffer m_buffer;
    QAudioSink m_sink;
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
