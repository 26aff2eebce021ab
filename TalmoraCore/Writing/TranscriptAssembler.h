#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace talmora {

// Collects what an online speech engine reports per audio item (deltas, then a final
// transcript) into the running text of the whole dictation, in the order items were first seen.
// The text is kept up to date as items change, so that a report costs what it changes, not
// the whole dictation.
class TranscriptAssembler
{
public:
    void commit(const QString &itemId);
    void appendDelta(const QString &itemId, const QString &delta);
    void complete(const QString &itemId, const QString &transcript);

    // Item ids, each once, in the order first seen.
    const QList<QString> &order() const { return m_order; }
    // Final transcript per item id.
    const QHash<QString, QString> &completed() const { return m_completed; }
    // The concatenated deltas per item id.
    const QHash<QString, QString> &partial() const { return m_partial; }

    // Each item's final transcript, else its deltas so far, trimmed; blanks dropped; joined
    // with single spaces.
    const QString &text() const { return m_text; }
    // Changes whenever text() does: a caller that keeps this in place of a copy of the text
    // leaves the text unshared, so that the next report appends to it where it is.
    quint64 revision() const { return m_revision; }
    // Every item seen has its final transcript (also true before any item).
    bool isComplete() const { return m_incomplete == 0; }
    bool isEmpty() const { return m_order.isEmpty(); }

    friend bool operator==(const TranscriptAssembler &a, const TranscriptAssembler &b)
    {
        return a.m_order == b.m_order && a.m_completed == b.m_completed &&
               a.m_partial == b.m_partial;
    }

private:
    // The item's place in the order, adding it last when it is new.
    qsizetype place(const QString &itemId);
    // The item at the place shows a new piece: the text is rebuilt from there on.
    void showPiece(qsizetype place, QString piece);

    QList<QString> m_order;
    QHash<QString, QString> m_completed;
    QHash<QString, QString> m_partial;

    QHash<QString, qsizetype> m_places;
    // Per place: the item's trimmed piece, and the length of the text up to and with it.
    QList<QString> m_pieces;
    QList<qsizetype> m_ends;
    QString m_text;
    qsizetype m_incomplete = 0;
    quint64 m_revision = 0;
};

} // namespace talmora
