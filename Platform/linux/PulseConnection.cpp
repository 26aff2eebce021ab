/*
 * Opens a PulseAudio context on a threaded main loop and turns the library's asynchronous requests
 * into blocking calls. A caller takes the lock, issues a request and sleeps in wait; the answer's
 * callback, on the loop's thread, stores the result and calls signal. Connecting uses the same
 * pattern with the context's state instead of an operation.
 */
#include "linux/PulseConnection.h"

#include <pulse/pulseaudio.h>

namespace talmora {

PulseConnection::Lock::Lock(const PulseConnection &connection) : m_loop(connection.loop())
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

std::expected<std::unique_ptr<PulseConnection>, QString> PulseConnection::open()
{
    // If connect fails at some step, the destructor cleans up whatever exists by then, so it has
    // to cope with a missing loop or context.
    auto connection = std::unique_ptr<PulseConnection>(new PulseConnection);
    if (auto error = connection->connect())
        return std::unexpected(*error);
    return connection;
}

PulseConnection::PulseConnection() : m_loop(pa_threaded_mainloop_new()) {}

PulseConnection::~PulseConnection()
{
    if (!m_loop)
        return;
    if (m_context) {
        const Lock lock(*this);
        // Disconnecting changes the context's state, which would call back into this
        // half-destroyed object if the callbacks were still set.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    // The lock must be released by now: stop waits for the loop's thread, which may need the lock
    // to finish.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

QString PulseConnection::error(const char *what) const
{
    const int code = m_context ? pa_context_errno(m_context) : PA_ERR_UNKNOWN;
    return QStringLiteral("%1: %2").arg(QLatin1StringView(what),
                                        QString::fromUtf8(pa_strerror(code)));
}

void PulseConnection::signal() const
{
    pa_threaded_mainloop_signal(m_loop, 0);
}

// Must not be called on the loop's thread, which would then wait for itself. A null operation,
// from a request that could not be sent, returns at once and leaves the caller's result at its
// initial value.
void PulseConnection::wait(pa_operation *operation) const
{
    if (!operation)
        return;
    // Sleeping releases the lock so that callbacks can run. Other signals, such as a state change,
    // wake it too, hence the loop around it.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(operation);
}

namespace {

struct ServerNames
{
    const PulseConnection *connection;
    std::optional<QByteArray> sink;
    std::optional<QByteArray> source;
};

ServerNames serverNames(const PulseConnection &connection)
{
    // The callback writes into this local through a pointer, which holds because wait returns
    // after the operation has ended.
    ServerNames names{&connection, std::nullopt, std::nullopt};
    connection.wait(pa_context_get_server_info(
        connection.context(),
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *names = static_cast<ServerNames *>(data);
            // The strings belong to the library and last just for the callback, so they are
            // copied.
            if (info && info->default_sink_name)
                names->sink = QByteArray(info->default_sink_name);
            if (info && info->default_source_name)
                names->source = QByteArray(info->default_source_name);
            names->connection->signal();
        },
        &names));
    return names;
}

} // namespace

std::optional<QByteArray> PulseConnection::defaultSinkName() const
{
    return serverNames(*this).sink;
}

std::optional<QString> PulseConnection::connect()
{
    if (!m_loop)
        return QStringLiteral("no audio server loop");
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "talmora");
    if (!m_context)
        return QStringLiteral("no audio server context");
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *self) { static_cast<PulseConnection *>(self)->signal(); },
        this);
    // A missing server is reported, never started behind the user's back.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return error("connect");
    // No lock is needed up to here, as no other thread exists yet.
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return QStringLiteral("the audio server loop did not start");
    const Lock lock(*this);
    for (;;) {
        // The state is read before the first wait, since the context may have become ready or
        // failed before the lock was taken.
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return std::nullopt;
        if (!PA_CONTEXT_IS_GOOD(state))
            return error("connect");
        pa_threaded_mainloop_wait(m_loop);
    }
}

} // namespace talmora
