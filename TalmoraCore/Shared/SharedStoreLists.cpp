// The synced lists of SharedStore (notes, history, scratchpad) and the keyboard's device
// settings. Every list lives in the account database of the current owner.
#include "Shared/SharedStore.h"

#include "Shared/DarwinBus.h"

#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr QLatin1StringView scratchpadID{"current"};
constexpr QLatin1StringView macPlatform{"mac"};

} // namespace

QList<SyncedNote> SharedStore::notes()
{
    return m_accountData->records<SyncedNote>(RecordKind::note);
}

void SharedStore::saveNote(const SyncedNote &note)
{
    m_accountData->saveRecord(note.toJson(), RecordKind::note, note.id,
                              QDateTime::currentDateTimeUtc(), std::nullopt);
}

void SharedStore::deleteNote(const QString &id)
{
    m_accountData->deleteRecord(RecordKind::note, id, std::nullopt);
}

QList<DictationResult> SharedStore::history()
{
    return m_accountData->records<DictationResult>(RecordKind::history);
}

void SharedStore::appendHistory(const DictationResult &result)
{
    DictationResult stored = result;
    if (!stored.originPlatform)
        stored.originPlatform = QString(macPlatform);
    m_accountData->saveRecord(stored.toJson(), RecordKind::history, stored.id, stored.createdAt,
                              std::nullopt);
}

void SharedStore::setHistory(const QList<DictationResult> &results)
{
    if (results.isEmpty()) {
        m_accountData->clearHistory();
        return;
    }
    QSet<QString> kept;
    for (const DictationResult &result : results)
        kept.insert(result.id);
    for (const DictationResult &stored : history()) {
        if (!kept.contains(stored.id))
            m_accountData->deleteRecord(RecordKind::history, stored.id, std::nullopt);
    }
    // Results past the limit would only be trimmed again by the account database.
    const qsizetype saved = std::min(results.size(), AccountDataStore::historyLimit);
    for (qsizetype index = 0; index < saved; ++index)
        appendHistory(results[index]);
}

QString SharedStore::scratchpad()
{
    for (const QJsonValue &value : m_accountData->records<QJsonValue>(RecordKind::scratchpad)) {
        if (value.isString())
            return value.toString();
    }
    return QString();
}

void SharedStore::setScratchpad(const QString &text)
{
    if (text.size() > maxScratchpadLength)
        return;
    m_accountData->saveRecord(QJsonValue(text), RecordKind::scratchpad, scratchpadID,
                              QDateTime::currentDateTimeUtc(), std::nullopt);
    DarwinBus::post(DarwinNote::state);
}

bool SharedStore::keyHaptics() const
{
    const SettingsKey &haptics = SettingsKeys::keyHaptics;
    return storedBoolean(haptics).value_or(haptics.fallbackBoolean());
}

void SharedStore::setKeyHaptics(bool enabled)
{
    m_defaults->setValue(key(SettingsKeys::keyHaptics), enabled);
}

qint64 SharedStore::idleTimeoutMinutes() const
{
    const SettingsKey &timeout = SettingsKeys::idleTimeoutMinutes;
    const std::optional<Defaults::Value> stored = m_defaults->value(key(timeout));
    qint64 minutes = 0;
    if (stored) {
        if (const qint64 *integer = std::get_if<qint64>(&*stored))
            minutes = *integer;
        else if (const bool *boolean = std::get_if<bool>(&*stored))
            minutes = *boolean ? 1 : 0;
    }
    return minutes < 1 ? timeout.fallbackInteger() : minutes;
}

void SharedStore::setIdleTimeoutMinutes(qint64 minutes)
{
    m_defaults->setValue(key(SettingsKeys::idleTimeoutMinutes), minutes);
}

} // namespace talmora
