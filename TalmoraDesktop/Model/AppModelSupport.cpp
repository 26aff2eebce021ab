/*
 * Keeps password-reset mails from repeating, writes results to the history and settles stored
 * style and format ids on usable ones. RecoveryGate runs as a cycle: begin hands out an address
 * and holds it in flight, and finish must be given that same address to release the gate. An edit
 * between the two changes what finish records, not whether the request ends. For the history,
 * archiveDictationResult filters the text and builds the record, and saveHistoryRecord does the
 * write and proves it.
 */
#include "Model/AppModelSupport.h"

#include "Codec/JsonCodec.h"
#include "Model/AppModelTexts.h"
#include "Shared/SharedStore.h"
#include "Store/SyncRecords.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

std::optional<QString> RecoveryGate::begin(const QString &email)
{
    const QString trimmed = email.trimmed();
    // Set even when the call is refused. If A is in flight and B is asked for, B becomes current,
    // and the later success for A ends the request without marking B as mailed.
    currentEmail = trimmed;
    if (trimmed.isEmpty() || inFlightEmail || sentEmail == trimmed)
        return std::nullopt;
    inFlightEmail = trimmed;
    return trimmed;
}

void RecoveryGate::addressChanged(const QString &email)
{
    const QString trimmed = email.trimmed();
    // Spaces typed around the same address are no new address, so the record of a sent mail stays.
    if (trimmed == currentEmail)
        return;
    currentEmail = trimmed;
    sentEmail.reset();
}

bool RecoveryGate::finish(const QString &email, bool succeeded)
{
    // Compared without trimming, so callers pass back the string that begin returned. A late or
    // repeated reply changes nothing.
    if (inFlightEmail != email)
        return false;
    inFlightEmail.reset();
    if (succeeded && currentEmail == email)
        sentEmail = email;
    return true;
}

bool RecoveryGate::sentToCurrent() const
{
    return sentEmail && *sentEmail == currentEmail;
}

std::expected<void, HistoryWriteError> saveHistoryRecord(SharedStore &store,
                                                         const DictationResult &record)
{
    AccountDataStore &data = store.accountData();
    // Read before the append, so that only errors raised from here on count against this record.
    const quint64 failures = data.failureCount();
    store.appendHistory(record);
    if (const std::optional<QString> error = data.errorTextSince(failures))
        return std::unexpected(HistoryWriteError{*error});
    // A store that no account owns drops the write without an error of its own.
    if (!data.recordIDs(RecordKind::history).contains(record.id))
        return std::unexpected(HistoryWriteError{QString(AccountDataStore::saveFailedText)});
    return {};
}

std::expected<void, HistoryWriteError>
archiveDictationResult(const QString &text, const QString &modeID, SharedStore &store)
{
    if (text.isEmpty())
        return {};
    if (text.size() > maxDraftLength)
        return std::unexpected(HistoryWriteError{QString(tooLongForHistoryText)});
    const QList<DictationResult> history = store.history();
    // The comparison is exact: a difference in case or a trailing space makes a new entry.
    if (std::ranges::any_of(history,
                            [&](const DictationResult &entry) { return entry.text == text; }))
        return {};
    DictationResult record(json::uuidText(QUuid::createUuid()), modeID, QString(), text,
                           QDateTime::currentDateTimeUtc(), DictationResult::Source::app);
    record.originPlatform = u"mac"_s;
    return saveHistoryRecord(store, record);
}

QString validStyleID(const QString &id, const QList<WritingMode> &tones)
{
    const QString canonical = WritingMode::canonicalID(id);
    const auto holds = [&](QStringView wanted) {
        return std::ranges::any_of(tones,
                                   [&](const WritingMode &tone) { return tone.id == wanted; });
    };
    if (holds(canonical))
        return canonical;
    // The default wins over list order when the list holds it. For tones x and y without the
    // default, an unknown id gives x.
    if (tones.isEmpty() || holds(WritingMode::defaultID))
        return WritingMode::defaultID.toString();
    return tones.first().id;
}

QString validFormatID(const QString &id, const QList<OutputShape> &formats)
{
    const auto holds = [&](QStringView wanted) {
        return std::ranges::any_of(formats,
                                   [&](const OutputShape &format) { return format.id == wanted; });
    };
    // Unlike tone ids, format ids are compared as stored, with no mapping of older ones.
    if (holds(id))
        return id;
    if (formats.isEmpty() || holds(OutputShape::defaultID))
        return OutputShape::defaultID.toString();
    return formats.first().id;
}

OutputShape makeWritingChoice(const OutputShape &format, const QString &name,
                              const QString &customInstructions)
{
    OutputShape edited = format;
    const QString trimmed = name.trimmed();
    edited.name = trimmed;
    // The chip name follows only a real renaming. "Message" changed to " message " keeps its chip,
    // while "Short Note" gets the chip "short note".
    if (trimmed.compare(format.name.trimmed(), Qt::CaseInsensitive) != 0)
        edited.chipName = trimmed.toLower();
    edited.customInstructions =
        customInstructions.isEmpty() ? std::nullopt : std::optional<QString>(customInstructions);
    return edited;
}

} // namespace talmora
