/*
 * Keeps click handlers in a map by token and calls each of them, in order of registration, when a
 * test clicks.
 */
#pragma once

#include "ClickMonitor.h"

#include <map>

namespace talmora {

// A click monitor in memory: tests send clicks to the installed monitors.
class FakeClickMonitor final : public ClickMonitor
{
public:
    std::optional<Token> addGlobalMonitor(std::function<void(QPoint)> handler) override
    {
        if (!listening)
            return std::nullopt;
        m_handlers.emplace(m_next, std::move(handler));
        return m_next++;
    }
    void removeMonitor(Token token) override { m_handlers.erase(token); }

    bool listening = true;
    int monitorCount() const { return int(m_handlers.size()); }
    void click(QPoint global)
    {
        // Iterates over a copy, because a handler may add or remove monitors; those changes count
        // from the next click.
        const auto handlers = m_handlers;
        for (const auto &[_, handler] : handlers)
            handler(global);
    }

private:
    std::map<Token, std::function<void(QPoint)>> m_handlers;
    Token m_next = 1;
};

} // namespace talmora
