#pragma once

#include "SystemAudio.h"

#include <QList>

#include <mutex>

namespace talmora {

// System audio held in memory. A test plays buffers into the live recordings with play and
// switches the default output with changeDefaultOutput, each on the calling thread.
class FakeSystemAudio final : public SystemAudio
{
public:
    std::expected<std::unique_ptr<Handle>, Error>
    recordDefaultOutput(BufferHandler onBuffer) override;
    std::expected<std::unique_ptr<Handle>, Error>
    watchDefaultOutput(ChangeHandler onChange) override;

    // The next count recordings (or watches) fail.
    void failRecordings(int count);
    void failWatches(int count);

    // Hands buffer to every live recording; the number that got it.
    int play(const SharedAudioBuffer &buffer);
    // Tells every live watch that the default output changed; the number told.
    int changeDefaultOutput();

    int liveRecordings() const;
    int liveWatches() const;
    int recordingsMade() const;

private:
    class FakeHandle;
    friend class FakeHandle;

    mutable std::recursive_mutex m_mutex;
    QList<FakeHandle *> m_recordings;
    QList<FakeHandle *> m_watches;
    int m_failRecordings = 0;
    int m_failWatches = 0;
    int m_recordingsMade = 0;
};

} // namespace talmora
