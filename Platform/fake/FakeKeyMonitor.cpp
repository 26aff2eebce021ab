/*
 * Holds global and local key monitors in two maps and passes test events to those whose mask fits.
 * Both maps draw tokens from one counter, so a token names one monitor across the two and removal
 * needs no hint of its kind.
 */
#include "fake/FakeKeyMonitor.h"

#include <vector>

namespace talmora {

std::optional<KeyMonitor::Token>
FakeKeyMonitor::addGlobalMonitor(int mask, std::function<void(const KeyEvent &)> handler)
{
    if (!listening)
        return std::nullopt;
    m_global.emplace(m_next, Global{mask, std::move(handler)});
    return m_next++;
}

KeyMonitor::Token FakeKeyMonitor::addLocalMonitor(int mask,
                                                  std::function<bool(const KeyEvent &)> handler)
{
    m_local.emplace(m_next, Local{mask, std::move(handler)});
    return m_next++;
}

void FakeKeyMonitor::removeMonitor(Token token)
{
    m_global.erase(token);
    m_local.erase(token);
}

bool FakeKeyMonitor::requestListenAccess()
{
    ++accessRequests;
    // Without a grant the answer is the current state, so a request made while already listening
    // still returns true.
    if (grantsOnRequest)
        listening = true;
    return listening;
}

void FakeKeyMonitor::sendGlobal(const KeyEvent &event)
{
    // A handler may add or remove monitors: deliver to the ones present when the event came.
    std::vector<Token> tokens;
    for (const auto &[token, monitor] : m_global) {
        if (monitor.mask & maskOf(event))
            tokens.push_back(token);
    }
    for (const Token token : tokens) {
        // Looked up again, since an earlier handler may have removed this monitor.
        if (const auto found = m_global.find(token); found != m_global.end())
            found->second.handler(event);
    }
}

bool FakeKeyMonitor::sendLocal(const KeyEvent &event)
{
    std::vector<Token> tokens;
    for (const auto &[token, monitor] : m_local) {
        if (monitor.mask & maskOf(event))
            tokens.push_back(token);
    }
    for (const Token token : tokens) {
        const auto found = m_local.find(token);
        // The first handler to return true consumes the event; monitors with higher tokens don't
        // get it.
        if (found != m_local.end() && found->second.handler(event))
            return true;
    }
    return false;
}

} // namespace talmora
