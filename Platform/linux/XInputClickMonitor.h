#pragma once

#include "ClickMonitor.h"

#include <QObject>

#include <memory>

namespace talmora {

// Reads XInput 2 raw button presses on the root window, which report every click of the
// desktop without taking it from the window under the pointer; the place is the pointer's
// when the press is read. The connection and the event selection exist only while a monitor
// is installed.
class XInputClickMonitor final : public QObject, public ClickMonitor
{
    Q_OBJECT

public:
    explicit XInputClickMonitor(QObject *parent = nullptr);
    ~XInputClickMonitor() override;

    std::optional<Token> addGlobalMonitor(std::function<void(QPoint)> handler) override;
    void removeMonitor(Token token) override;

private:
    struct Private;
    bool listen();
    void stopListening();
    void readEvents();

    std::unique_ptr<Private> d;
};

} // namespace talmora
