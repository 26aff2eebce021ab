/*
 * Records the default output and hands its buffers to a sink on a worker thread, following the
 * output when it changes. start() and stop() do their work on that thread and block until it is
 * done; buffers and output changes are posted to it, so the sink, the tap and the generation are
 * used there alone.
 */
#include "Audio/SystemAudioTap.h"

#include "SystemAudioLog.h"

namespace talmora {

SystemAudioTap::SystemAudioTap(SystemAudio &audio)
    : m_audio(audio), m_queueContext(std::make_unique<QObject>())
{
    m_queue.setObjectName(QStringLiteral("com.kelvanor.talmora.system-audio"));
    m_queueContext->moveToThread(&m_queue);
    m_queue.start();
}

SystemAudioTap::~SystemAudioTap()
{
    stop();
    m_queue.quit();
    m_queue.wait();
    // Deliveries still posted to the queue go with their target.
    m_queueContext.reset();
}

// Must not be called from the queue's own thread, where the blocking call would deadlock; a sink
// therefore cannot call start() or stop().
void SystemAudioTap::runOnQueue(const std::function<void()> &work)
{
    QMetaObject::invokeMethod(m_queueContext.get(), work, Qt::BlockingQueuedConnection);
}

std::expected<void, SystemAudioTap::Unavailable> SystemAudioTap::start(Sink sink)
{
    bool built = false;
    runOnQueue([&] {
        m_sink = std::move(sink);
        built = buildTap();
        if (!built) {
            teardown();
            m_sink = nullptr;
            return;
        }
        auto listener = m_audio.watchDefaultOutput([this] {
            QMetaObject::invokeMethod(
                m_queueContext.get(), [this] { restart(); }, Qt::QueuedConnection);
        });
        // Without the watch the tap still runs; it just stays on this output.
        if (listener)
            m_outputListener = std::move(*listener);
        else
            qCWarning(systemAudioLog)
                << "default output not followed:" << listener.error().description;
    });
    if (!built)
        return std::unexpected(Unavailable{});
    return {};
}

void SystemAudioTap::stop()
{
    runOnQueue([this] {
        m_outputListener.reset();
        m_sink = nullptr;
        teardown();
    });
}

bool SystemAudioTap::buildTap()
{
    // Marks the buffers of this tap. If it is 1, a restart moves to 2 in teardown() and 3 here,
    // and deliver() drops buffers still queued with 1.
    const quint64 generation = ++m_tapGeneration;
    auto tap = m_audio.recordDefaultOutput([this, generation](const SharedAudioBuffer &buffer) {
        QMetaObject::invokeMethod(
            m_queueContext.get(), [this, buffer, generation] { deliver(buffer, generation); },
            Qt::QueuedConnection);
    });
    if (!tap) {
        qCWarning(systemAudioLog) << "system audio unavailable:" << tap.error().description;
        return false;
    }
    m_tap = std::move(*tap);
    return true;
}

void SystemAudioTap::teardown()
{
    m_tap.reset();
    ++m_tapGeneration;
}

void SystemAudioTap::restart()
{
    if (!m_sink)
        return;
    teardown();
    // After a failed rebuild the sink stays set, so the next output change tries again.
    if (!buildTap())
        teardown();
}

void SystemAudioTap::deliver(const SharedAudioBuffer &buffer, quint64 tapGeneration)
{
    if (!m_sink || tapGeneration != m_tapGeneration || !m_tap)
        return;
    if (!buffer || buffer->frameLength() == 0)
        return;
    m_sink(buffer);
}

} // namespace talmora
