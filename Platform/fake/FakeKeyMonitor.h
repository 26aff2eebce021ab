#pragma once

#include "KeyMonitor.h"

#include <map>

namespace talmora {

// Key monitors in memory: tests send events to the installed monitors.
class FakeKeyMonitor final : public KeyMonitor
{
public:
    std::optional<Token> addGlobalMonitor(int mask,
                                          std::function<void(const KeyEvent &)> handler) override;
    Token addLocalMonitor(int mask, std::function<bool(const KeyEvent &)> handler) override;
    void removeMonitor(Token token) override;
    bool canListen() const override { return listening; }
    bool requestListenAccess() override;

    // Whether the desktop's keys can be watched, and what a request for access answers.
    bool listening = true;
    bool grantsOnRequest = false;
    int accessRequests = 0;

    int globalMonitorCount() const { return int(m_global.size()); }
    int localMonitorCount() const { return int(m_local.size()); }
    // Delivers to the global monitors whose mask takes the event.
    void sendGlobal(const KeyEvent &event);
    // Delivers to the local monitors; true when one consumed the event.
    bool sendLocal(const KeyEvent &event);

private:
    struct Global
    {
        int mask;
        std::function<void(const KeyEvent &)> handler;
    };
    struct Local
    {
        int mask;
        std::function<bool(const KeyEvent &)> handler;
    };

    std::map<Token, Global> m_global;
    std::map<Token, Local> m_local;
    Token m_next = 1;
};

} // namespace talmora
