// The synced lists of SharedStore (notes, history, dictionary, snippets, scratchpad), the
// keyboard's device settings and the relayed relayed. Every list lives in the account
// database of the current owner; the settings live in plain keys of the suite.
#include "Shared/SharedStore.h"

#include "Codec/JsonCodec.h"
#include "Vocabulary/DarwinBus.h"
#include "WritingChoices/WritingPersonalization.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QPromise>

#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Stores the user's synced lists as records of the account database, and the keyboard's device
// settings and relayed signals as values in the suite. Notes and history are saved record by
// record, while the dictionary and snippets are filtered by their rules and replaced as whole
// lists. A kept result is turned into one batch of saves and committed in a single transaction,
// either on the caller's thread or on the store's one-thread pool. Relayed signals form one JSON
// array that is read, changed and written back whole.
constexpr QLatin1StringView scratchpadID{"current"};
constexpr QLatin1StringView macPlatform{"mac"};

// The items of an ordered list, each under its id's text.
template <typename Item> QList<AccountDataStore::ListItem> listItems(const QList<Item> &items)
{
    QList<AccountDataStore::ListItem> list;
    list.reserve(items.size());
    for (const Item &item : items)
        list.append({json::uuidText(item.id), item.toJson()});
    return list;
}

} // namespace

QList<SyncedNote> SharedStore::notes()
{
    return m_accountData->records<SyncedNote>(RecordKind::note);
}

void SharedStore::saveNote(const SyncedNote &note)
{
    // The record is dated with the time of saving, not with a date taken from the note.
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
    // Works on a copy so that the missing platform can be filled in; a platform the result already
    // names is kept.
    DictationResult stored = result;
    if (!stored.originPlatform)
        stored.originPlatform = QString(macPlatform);
    // Dated by the result's own creation time, so saving an old result again does not make it look
    // new.
    m_accountData->saveRecord(stored.toJson(), RecordKind::history, stored.id, stored.createdAt,
                              std::nullopt);
}

void SharedStore::setHistory(const QList<DictationResult> &results)
{
    if (results.isEmpty()) {
        m_accountData->clearHistory();
        return;
    }
    // Holds the ids of the whole list, including results past the limit, so the loop below does
    // not delete a stored result that the caller still listed.
    QSet<QString> kept;
    for (const DictationResult &result : results)
        kept.insert(result.id);
    for (const DictationResult &stored : history()) {
        if (!kept.contains(stored.id))
            m_accountData->deleteRecord(RecordKind::history, stored.id, std::nullopt);
    }
    // Results past the limit would only be trimmed again by the account database.
    const qsizetype saved = std::min(results.size(), AccountDataStore::historyLimit);
    // Saves from the front, so the list must come newest first. Of 250 results, indexes 0 to 199
    // are saved and the last 50 are not.
    for (qsizetype index = 0; index < saved; ++index)
        appendHistory(results[index]);
}

QList<DictionaryEntry> SharedStore::dictionaryEntries()
{
    // The rules are applied on reading as well as on writing, so a stored entry that fails them is
    // left out here but stays in the database.
    return WritingPersonalization::sanitizedEntries(
        m_accountData->records<DictionaryEntry>(RecordKind::dictionary));
}

void SharedStore::setDictionaryEntries(const QList<DictionaryEntry> &entries)
{
    // Replaces the whole list, so an entry missing from the argument disappears. If every entry
    // fails the rules, the stored list becomes empty.
    m_accountData->replaceAll(listItems(WritingPersonalization::sanitizedEntries(entries)),
                              RecordKind::dictionary);
    DarwinBus::post(DarwinNote::state);
}

QList<TextSnippet> SharedStore::snippets()
{
    return WritingPersonalization::sanitizedSnippets(
        m_accountData->records<TextSnippet>(RecordKind::snippet));
}

void SharedStore::setSnippets(const QList<TextSnippet> &snippets)
{
    m_accountData->replaceAll(listItems(WritingPersonalization::sanitizedSnippets(snippets)),
                              RecordKind::snippet);
    DarwinBus::post(DarwinNote::state);
}

QString SharedStore::scratchpad()
{
    // A record that is not JSON text is skipped, and the next one is tried.
    for (const QJsonValue &value : m_accountData->records<QJsonValue>(RecordKind::scratchpad)) {
        if (value.isString())
            return value.toString();
    }
    return QString();
}

void SharedStore::setScratchpad(const QString &text)
{
    // The size counts UTF-16 units, so an emoji outside the basic plane counts as two. A text of
    // exactly 100,000 units is saved; one of 100,001 changes nothing and posts no note.
    if (text.size() > maxScratchpadLength)
        return;
    m_accountData->saveRecord(QJsonValue(text), RecordKind::scratchpad, scratchpadID,
                              QDateTime::currentDateTimeUtc(), std::nullopt);
    DarwinBus::post(DarwinNote::state);
}

