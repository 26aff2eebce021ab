/*
 * Follows an inserted draft and reports what became of it in at most one event. trackInsertion
 * starts a draft, noteDeletion shortens it one character at a time, and a full deletion, an undo,
 * a restyle, the next insertion or expiry ends it. These endings all pass through settleOutcome,
 * which empties the shared tracked field and builds the event from what it held. There is no timer
 * inside: callers supply the time and have to call expireIfDue themselves.
 */
#include "Shared/DraftOutcomeTracker.h"

#include "Codec/JsonCodec.h"
#include "Vocabulary/RawValue.h"
#include "Vocabulary/TextCharacters.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Ordered like Kind::Value, which toRaw uses as the index: undone has the value 3 and sits at
// index 3.
constexpr std::array<QStringView, 5> kOutcomeKindRawValues{u"kept", u"edited", u"deleted",
                                                           u"undone", u"restyled"};

// The tail of the draft that must sit right before the insertion point.
constexpr qsizetype matchedTail = 40;

} // namespace

QString DraftOutcomeEvent::Kind::toRaw() const
{
    return kOutcomeKindRawValues[m_value].toString();
}

std::optional<DraftOutcomeEvent::Kind> DraftOutcomeEvent::Kind::fromRaw(QStringView text)
{
    return raw::caseOf<Kind>(kOutcomeKindRawValues, text);
}

QJsonObject DraftOutcomeEvent::toJson() const
{
    QJsonObject object{{"kind"_L1, kind.toRaw()},
                       {"source"_L1, source},
                       {"modeID"_L1, modeID},
                       {"deletedShare"_L1, deletedShare},
                       {"settledAfterMs"_L1, settledAfterMs}};
    json::insertOptional(object, "rewrite"_L1, rewrite);
    json::insertOptional(object, "engine"_L1, engine);
    json::insertOptional(object, "restyledTo"_L1, restyledTo);
    return object;
}

std::optional<DraftOutcomeEvent> DraftOutcomeEvent::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    DraftOutcomeEvent event;
    event.kind = reader.raw<Kind>("kind"_L1, &Kind::fromRaw);
    event.source = reader.string("source"_L1);
    event.modeID = reader.string("modeID"_L1);
    event.rewrite = reader.optionalString("rewrite"_L1);
    event.engine = reader.optionalString("engine"_L1);
    event.deletedShare = reader.number("deletedShare"_L1);
    event.restyledTo = reader.optionalString("restyledTo"_L1);
    event.settledAfterMs = reader.integer("settledAfterMs"_L1);
    if (!reader.ok())
        return std::nullopt;
    return event;
}

std::optional<DraftOutcomeEvent>
DraftOutcomeTracker::trackInsertion(const QString &text, const QString &source,
                                    const QString &modeID, std::optional<QString> rewrite,
                                    std::optional<QString> engine, const QDateTime &now)
{
    // Has to come before the new draft is stored, since that overwrites tracked and the outcome of
    // the earlier draft would be lost. With empty text the earlier draft still settles and nothing
    // is tracked afterwards.
    std::optional<DraftOutcomeEvent> settled = settle(now);
    if (!text.isEmpty()) {
        Tracked draft;
        draft.source = source;
        draft.modeID = modeID;
        draft.rewrite = std::move(rewrite);
        draft.engine = std::move(engine);
        // Stays fixed as the divisor for deletedShare, while remaining shrinks with each counted
        // deletion.
        draft.length = characters::count(text);
        draft.remaining = text;
        draft.insertedAt = now;
        tracked = std::move(draft);
    }
    return settled;
}

std::optional<DraftOutcomeEvent>
DraftOutcomeTracker::noteDeletion(std::optional<QStringView> textBefore, const QDateTime &now)
{
    if (!tracked || !textBefore || tracked->remaining.isEmpty())
        return std::nullopt;
    // remaining still holds the character about to go, so textBefore must be the text as it stood
    // before the deletion. Of a draft with 100 characters left, just the last 40 are compared.
    if (!textBefore->endsWith(characters::suffix(tracked->remaining, matchedTail)))
        return std::nullopt;
    // truncate counts UTF-16 units, and one visible character, such as an emoji, can take several.
    // The size of the shortened text is therefore used instead of subtracting one.
    tracked->remaining.truncate(characters::droppingLast(tracked->remaining).size());
    ++tracked->deleted;
    if (!tracked->remaining.isEmpty())
        return std::nullopt;
    return settleOutcome(DraftOutcomeEvent::Kind::deleted, std::nullopt, now);
}

std::optional<DraftOutcomeEvent>
DraftOutcomeTracker::settleOutcome(DraftOutcomeEvent::Kind kind, std::optional<QString> restyledTo,
                                   const QDateTime &now)
{
    if (!tracked)
        return std::nullopt;
    // Takes the draft out and clears tracked in one step, so a second ending for the same draft
    // finds nothing and returns no event.
    const Tracked draft = *std::exchange(tracked, std::nullopt);

    DraftOutcomeEvent event;
    event.kind = kind;
    event.source = draft.source;
    event.modeID = draft.modeID;
    event.rewrite = draft.rewrite;
    event.engine = draft.engine;
    // With 3 of 12 characters deleted the share is 0.25. Lengths below 2 divide by 1, which also
    // keeps a zero length from causing a division by zero.
    event.deletedShare = double(draft.deleted) / double(draft.length < 2 ? 1 : draft.length);
    if (kind == DraftOutcomeEvent::Kind::restyled)
        event.restyledTo = std::move(restyledTo);
    // msecsTo is negative when the clock was set back after the insertion; such a span is reported
    // as 0.
    event.settledAfterMs = std::max<qint64>(draft.insertedAt.msecsTo(now), 0);
    return event;
}

std::optional<DraftOutcomeEvent> DraftOutcomeTracker::noteUndo(const QDateTime &now)
{
    return settleOutcome(DraftOutcomeEvent::Kind::undone, std::nullopt, now);
}

std::optional<DraftOutcomeEvent> DraftOutcomeTracker::noteRestyle(std::optional<QString> toneID,
                                                                  const QDateTime &now)
{
    return settleOutcome(DraftOutcomeEvent::Kind::restyled, std::move(toneID), now);
}

std::optional<DraftOutcomeEvent> DraftOutcomeTracker::settle(const QDateTime &now)
{
    if (!tracked)
        return std::nullopt;
    const auto kind =
        tracked->deleted > 0 ? DraftOutcomeEvent::Kind::edited : DraftOutcomeEvent::Kind::kept;
    return settleOutcome(kind, std::nullopt, now);
}

std::optional<DraftOutcomeEvent> DraftOutcomeTracker::expireIfDue(const QDateTime &now)
{
    // The window is 120 seconds, or 120000 ms: at 119999 ms the draft stays tracked, at 120000 ms
    // it settles.
    if (!tracked || tracked->insertedAt.msecsTo(now) < qint64(settleWindow) * 1000)
        return std::nullopt;
    return settle(now);
}

} // namespace talmora
