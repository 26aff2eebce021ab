#include "linux/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace talmora {

namespace {

// The write end of the pipe, for the handler; -1 while no object holds the signals.
std::atomic<int> writeEnd{-1};

// Only async-signal-safe calls: one byte into a non-blocking pipe. A full pipe already has
// a request waiting, so a lost byte loses nothing.
void forward(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (writeEnd.load() >= 0 || ::pipe2(m_pipe.data(), O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    writeEnd.store(m_pipe[1]);
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action
    {
    };
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled.size(); ++i)
        ::sigaction(handled[i], &action, &m_previous[i]);
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (m_installed) {
        for (std::size_t i = 0; i < handled.size(); ++i)
            ::sigaction(handled[i], &m_previous[i], nullptr);
        writeEnd.store(-1);
    }
    delete m_notifier;
    for (const int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

void TerminationSignals::drain()
{
    unsigned char byte = 0;
    while (::read(m_pipe[0], &byte, 1) == 1)
        Q_EMIT received(byte);
}

} // namespace talmora
