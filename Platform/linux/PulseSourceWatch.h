#pragma once

#include "linux/PulseConnection.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

namespace talmora {

// Watches the audio server for the loss of one input: the source goes away (the server then
// moves its recordings to another source without telling them), or, for a recording of the
// default input, the default becomes another source. Reports once, on the server thread.
class PulseSourceWatch
{
public:
    static std::expected<std::unique_ptr<PulseSourceWatch>, QString>
    start(QByteArray sourceName, bool followsDefault, std::function<void()> onLoss);
    ~PulseSourceWatch();

private:
    PulseSourceWatch(std::unique_ptr<PulseConnection> connection, QByteArray sourceName,
                     bool followsDefault, std::function<void()> onLoss);
    // One round of questions to the server.
    struct Check;

    std::optional<QString> subscribe();
    void check();
    void finish(Check *round, bool answered = true);
    void compare(bool present, const std::optional<QByteArray> &defaultSource);
    void checkDefault(const QByteArray &defaultSource);
    void lose();

    std::unique_ptr<PulseConnection> m_connection;
    QByteArray m_sourceName;
    bool m_followsDefault;
    std::function<void()> m_onLoss;
    // The rounds still asking: the server never answers those in flight when the watch stops.
    std::vector<std::unique_ptr<Check>> m_rounds;
    bool m_stopped = false;
    bool m_lost = false;
};

} // namespace talmora
