#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// What became of an inserted draft.
struct DraftOutcomeEvent
{
    // What became of the draft, stored and sent as its raw value.
    class Kind
    {
    public:
        enum Value
        {
            kept,
            edited,
            deleted,
            undone,
            restyled
        };

        Kind() = default;
        constexpr Kind(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        QString toRaw() const;
        static std::optional<Kind> fromRaw(QStringView text);

    private:
        Value m_value = kept;
    };

    Kind kind = Kind::kept;
    QString source;
    QString modeID;
    std::optional<QString> rewrite;
    std::optional<QString> engine;
    // Deleted characters divided by the inserted length.
    double deletedShare = 0;
    std::optional<QString> restyledTo;
    qint64 settledAfterMs = 0;

    QJsonObject toJson() const;
    static std::optional<DraftOutcomeEvent> fromJson(const QJsonObject &object);

    friend bool operator==(const DraftOutcomeEvent &, const DraftOutcomeEvent &) = default;
};

// Follows the one draft last inserted, fed with what the inserting component sees of the
// user's later edits, until it settles. Lengths count user-perceived characters, as one
// backspace deletes one of them.
struct DraftOutcomeTracker
{
    struct Tracked
    {
        QString source;
        QString modeID;
        std::optional<QString> rewrite;
        std::optional<QString> engine;
        qint64 length = 0;
        // What is left of the inserted text; deletions remove its end.
        QString remaining;
        qint64 deleted = 0;
        QDateTime insertedAt;
    };

    // After this many seconds a tracked draft settles as kept or edited.
    static constexpr int settleWindow = 120;

    std::optional<Tracked> tracked;

    // Settles the draft tracked so far, then follows the new text unless it is empty.
    std::optional<DraftOutcomeEvent> trackInsertion(const QString &text, const QString &source,
                                                    const QString &modeID,
                                                    std::optional<QString> rewrite,
                                                    std::optional<QString> engine,
                                                    const QDateTime &now);
    // One character deleted before the insertion point; counts only while the insertion point
    // sits right after what is left of the draft.
    std::optional<DraftOutcomeEvent> noteDeletion(std::optional<QStringView> textBefore,
                                                  const QDateTime &now);
    std::optional<DraftOutcomeEvent> settleOutcome(DraftOutcomeEvent::Kind kind,
                                                   std::optional<QString> restyledTo,
                                                   const QDateTime &now);
    std::optional<DraftOutcomeEvent> noteUndo(const QDateTime &now);
    std::optional<DraftOutcomeEvent> noteRestyle(std::optional<QString> toneID,
                                                 const QDateTime &now);
    // Settles as edited when anything was deleted, else as kept.
    std::optional<DraftOutcomeEvent> settle(const QDateTime &now);
    std::optional<DraftOutcomeEvent> expireIfDue(const QDateTime &now);
    bool isTracking() const { return tracked.has_value(); }
};

} // namespace talmora
