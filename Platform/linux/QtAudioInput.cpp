#include "linux/QtAudioInput.h"

#include "linux/PulseSourceWatch.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace talmora {

namespace {

Q_LOGGING_CATEGORY(inputLog, "com.kelvanor.talmora.audio-input")

// Qt 6.4's PulseAudio engine aborts now and then (pa_pdispatch assertions) when the process
// exits while the server still answers for a stream that was just stopped. The application
// object's destructor therefore waits until the last stop is 300 ms old, before Qt tears the
// engine down.
constexpr auto exitQuietTime = std::chrono::milliseconds(300);
std::atomic<std::chrono::steady_clock::rep> lastStop{0};

void waitForServerAnswers()
{
    const std::chrono::steady_clock::time_point stopped{
        std::chrono::steady_clock::duration(lastStop.load())};
    const auto remaining = stopped + exitQuietTime - std::chrono::steady_clock::now();
    if (remaining > std::chrono::steady_clock::duration::zero())
        std::this_thread::sleep_for(remaining);
}

void noteStop()
{
    lastStop.store(std::chrono::steady_clock::now().time_since_epoch().count());
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(waitForServerAnswers); });
}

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
    SourceWorker(const QAudioDevice &device, QObject *parent) : QObject(parent), m_device(device) {}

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
            if (state == QAudio::StoppedState && m_source->error() != QAudio::NoError) {
                qCWarning(inputLog) << "recording stopped with an error";
                m_onLoss();
            }
        });

        m_source->start(m_collector);
        if (m_source->error() != QAudio::NoError) {
            const int code = int(m_source->error());
            return AudioInput::StartError{AudioInput::StartError::Kind::failed, code,
                                          QStringLiteral("The audio input could not be opened.")};
        }
        return std::nullopt;
    }

private:
    QAudioDevice m_device;
    AudioInput::LossHandler m_onLoss;
    FrameCollector *m_collector = nullptr;
    QAudioSource *m_source = nullptr;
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
        m_watch.reset();
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        noteStop();
    }

    std::optional<AudioInput::StartError> open(const QAudioDevice &device, bool followsDefault,
                                               const QAudioFormat &format,
                                               qsizetype framesPerBuffer,
                                               AudioInput::BufferHandler onBuffer,
                                               AudioInput::LossHandler onLoss)
    {
        // Reported once, whichever notices first: the stream's error or the server's watch.
        auto lost = std::make_shared<std::atomic<bool>>(false);
        AudioInput::LossHandler once = [lost, onLoss = std::move(onLoss)] {
            if (!lost->exchange(true))
                onLoss();
        };
        // After a loss the server may already feed the stream from another source: nothing of
        // that goes out.
        AudioInput::BufferHandler untilLost =
            [lost, onBuffer = std::move(onBuffer)](const SharedAudioBuffer &buffer) {
                if (!lost->load())
                    onBuffer(buffer);
            };
        std::optional<AudioInput::StartError> error;
        QMetaObject::invokeMethod(
            &m_context,
            [&] {
                m_worker = new SourceWorker(device, &m_context);
                error = m_worker->open(format, framesPerBuffer, std::move(untilLost), once);
            },
            Qt::BlockingQueuedConnection);
        if (error)
            return error;
        // Qt does not say when PulseAudio moves the stream off a source that went away.
        auto watch = PulseSourceWatch::start(device.id(), followsDefault, once);
        if (watch)
            m_watch = std::move(*watch);
        else
            qCWarning(inputLog) << "device loss not watched:" << watch.error();
        return std::nullopt;
    }

    AudioFormat format() const override { return m_format; }

private:
    AudioFormat m_format;
    QThread m_thread;
    QObject m_context;
    SourceWorker *m_worker = nullptr;
    std::unique_ptr<PulseSourceWatch> m_watch;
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
