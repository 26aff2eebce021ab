/*
 * Keeps the running text current by changing only its tail. Reports first go through place(),
 * which gives an unknown item the next slot; showPiece() then rebuilds from the changed slot on.
 */
#include "Writing/TranscriptAssembler.h"

namespace talmora {

qsizetype TranscriptAssembler::place(const QString &itemId)
{
    const auto found = m_places.constFind(itemId);
    if (found != m_places.constEnd())
        return *found;
    const qsizetype added = m_order.size();
    m_order.append(itemId);
    m_places.insert(itemId, added);
    m_pieces.append(QString());
    m_ends.append(m_text.size());
    ++m_incomplete;
    return added;
}

void TranscriptAssembler::commit(const QString &itemId)
{
    place(itemId);
}

void TranscriptAssembler::appendDelta(const QString &itemId, const QString &delta)
{
    const qsizetype at = place(itemId);
    QString &sofar = m_partial[itemId];
    sofar += delta;
    // A late delta is still recorded, but the final transcript stays on show.
    if (!m_completed.contains(itemId))
        showPiece(at, sofar.trimmed());
}

void TranscriptAssembler::complete(const QString &itemId, const QString &transcript)
{
    const qsizetype at = place(itemId);
    // A repeated final transcript replaces the text but must not be counted down twice, or
    // isComplete() would go wrong.
    if (!m_completed.contains(itemId))
        --m_incomplete;
    m_completed.insert(itemId, transcript);
    showPiece(at, transcript.trimmed());
}

// Reports change the last items as a rule, so the rebuild is short.
void TranscriptAssembler::showPiece(qsizetype place, QString piece)
{
    if (m_pieces.at(place) == piece)
        return;
    m_pieces[place] = std::move(piece);
    ++m_revision;
    // With "hi you now" the ends are 2, 6, 10. Changing slot 1 to "there" cuts the text to 2, then
    // gives ends 8 and 12.
    m_text.truncate(place == 0 ? 0 : m_ends.at(place - 1));
    for (qsizetype at = place; at < m_pieces.size(); ++at) {
        const QString &shown = m_pieces.at(at);
        if (!shown.isEmpty()) {
            if (!m_text.isEmpty())
                m_text += u' ';
            m_text += shown;
        }
        m_ends[at] = m_text.size();
    }
}

} // namespace talmora
