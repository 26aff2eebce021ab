/*
 * Records what the default sink plays, and separately reports when another sink becomes the
 * default. A recording looks up the sink's monitor source, connects a stream to it and hands over
 * buffers from the stream's read callback. It stays with the monitor it began with; the watch
 * compares the default sink's name after server events, so that a caller can react. Both handles
 * own a connection, call their handlers on its thread with the loop's lock held, and must be
 * destroyed on another thread.
 */
#include "linux/PulseSystemAudio.h"

#include "SystemAudioLog.h"
#include "linux/PulseConnection.h"

#include <QByteArray>

#include <pulse/pulseaudio.h>

#include <memory>

namespace talmora {

namespace {

// 20 ms fragments: the server hands over audio about fifty times a second.
constexpr pa_usec_t fragmentUsec = 20'000;

// A record stream on the monitor of the sink that was the default when it started.
class MonitorRecording final : public SystemAudio::Handle
{
public:
    MonitorRecording(std::unique_ptr<PulseConnection> connection,
                     SystemAudio::BufferHandler onBuffer)
        : m_connection(std::move(connection)), m_onBuffer(std::move(onBuffer))
    {
    }

    ~MonitorRecording() override
    {
        // Without a stream, start failed early and there is nothing to detach; the connection is
        // released as a member either way.
        if (!m_stream)
            return;
        const PulseConnection::Lock lock(*m_connection);
        // The callbacks go first, because disconnecting changes the stream's state and buffers
        // must not reach a handler that is about to be destroyed. The lock ends with this body,
        // before the connection is destroyed and stops its thread.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }

    std::optional<SystemAudio::Error> start()
    {
        // Held for the whole start, except while a wait sleeps. Callbacks can therefore run just
        // at those points, and what they use has to be set before.
        const PulseConnection::Lock lock(*m_connection);
        const std::optional<QByteArray> sink = m_connection->defaultSinkName();
        if (!sink)
            return SystemAudio::Error{QStringLiteral("no default output")};
        const auto monitor = monitorOf(*sink);
        if (!monitor)
            return SystemAudio::Error{QStringLiteral("the default output has no monitor")};

        // One channel of float samples at the output's rate: the server mixes down.
        m_format = {double(monitor->rate), 1};
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, monitor->rate, 1};
        m_stream = pa_stream_new(m_connection->context(), "talmora meeting audio", &spec, nullptr);
        if (!m_stream)
            return SystemAudio::Error{m_connection->error("stream")};
        // Wakes the wait at the end of start; without it a stream that became ready or failed
        // would go unnoticed.
        pa_stream_set_state_callback(
            m_stream,
            [](pa_stream *, void *self) {
                static_cast<MonitorRecording *>(self)->m_connection->signal();
            },
            this);
        pa_stream_set_read_callback(
            m_stream,
            [](pa_stream *, std::size_t, void *self) {
                static_cast<MonitorRecording *>(self)->read();
            },
            this);
        pa_buffer_attr attributes{};
        // The largest value leaves the limit on buffered audio to the server.
        attributes.maxlength = std::uint32_t(-1);
        // At 48000 Hz, 20 ms are 960 samples of 4 bytes, so 3840 bytes.
        attributes.fragsize = std::uint32_t(pa_usec_to_bytes(fragmentUsec, &spec));
        // The latency flag asks the server to adjust the device's own latency towards the fragment
        // size; otherwise audio could come in larger, rarer pieces.
        if (pa_stream_connect_record(m_stream, monitor->name.constData(), &attributes,
                                     PA_STREAM_ADJUST_LATENCY) < 0)
            return SystemAudio::Error{m_connection->error("record")};
        for (;;) {
            // Checked before waiting, so a state already reached is not slept through. A failed or
            // terminated stream ends the loop with an error.
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY)
                return std::nullopt;
            if (!PA_STREAM_IS_GOOD(state))
                return SystemAudio::Error{m_connection->error("record")};
            pa_threaded_mainloop_wait(m_connection->loop());
        }
    }

private:
    struct Monitor
    {
        QByteArray name;
        std::uint32_t rate = 0;
    };

    // Gives nullopt when the request can't be sent, the sink is gone or it has no monitor. Needs
    // the lock, which start holds.
    std::optional<Monitor> monitorOf(const QByteArray &sink) const
    {
        struct Result
        {
            const PulseConnection *connection;
            std::optional<Monitor> monitor;
        } result{m_connection.get(), std::nullopt};
        m_connection->wait(pa_context_get_sink_info_by_name(
            m_connection->context(), sink.constData(),
            [](pa_context *, const pa_sink_info *info, int last, void *data) {
                auto *result = static_cast<Result *>(data);
                // The sink comes in a call with last 0, and the end of the list, or an error, in a
                // call of its own. Signalling there wakes the waiter once the answer is complete.
                if (last) {
                    result->connection->signal();
                    return;
                }
                if (info && info->monitor_source_name)
                    result->monitor =
                        Monitor{QByteArray(info->monitor_source_name), info->sample_spec.rate};
            },
            &result));
        return result.monitor;
    }

