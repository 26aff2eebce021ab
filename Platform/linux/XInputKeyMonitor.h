#pragma once

#include "KeyMonitor.h"

#include <QObject>

#include <memory>

namespace talmora {

// Global monitors read XInput 2 raw key events on the root window, which report every key of
// the desktop without taking it from the focused window; local monitors filter the key events
// of this application's own windows.
class XInputKeyMonitor final : public QObject, public KeyMonitor
{
    Q_OBJECT

public:
    // Opens a connection of its own to the display DISPLAY names.
    explicit XInputKeyMonitor(QObject *parent = nullptr);
    ~XInputKeyMonitor() override;

    std::optional<Token> addGlobalMonitor(int mask,
                                          std::function<void(const KeyEvent &)> handler) override;
    Token addLocalMonitor(int mask, std::function<bool(const KeyEvent &)> handler) override;
    void removeMonitor(Token token) override;
    bool canListen() const override;
    // X has no permission to ask for: raw events either work on this display or not.
    bool requestListenAccess() override { return canListen(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Private;
    void readEvents();

    std::unique_ptr<Private> d;
};

} // namespace talmora
