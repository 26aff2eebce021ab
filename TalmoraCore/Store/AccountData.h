#pragma once

#include "Store/SyncRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace talmora {

// All synced state of one account, stored as JSON in the storage row "account:" + key.
struct AccountData
{
    QMap<QString, SyncRecord> records;
    QList<SyncMutation> pending;
    qint64 revision = 0;
    qint64 historyGeneration = 0;
    QMap<QString, QByteArray> local;
    std::optional<QString> inFlight;
    QSet<QString> attempted;
    QList<SyncRejection> rejections;

    // Writes all eight keys, leaving "inFlight" out when absent.
    QJsonObject toJson() const;
    // Every key may be missing; a present inFlight id is added to attempted.
    static std::optional<AccountData> fromJson(const QJsonObject &object);

    friend bool operator==(const AccountData &, const AccountData &) = default;
};

} // namespace talmora
