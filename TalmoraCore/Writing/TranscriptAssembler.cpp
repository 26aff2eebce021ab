#include "Writing/TranscriptAssembler.h"

#include <QStringList>

#include <algorithm>

namespace talmora {

void TranscriptAssembler::commit(const QString &itemId)
{
    if (!order.contains(itemId))
        order.append(itemId);
}

void TranscriptAssembler::appendDelta(const QString &itemId, const QString &delta)
{
    commit(itemId);
    partial[itemId] += delta;
}

void TranscriptAssembler::complete(const QString &itemId, const QString &transcript)
{
    commit(itemId);
    completed.insert(itemId, transcript);
}

QString TranscriptAssembler::text() const
{
    QStringList pieces;
    for (const QString &itemId : order) {
        const auto done = completed.constFind(itemId);
        const auto sofar = partial.constFind(itemId);
        QString piece;
        if (done != completed.constEnd())
            piece = done->trimmed();
        else if (sofar != partial.constEnd())
            piece = sofar->trimmed();
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces.join(u' ');
}

bool TranscriptAssembler::isComplete() const
{
    return std::ranges::all_of(
        order, [this](const QString &itemId) { return completed.contains(itemId); });
}

} // namespace talmora
