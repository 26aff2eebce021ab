/*
 * Plays the part of a microphone: start hands out a recording, and deliver and loseDevice then
 * call that recording's handlers on the caller's own thread. One recursive mutex guards the whole
 * state and stays held while a handler runs, so a handler may call back into the input on its
 * thread while other threads wait. A recording refers back to the input that made it, so the input
 * must outlive its recordings.
 */
#include "fake/FakeAudioInput.h"

#include <algorithm>

namespace talmora {

class FakeAudioInput::FakeRecording final : public AudioInput::Recording
{
public:
    FakeRecording(FakeAudioInput &owner, AudioFormat format, BufferHandler onBuffer,
                  LossHandler onLoss)
        : m_owner(owner), m_format(format), m_onBuffer(std::move(onBuffer)),
          m_onLoss(std::move(onLoss))
    {
    }

    ~FakeRecording() override
    {
        // Waits for a delivery in progress, as a real recording's thread would.
        const std::lock_guard lock(m_owner.m_mutex);
        --m_owner.m_runningCount;
        // A later start may have taken over m_running; the end of an older recording must then
        // leave the newer one connected.
        if (m_owner.m_running == this)
            m_owner.m_running = nullptr;
    }

    AudioFormat format() const override { return m_format; }

    FakeAudioInput &m_owner;
    AudioFormat m_format;
    BufferHandler m_onBuffer;
    LossHandler m_onLoss;
    bool m_lost = false;
};

FakeAudioInput::FakeAudioInput()
    : m_devices{{QByteArrayLiteral("fake-mic"), QStringLiteral("Fake microphone")}}
{
}

QList<AudioInput::Device> FakeAudioInput::inputDevices()
{
    const std::lock_guard lock(m_mutex);
    return m_devices;
}

std::expected<std::unique_ptr<AudioInput::Recording>, AudioInput::StartError>
FakeAudioInput::start(const std::optional<QByteArray> &deviceId, qsizetype framesPerBuffer,
                      BufferHandler onBuffer, LossHandler onLoss)
{
    const std::lock_guard lock(m_mutex);
    // Counted and recorded before any check, so failed starts show up in the counters too.
    ++m_startCount;
    m_lastDeviceId = deviceId;
    m_lastFramesPerBuffer = framesPerBuffer;
    // A planned error wins over the device checks and is used up here, so the following start is
    // judged normally.
    if (m_nextError) {
        const StartError error = *m_nextError;
        m_nextError.reset();
        return std::unexpected(error);
    }
    // With an empty device list, a start that names a device ends here, while one without an id
    // gets noInput below.
    if (deviceId && std::none_of(m_devices.begin(), m_devices.end(),
                                 [&](const Device &d) { return d.id == *deviceId; }))
        return std::unexpected(StartError{StartError::Kind::deviceUnavailable, 0, {}});
    if (m_devices.isEmpty() || m_format.sampleRate <= 0 || m_format.channelCount < 1)
        return std::unexpected(StartError{StartError::Kind::noInput, 0, {}});
    auto recording =
        std::make_unique<FakeRecording>(*this, m_format, std::move(onBuffer), std::move(onLoss));
    // The caller owns the recording; this plain pointer is valid only because the destructor
    // resets it.
    m_running = recording.get();
    ++m_runningCount;
    return recording;
}

void FakeAudioInput::setDevices(QList<Device> devices)
{
    const std::lock_guard lock(m_mutex);
    m_devices = std::move(devices);
}

void FakeAudioInput::setFormat(AudioFormat format)
{
    const std::lock_guard lock(m_mutex);
    m_format = format;
}

void FakeAudioInput::failNextStart(StartError error)
{
    const std::lock_guard lock(m_mutex);
    m_nextError = std::move(error);
}

bool FakeAudioInput::deliver(const SharedAudioBuffer &buffer)
{
    const std::lock_guard lock(m_mutex);
    if (!m_running)
        return false;
    m_running->m_onBuffer(buffer);
    return true;
}

bool FakeAudioInput::loseDevice()
{
    const std::lock_guard lock(m_mutex);
    if (!m_running || m_running->m_lost)
        return false;
    // Set before the handler runs, so a nested loseDevice returns false instead of reporting the
    // loss twice.
    m_running->m_lost = true;
    m_running->m_onLoss();
    return true;
}

int FakeAudioInput::runningRecordings() const
{
    const std::lock_guard lock(m_mutex);
    return m_runningCount;
}

int FakeAudioInput::startCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_startCount;
}

std::optional<QByteArray> FakeAudioInput::lastDeviceId() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastDeviceId;
}

qsizetype FakeAudioInput::lastFramesPerBuffer() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastFramesPerBuffer;
}

} // namespace talmora
