#include "fake/FakeSystemAudio.h"

namespace talmora {

class FakeSystemAudio::FakeHandle final : public SystemAudio::Handle
{
public:
    FakeHandle(FakeSystemAudio &owner, BufferHandler onBuffer, ChangeHandler onChange)
        : m_owner(owner), m_onBuffer(std::move(onBuffer)), m_onChange(std::move(onChange))
    {
    }

    ~FakeHandle() override
    {
        // Waits for a callback in progress, as the real server connection does.
        const std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_recordings.removeOne(this);
        m_owner.m_watches.removeOne(this);
    }

    FakeSystemAudio &m_owner;
    BufferHandler m_onBuffer;
    ChangeHandler m_onChange;
};

std::expected<std::unique_ptr<SystemAudio::Handle>, SystemAudio::Error>
FakeSystemAudio::recordDefaultOutput(BufferHandler onBuffer)
{
    const std::lock_guard lock(m_mutex);
    if (m_failRecordings > 0) {
        --m_failRecordings;
        return std::unexpected(Error{QStringLiteral("fake output refused")});
    }
    ++m_recordingsMade;
    auto handle = std::make_unique<FakeHandle>(*this, std::move(onBuffer), nullptr);
    m_recordings.append(handle.get());
    return handle;
}

std::expected<std::unique_ptr<SystemAudio::Handle>, SystemAudio::Error>
FakeSystemAudio::watchDefaultOutput(ChangeHandler onChange)
{
    const std::lock_guard lock(m_mutex);
    if (m_failWatches > 0) {
        --m_failWatches;
        return std::unexpected(Error{QStringLiteral("fake watch refused")});
    }
    auto handle = std::make_unique<FakeHandle>(*this, nullptr, std::move(onChange));
    m_watches.append(handle.get());
    return handle;
}

void FakeSystemAudio::failRecordings(int count)
{
    const std::lock_guard lock(m_mutex);
    m_failRecordings = count;
}

void FakeSystemAudio::failWatches(int count)
{
    const std::lock_guard lock(m_mutex);
    m_failWatches = count;
}

int FakeSystemAudio::play(const SharedAudioBuffer &buffer)
{
    const std::lock_guard lock(m_mutex);
    for (FakeHandle *recording : m_recordings)
        recording->m_onBuffer(buffer);
    return int(m_recordings.size());
}

int FakeSystemAudio::changeDefaultOutput()
{
    const std::lock_guard lock(m_mutex);
    for (FakeHandle *watch : m_watches)
        watch->m_onChange();
    return int(m_watches.size());
}

int FakeSystemAudio::liveRecordings() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_recordings.size());
}

int FakeSystemAudio::liveWatches() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_watches.size());
}

int FakeSystemAudio::recordingsMade() const
{
    const std::lock_guard lock(m_mutex);
    return m_recordingsMade;
}

} // namespace talmora
