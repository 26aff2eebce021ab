#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

// libpulse's handles, without its header.
struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace talmora {

// One connection to the PulseAudio server (or PipeWire's PulseAudio server) with its own
// thread. Callbacks run on that thread with the loop's lock held, so whoever holds the lock
// knows that none is running. Destroying the connection disconnects and stops the thread.
class PulseConnection
{
public:
    // Holds the loop's lock for its lifetime.
    class Lock
    {
    public:
        explicit Lock(const PulseConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // Connects, never starting a server of its own; the error names what failed.
    static std::expected<std::unique_ptr<PulseConnection>, QString> open();
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }

    // "what: the server's last error".
    QString error(const char *what) const;

    // The calls below need the lock held.

    // Wakes a thread in wait (from a callback).
    void signal() const;
    // Waits for an operation whose callback calls signal; takes ownership of it.
    void wait(pa_operation *operation) const;
    std::optional<QByteArray> defaultSinkName() const;

private:
    PulseConnection();
    std::optional<QString> connect();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

} // namespace talmora
