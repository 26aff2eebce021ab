#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace talmora {

// Collects what an online speech engine reports per audio item (deltas, then a final
// transcript) into the running text of the whole dictation, in the order items were first seen.
struct TranscriptAssembler
{
    // Item ids, each once, in the order first seen.
    QList<QString> order;
    // Final transcript per item id.
    QHash<QString, QString> completed;
    // The concatenated deltas per item id.
    QHash<QString, QString> partial;

    void commit(const QString &itemId);
    void appendDelta(const QString &itemId, const QString &delta);
    void complete(const QString &itemId, const QString &transcript);

    // Each item's final transcript, else its deltas so far, trimmed; blanks dropped; joined
    // with single spaces.
    QString text() const;
    // Every item seen has its final transcript (also true before any item).
    bool isComplete() const;
    bool isEmpty() const { return order.isEmpty(); }

    friend bool operator==(const TranscriptAssembler &, const TranscriptAssembler &) = default;
};

} // namespace talmora
