#pragma once

#include <QPoint>

#include <functional>
#include <optional>

namespace talmora {

// Watches mouse-button presses anywhere on the desktop without taking them from the window
// under the pointer: left, right and other buttons alike.
class ClickMonitor
{
public:
    using Token = quint64;

    virtual ~ClickMonitor() = default;

    // The handler gets the pointer's place in global coordinates (Qt's, origin at the top
    // left). Absent when the desktop's clicks cannot be watched.
    virtual std::optional<Token> addGlobalMonitor(std::function<void(QPoint)> handler) = 0;
    virtual void removeMonitor(Token token) = 0;

    // The desktop's click monitor, unless a test installed its own.
    static ClickMonitor &shared();
    static void install(ClickMonitor *monitor);
};

} // namespace talmora
