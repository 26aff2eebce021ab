#include "linux/QtAudioInput.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

namespace talmora {

namespace {

Q_LOGGING_CATEGORY(inputLog, "com.kelvanor.talmora.mac.audio-input")

// Collects the interleaved float frames that QAudioSource writes and cuts them into buffers
// of a fixed frame count.
class FrameCollector final : public QIODevice
{
public:
    FrameCollector(AudioFormat format, qsizetype framesPerBuffer,
                   AudioInput::BufferHandler onBuffer, QObject *parent)
        : QIODevice(parent), m_format(format),
          m_samplesPerBuffer(static_cast<std::size_t>(framesPerBuffer * format.channelCount)),
          m_onBuffer(std::move(onBuffer))
    {
        m_pending.reserve(m_samplesPerBuffer * 2);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override
    {
        m_partial.append(data, length);
        const auto whole = m_partial.size() / qsizetype(sizeof(float));
        const auto *samples = reinterpret_cast<const float *>(m_partial.constData());
        m_pending.insert(m_pending.end(), samples, samples + whole);
        m_partial.remove(0, whole * qsizetype(sizeof(float)));
        std::size_t used = 0;
        while (m_pending.size() - used >= m_samplesPerBuffer) {
            const std::span<const float> frames(m_pending.data() + used, m_samplesPerBuffer);
            m_onBuffer(AudioBuffer::fromInterleaved(m_format, frames));
            used += m_samplesPerBuffer;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<qsizetype>(used));
        return length;
    }

private:
    AudioFormat m_format;
    std::size_t m_samplesPerBuffer;
    AudioInput::BufferHandler m_onBuffer;
    QByteArray m_partial;
    std::vector<float> m_pending;
};

// The QAudioSource of one recording and the watch over its device; lives on the recording's
// thread, where Qt delivers the source's data and signals.
class SourceWorker final : public QObject
{
public:
    SourceWorker(const QAudioDevice &device, bool followsDefault, QObject *parent)
        : QObject(parent), m_device(device), m_followsDefault(followsDefault)
    {
    }

    ~SourceWorker() override
    {
        if (m_source)
            m_source->stop();
    }

    std::optional<AudioInput::StartError> open(const QAudioFormat &format,
                                               qsizetype framesPerBuffer,
                                               AudioInput::BufferHandler onBuffer,
                                               AudioInput::LossHandler onLoss)
    {
        m_onLoss = std::move(onLoss);
        const AudioFormat bufferFormat{double(format.sampleRate()), format.channelCount()};
        m_collector = new FrameCollector(bufferFormat, framesPerBuffer, std::move(onBuffer), this);
        m_collector->open(QIODevice::WriteOnly);

        m_source = new QAudioSource(m_device, format, this);
        // 20 ms periods: the first audio arrives within tens of milliseconds.
        m_source->setBufferSize(format.bytesForDuration(20'000));
        connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source->error() != QAudio::NoError)
                reportLoss("the stream stopped with an error");
        });
        m_devices = new QMediaDevices(this);
        connect(m_devices, &QMediaDevices::audioInputsChanged, this, [this] { checkDevice(); });

        m_source->start(m_collector);
        if (m_source->error() != QAudio::NoError) {
            const int code = int(m_source->error());
            return AudioInput::StartError{AudioInput::StartError::Kind::failed, code,
                                          QStringLiteral("The audio input could not be opened.")};
        }
        return std::nullopt;
    }

private:
    void checkDevice()
    {
        const QList<QAudioDevice> present = QMediaDevices::audioInputs();
        const bool stillThere = std::any_of(present.begin(), present.end(), [this](const auto &d) {
            return d.id() == m_device.id();
        });
        if (!stillThere)
            reportLoss("the device went away");
        else if (m_followsDefault && QMediaDevices::defaultAudioInput().id() != m_device.id())
            reportLoss("the default input moved to another device");
    }

    void reportLoss(const char *why)
    {
        if (m_lost.exchange(true))
            return;
        qCWarning(inputLog) << "recording lost:" << why;
        m_onLoss();
    }

    QAudioDevice m_device;
    bool m_followsDefault;
    AudioInput::LossHandler m_onLoss;
    FrameCollector *m_collector = nullptr;
    QAudioSource *m_source = nullptr;
    QMediaDevices *m_devices = nullptr;
    std::atomic<bool> m_lost{false};
};

class QtRecording final : public AudioInput::Recording
{
public:
    explicit QtRecording(AudioFormat format) : m_format(format)
    {
        m_thread.setObjectName(QStringLiteral("talmora-audio-input"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }

    ~QtRecording() override
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    std::optional<AudioInput::StartError> open(const QAudioDevice &device, bool followsDefault,
                                               const QAudioFormat &format,
                                               qsizetype framesPerBuffer,
                                               AudioInput::BufferHandler onBuffer,
                                               AudioInput::LossHandler onLoss)
    {
        std::optional<AudioInput::StartError> error;
        QMetaObject::invokeMethod(
            &m_context,
            [&] {
                m_worker = new SourceWorker(device, followsDefault, &m_context);
                error =
                    m_worker->open(format, framesPerBuffer, std::move(onBuffer), std::move(onLoss));
            },
            Qt::BlockingQueuedConnection);
        return error;
    }

    AudioFormat format() const override { return m_format; }

private:
    AudioFormat m_format;
    QThread m_thread;
    QObject m_context;
    SourceWorker *m_worker = nullptr;
};

} // namespace

QList<AudioInput::Device> QtAudioInput::inputDevices()
{
    QList<Device> devices;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        devices.append({device.id(), device.description()});
    return devices;
}

std::expected<std::unique_ptr<AudioInput::Recording>, AudioInput::StartError>
QtAudioInput::start(const std::optional<QByteArray> &deviceId, qsizetype framesPerBuffer,
                    BufferHandler onBuffer, LossHandler onLoss)
{
    using Kind = StartError::Kind;
    QAudioDevice device;
    if (deviceId) {
        for (const QAudioDevice &present : QMediaDevices::audioInputs()) {
            if (present.id() == *deviceId)
                device = present;
        }
        if (device.isNull())
            return std::unexpected(StartError{Kind::deviceUnavailable, 0, {}});
    } else {
        device = QMediaDevices::defaultAudioInput();
    }
    const QAudioFormat preferred = device.preferredFormat();
    if (device.isNull() || preferred.sampleRate() <= 0 || preferred.channelCount() < 1)
        return std::unexpected(StartError{Kind::noInput, 0, {}});

    // Float samples in the device's own rate and channel count: the server converts the
    // sample type only, and the level is read from float samples.
    QAudioFormat format;
    format.setSampleRate(preferred.sampleRate());
    format.setChannelCount(preferred.channelCount());
    format.setSampleFormat(QAudioFormat::Float);

    auto recording = std::make_unique<QtRecording>(
        AudioFormat{double(format.sampleRate()), format.channelCount()});
    if (auto error = recording->open(device, !deviceId, format, framesPerBuffer,
                                     std::move(onBuffer), std::move(onLoss)))
        return std::unexpected(*error);
    return recording;
}

} // namespace talmora
