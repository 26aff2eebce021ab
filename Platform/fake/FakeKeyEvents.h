#pragma once

#include "KeyEvents.h"

#include <QList>

#include <functional>

namespace talmora {

// Records the keys posted; a test holds modifiers down for a number of queries and decides
// what a posted key does (a paste that lands, or nothing).
class FakeKeyEvents : public KeyEvents
{
public:
    quint32 modifierFlags() override;
    bool post(Key key) override;
    SecureInput secureInput() override { return m_secureInput; }

    // The flags stay down for this many queries, then read as released (-1: held for good).
    void holdModifiers(quint32 flags, int queries);
    void setSecureInput(SecureInput secureInput) { m_secureInput = secureInput; }
    void setPostFails(bool fails) { m_postFails = fails; }
    // Runs for each posted key, as the focused application would react.
    void setOnPost(std::function<void(Key)> onPost) { m_onPost = std::move(onPost); }

    QList<Key> posted() const { return m_posted; }
    int modifierQueries() const { return m_modifierQueries; }

private:
    quint32 m_heldFlags = 0;
    int m_heldQueries = 0;
    int m_modifierQueries = 0;
    SecureInput m_secureInput;
    bool m_postFails = false;
    std::function<void(Key)> m_onPost;
    QList<Key> m_posted;
};

} // namespace talmora