    // Runs on the loop's thread and empties the stream's queue, since one callback may stand for
    // several fragments.
    void read()
    {
        // An error also gives a value above zero, the largest size_t; the peek below then fails
        // and ends the loop.
        while (pa_stream_readable_size(m_stream) > 0) {
            const void *data = nullptr;
            std::size_t bytes = 0;
            // Zero bytes mean an empty queue. Nothing was peeked then, so there is nothing to
            // drop.
            if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole (no data for a stretch) is skipped rather than made up.
            if (data) {
                // A 3840-byte fragment gives 960 samples, each one a frame, as there is one
                // channel.
                const std::span samples(static_cast<const float *>(data), bytes / sizeof(float));
                if (!samples.empty())
                    m_onBuffer(AudioBuffer::fromInterleaved(m_format, samples));
            }
            // Needed for holes too, or the next peek would return the same piece again. It comes
            // after the handler because the peeked memory is valid until the drop.
            pa_stream_drop(m_stream);
        }
    }

    std::unique_ptr<PulseConnection> m_connection;
    SystemAudio::BufferHandler m_onBuffer;
    AudioFormat m_format;
    pa_stream *m_stream = nullptr;
};

// Follows the server's default sink through its change events.
class DefaultOutputWatch final : public SystemAudio::Handle
{
public:
    DefaultOutputWatch(std::unique_ptr<PulseConnection> connection,
                       SystemAudio::ChangeHandler onChange)
        : m_connection(std::move(connection)), m_onChange(std::move(onChange))
    {
    }

    // The connection is reset outside the locked block, as its thread can't be stopped while the
    // lock is held here.
    ~DefaultOutputWatch() override
    {
        {
            const PulseConnection::Lock lock(*m_connection);
            pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
            m_stopped = true;
        }
        // An answer still on its way finds m_stopped; after this no callback runs.
        m_connection.reset();
    }

    std::optional<SystemAudio::Error> start()
    {
        const PulseConnection::Lock lock(*m_connection);
        // The name to compare with is read before the callback is set, so the first event reports
        // a change just when the sink really differs.
        m_sink = m_connection->defaultSinkName();
        pa_context_set_subscribe_callback(
            m_connection->context(),
            [](pa_context *, pa_subscription_event_type_t type, std::uint32_t, void *self) {
                // Server events also come for other changes, such as a new default source; compare
                // sorts those out.
                if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
                    static_cast<DefaultOutputWatch *>(self)->checkDefault();
            },
            this);
        struct Result
        {
            const PulseConnection *connection;
            bool subscribed = false;
        } result{m_connection.get()};
        // The result lives on this stack frame, which is enough because wait returns after the
        // operation has ended. If the request can't be sent, subscribed stays false and start
        // reports an error.
        m_connection->wait(pa_context_subscribe(
            m_connection->context(), PA_SUBSCRIPTION_MASK_SERVER,
            [](pa_context *, int success, void *data) {
                auto *result = static_cast<Result *>(data);
                result->subscribed = success != 0;
                result->connection->signal();
            },
            &result));
        if (!result.subscribed)
            return SystemAudio::Error{m_connection->error("subscribe")};
        return std::nullopt;
    }

private:
    // On the loop's thread: asks for the default sink without waiting for the answer.
    void checkDefault()
    {
        // Waiting here would block the very thread that has to deliver the answer, so the
        // comparison happens in the callback.
        pa_operation *operation = pa_context_get_server_info(
            m_connection->context(),
            [](pa_context *, const pa_server_info *info, void *self) {
                static_cast<DefaultOutputWatch *>(self)->compare(info);
            },
            this);
        if (operation)
            pa_operation_unref(operation);
    }

    void compare(const pa_server_info *info)
    {
        // A failed request has no info and leaves the remembered sink as it was.
        if (m_stopped || !info)
            return;
        std::optional<QByteArray> sink;
        if (info->default_sink_name)
            sink = QByteArray(info->default_sink_name);
        // Two events for one switch from A to B give two answers naming B: the first differs from
        // A and is reported, the second equals the stored B. Having no default sink is a value of
        // its own, so losing the last one counts as a change.
        if (sink == m_sink)
            return;
        // Stored before the handler is called, so the next answer is compared with the sink just
        // reported.
        m_sink = sink;
        qCInfo(systemAudioLog) << "default output changed";
        m_onChange();
    }

    std::unique_ptr<PulseConnection> m_connection;
    SystemAudio::ChangeHandler m_onChange;
    std::optional<QByteArray> m_sink;
    bool m_stopped = false;
};

} // namespace

std::expected<std::unique_ptr<SystemAudio::Handle>, SystemAudio::Error>
PulseSystemAudio::recordDefaultOutput(BufferHandler onBuffer)
{
    auto connection = PulseConnection::open();
    if (!connection)
        return std::unexpected(Error{connection.error()});
    auto recording =
        std::make_unique<MonitorRecording>(std::move(*connection), std::move(onBuffer));
    // On an error the recording is destroyed on return, which detaches a stream that was already
    // made and closes the connection.
    if (auto error = recording->start())
        return std::unexpected(*error);
    return recording;
}

std::expected<std::unique_ptr<SystemAudio::Handle>, SystemAudio::Error>
PulseSystemAudio::watchDefaultOutput(ChangeHandler onChange)
{
    // A connection apart from the recording's lets the watch go on while recordings are stopped
    // and started.
    auto connection = PulseConnection::open();
    if (!connection)
        return std::unexpected(Error{connection.error()});
    auto watch = std::make_unique<DefaultOutputWatch>(std::move(*connection), std::move(onChange));
    if (auto error = watch->start())
        return std::unexpected(*error);
    return watch;
}

} // namespace talmora
