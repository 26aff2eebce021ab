#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace talmora {

// The record kinds in use, as their text appears in record keys and on the wire.
namespace RecordKind {
inline constexpr QLatin1StringView note{"note"};
inline constexpr QLatin1StringView history{"history"};
inline constexpr QLatin1StringView mode{"mode"};
inline constexpr QLatin1StringView shape{"shape"};
inline constexpr QLatin1StringView dictionary{"dictionary"};
inline constexpr QLatin1StringView snippet{"snippet"};
inline constexpr QLatin1StringView scratchpad{"scratchpad"};
} // namespace RecordKind

// Kind, ":", id: the key of a record in the account's map and in the account_record table.
QString recordKey(QStringView kind, QStringView id);

// The payload of a "note" record.
struct SyncedNote
{
    QString id;
    QString title;
    QString text;

    QJsonObject toJson() const;
    static std::optional<SyncedNote> fromJson(const QJsonObject &object);

    friend bool operator==(const SyncedNote &, const SyncedNote &) = default;
};

// One synced item; an absent payload marks a deleted item (a tombstone).
struct SyncRecord
{
    QString kind;
    QString id;
    std::optional<QString> payload;
    QString createdAt;
    qint64 revision = 0;
    std::optional<QString> mutationId;

    QString key() const { return recordKey(kind, id); }

    QJsonObject toJson() const;
    static std::optional<SyncRecord> fromJson(const QJsonObject &object);

    friend bool operator==(const SyncRecord &, const SyncRecord &) = default;
};

// One queued local change, and the body that pushes it to the service.
struct SyncMutation
{
    // A fresh random id; every other field zero or empty.
    SyncMutation();
    SyncMutation(QString mutationId, qint64 expectedRevision, qint64 historyGeneration,
                 QString kind, QString id, qint64 baseRevision, std::optional<QString> payload,
                 QString createdAt, bool clearHistory);

    QString mutationId;
    qint64 expectedRevision = 0;
    qint64 historyGeneration = 0;
    QString kind;
    QString id;
    qint64 baseRevision = 0;
    std::optional<QString> payload;
    QString createdAt;
    bool clearHistory = false;

    // Writes all nine keys; an absent payload is written as null, never left out.
    QJsonObject toJson() const;
    static std::optional<SyncMutation> fromJson(const QJsonObject &object);

    friend bool operator==(const SyncMutation &, const SyncMutation &) = default;
};

// A change that the service refused, with its reason.
struct SyncRejection
{
    QString kind;
    QString id;
    std::optional<QString> payload;
    QString message;

    QJsonObject toJson() const;
    static std::optional<SyncRejection> fromJson(const QJsonObject &object);

    friend bool operator==(const SyncRejection &, const SyncRejection &) = default;
};

// One page of records pulled from the service.
struct SyncSnapshot
{
    qint64 revision = 0;
    qint64 historyGeneration = 0;
    QList<SyncRecord> records;
    std::optional<QString> cursor;
    std::optional<QString> clearMutationId;
    bool incremental = false;

    // "cursor" and "clearMutationId" are written as null when absent.
    QJsonObject toJson() const;
    static std::optional<SyncSnapshot> fromJson(const QJsonObject &object);

    friend bool operator==(const SyncSnapshot &, const SyncSnapshot &) = default;
};

// Writes record payloads: ISO-8601 dates (written by the records themselves) and sorted keys.
class SyncPayloadEncoder
{
public:
    QString encode(const QJsonValue &value) const;
};

SyncPayloadEncoder makeSyncPayloadEncoder();

} // namespace talmora
