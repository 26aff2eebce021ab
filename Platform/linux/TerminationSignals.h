#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace talmora {

// Turns SIGTERM, SIGINT and SIGHUP (the desktop ending the session, a service manager stopping
// the program, Ctrl+C in a terminal, the terminal it was started from closing) into a Qt signal on
// the thread that made this object, so that they take the program's own quit path instead of ending
// it on the spot. The handler only writes the signal's number to a pipe that the event loop
// watches. One at a time per process; the earlier handlers come back when it is destroyed.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False when the pipe or the handlers could not be set up (or another object holds them);
    // the signals then keep their earlier handling.
    bool isInstalled() const { return m_installed; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void drain();

    static constexpr std::array<int, 3> handled{SIGTERM, SIGINT, SIGHUP};

    std::array<int, 2> m_pipe{-1, -1};
    std::array<struct sigaction, handled.size()> m_previous{};
    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace talmora
