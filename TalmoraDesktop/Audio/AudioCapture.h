#pragma once

#include "AudioBuffer.h"
#include "AudioInput.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace talmora {

class Resampler;

// An input device the user can pick. id is the device's stable identifier (the PulseAudio
// source name), which is what a capture's inputDeviceID takes and what settings store.
struct Microphone
{
    QByteArray id;
    QString name;
    QString uid;

    friend bool operator==(const Microphone &, const Microphone &) = default;

    // The machine's input devices in the audio server's order; empty when they cannot be
    // listed.
    static QList<Microphone> available(AudioInput &input);

    // The 32-bit number the settings keep for the device with this stable id: the same in
    // every run and release (FNV-1a of the id's bytes), never 0, which stands for the system
    // default input.
    static quint32 number(QByteArrayView id);
};

// Records the microphone: measures a level, converts to the transcription format when a
// consumer needs it, keeps a bounded preroll until a consumer is ready, and hands the audio
// to at most one converted-audio consumer and one raw-buffer consumer.
//
// start, stop, the preroll calls and the attach calls belong to the owner's thread. Buffers
// are handled on the recording's own thread; consumers are called there (and, for the
// preroll flush, on the thread that attaches them, under the state lock).
class AudioCapture final : public QObject
{
    Q_OBJECT

public:
    // Converted audio: 16-bit signed little-endian samples, 24,000 per second, one channel.
    static constexpr int transcriptionSampleRate = 24000;
    // Frames per recorded buffer.
    static constexpr qsizetype tapFrames = 2048;
    // The preroll keeps at most this many seconds of input.
    static constexpr double prerollSeconds = 20.0;

    // Callable from any thread. Sink receives converted audio, frame count × 2 bytes.
    using Sink = std::function<void(const QByteArray &pcm)>;
    using RawSink = std::function<void(const SharedAudioBuffer &buffer)>;

    struct Error
    {
        QString domain;
        int code = 0;
        QString description;

        friend bool operator==(const Error &, const Error &) = default;
    };

    struct Chunk
    {
        SharedAudioBuffer raw;
        std::optional<QByteArray> pcm;
    };

    // Audio kept until a consumer attaches, oldest first.
    struct Preroll
    {
        bool needsPCM = false;
        std::vector<Chunk> chunks;
        qint64 frames = 0;
    };

    // Proof that the caller holds the state lock (see lockState).
    using StateLock = std::unique_lock<std::mutex>;

    explicit AudioCapture(AudioInput &input, QObject *parent = nullptr);
    ~AudioCapture() override;

    void setInputDeviceID(std::optional<QByteArray> id) { m_inputDeviceID = std::move(id); }

    // Starts recording; does nothing when already running. Fails with domain "AudioCapture",
    // code 1 when there is no usable input, code 2 when the chosen device is gone; other
    // failures carry the audio server's own domain, code and text.
    std::expected<void, Error> start();
    // Stops recording; the preroll survives only when keepPreroll is true. Consumers stay.
    void stop(bool keepPreroll);

    // Takes the state lock for beginPreroll and discardPreroll, so that a caller can make
    // them one step with its own state.
    StateLock lockState();
    void beginPreroll(const StateLock &held, bool needsPCM);
    void discardPreroll(const StateLock &held);

    // Installs the consumer (nothing removes it) once no buffer is between its snapshot and
    // its commit, and flushes the preroll into it, in order, under the state lock. A consumer
    // must not call back into the capture from that flush.
    void attachSink(Sink sink);
    void attachRawSink(RawSink rawSink);

    // The latest level, 0 to 1; 0 while stopped.
    float level() const;
    bool isRunning() const { return m_isRunning; }

Q_SIGNALS:
    // The recorded device went away or the default input moved elsewhere while recording the
    // default. The recording does not recover; the owner ends it with stop.
    void deviceLost();

private:
    void handleBuffer(const SharedAudioBuffer &buffer);
    void appendPreroll(const SharedAudioBuffer &buffer, std::optional<QByteArray> data);
    std::optional<QByteArray> convert(const AudioBuffer &buffer);
    void measureLevel(const AudioBuffer &buffer);
    void waitForCommits(StateLock &lock);
    void reportLoss(quint64 run);

    AudioInput &m_input;
    std::unique_ptr<AudioInput::Recording> m_recording;
    // Touched by the recording thread only, and by stop after the recording is gone.
    std::unique_ptr<Resampler> m_converter;
    std::vector<float> m_convertScratch;

    mutable std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    Sink m_sink;
    RawSink m_rawSink;
    std::optional<Preroll> m_preroll;
    quint64 m_prerollGeneration = 0;
    int m_commitsInFlight = 0;
    float m_level = 0;

    bool m_isRunning = false;
    quint64 m_run = 0;
    std::optional<QByteArray> m_inputDeviceID;
};

} // namespace talmora
