/*
 * Records posted keys and answers modifier queries from a countdown.
 */
#include "fake/FakeKeyEvents.h"

namespace talmora {

quint32 FakeKeyEvents::modifierFlags()
{
    ++m_modifierQueries;
    // After holdModifiers(flags, 2), two queries return the flags and the third returns 0; a
    // negative count never runs down.
    if (m_heldQueries == 0)
        return 0;
    if (m_heldQueries > 0)
        --m_heldQueries;
    return m_heldFlags;
}

bool FakeKeyEvents::post(Key key)
{
    if (m_postFails)
        return false;
    m_posted.append(key);
    if (m_onPost)
        m_onPost(key);
    return true;
}

void FakeKeyEvents::holdModifiers(quint32 flags, int queries)
{
    m_heldFlags = flags;
    m_heldQueries = queries;
}

} // namespace talmora