// Builds the batch for both keepTogether variants, so they save the same records. History items
// get the same platform and date as in appendHistory.
QList<AccountDataStore::RecordSave> SharedStore::keptSaves(const std::optional<QString> &scratchpad,
                                                           const QList<DictationResult> &history)
{
    QList<AccountDataStore::RecordSave> saves;
    // An overlong scratchpad is left out of the batch, while the history items are still saved.
    if (scratchpad && scratchpad->size() <= maxScratchpadLength)
        saves.append({QJsonValue(*scratchpad), QString(RecordKind::scratchpad),
                      QString(scratchpadID), QDateTime::currentDateTimeUtc()});
    for (const DictationResult &result : history) {
        DictationResult stored = result;
        if (!stored.originPlatform)
            stored.originPlatform = QString(macPlatform);
        saves.append({stored.toJson(), QString(RecordKind::history), stored.id, stored.createdAt});
    }
    return saves;
}

bool SharedStore::keepTogether(
    const std::optional<QString> &scratchpad, const QList<DictationResult> &history,
    const QList<std::pair<QString, std::optional<QByteArray>>> &localValues)
{
    const bool written =
        m_accountData->saveTogether(keptSaves(scratchpad, history), localValues, std::nullopt);
    // Repeats the length test of keptSaves, so the note goes out just when the scratchpad was part
    // of the batch. It does not depend on the outcome of the write.
    if (scratchpad && scratchpad->size() <= maxScratchpadLength)
        DarwinBus::post(DarwinNote::state);
    return written;
}

std::unique_ptr<QThreadPool> SharedStore::singleThread()
{
    auto pool = std::make_unique<QThreadPool>();
    // With a single thread, queued writes run one at a time in the order they were started.
    pool->setMaxThreadCount(1);
    return pool;
}

// The parameters are taken by value because the coroutine suspends; references could outlive the
// caller's arguments.
QCoro::Task<bool> SharedStore::keepTogetherOnStoreThread(
    std::optional<QString> scratchpad, QList<DictationResult> history,
    QList<std::pair<QString, std::optional<QByteArray>>> localValues)
{
    // Built before the hand-over, so the scratchpad carries the time of the request even when
    // earlier writes delay the commit.
    const QList<AccountDataStore::RecordSave> saves = keptSaves(scratchpad, history);
    // A QPromise can only be moved, so it is shared to let the queued task and this coroutine both
    // hold it.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> commit = promise->future();
    promise->start();
    // The pool ends before the database, so the write never outlives the store it writes.
    m_writer->start([promise, saves, localValues, data = m_accountData.get()] {
        promise->addResult(data->writeTogether(saves, localValues, std::nullopt));
        promise->finish();
    });
    // Suspends here without blocking the caller's thread. The code below uses only locals and
    // static members, so it does not rely on the store still existing.
    const bool written = co_await commit;
    // A call that carries only device-local values changes no synced record and posts no content
    // note.
    if (!saves.isEmpty())
        DarwinBus::post(DarwinNote::contentChanged);
    if (scratchpad && scratchpad->size() <= maxScratchpadLength)
        DarwinBus::post(DarwinNote::state);
    co_return written;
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
    // Stays 0 for an absent value or one of another type, which the last line turns into the
    // fallback. A stored Boolean true reads as 1 minute, while false reads as 0 and so gives the
    // fallback of 15.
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
    // Stored without a range check; the getter replaces anything below 1 when it reads.
    m_defaults->setValue(key(SettingsKeys::idleTimeoutMinutes), minutes);
}

QList<RelayedSignal> SharedStore::relayedSignals() const
{
    const std::optional<QByteArray> data = m_defaults->data(key(SettingsKeys::relayedSignals));
    if (!data)
        return {};
    // Uses the plain decoder because the typed one accepts only a JSON object at the top level,
    // and this value is an array.
    const std::optional<QJsonValue> value = jsonDecoder().decode(*data);
    if (!value || !value->isArray())
        return {};
    QList<RelayedSignal> relayed;
    for (const QJsonValue &entry : value->toArray()) {
        // One undecodable signal makes the whole list unreadable.
        std::optional<RelayedSignal> signal =
            entry.isObject() ? RelayedSignal::fromJson(entry.toObject()) : std::nullopt;
        if (!signal)
            return {};
        relayed.append(std::move(*signal));
    }
    return relayed;
}

void SharedStore::appendRelayedSignal(const RelayedSignal &signal)
{
    // A stored list that cannot be read comes back empty, so the new signal then starts a fresh
    // list.
    QList<RelayedSignal> relayed = relayedSignals();
    relayed.append(signal);
    // New signals are appended at the end, so the oldest are dropped from the front. With 100
    // waiting, one more makes 101 and the first is removed.
    if (relayed.size() > maxRelayedSignals)
        relayed.remove(0, relayed.size() - maxRelayedSignals);
    QJsonArray array;
    for (const RelayedSignal &entry : std::as_const(relayed))
        array.append(entry.toJson());
    m_defaults->setValue(key(SettingsKeys::relayedSignals),
                         jsonEncoder().encode(QJsonValue(array)));
}

QList<RelayedSignal> SharedStore::takeRelayedSignals()
{
    QList<RelayedSignal> relayed = relayedSignals();
    // The key is removed even when the list could not be decoded, so unreadable data does not stay
    // behind.
    m_defaults->remove(key(SettingsKeys::relayedSignals));
    return relayed;
}

} // namespace talmora
