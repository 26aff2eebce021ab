// The draft, its history archiving, the recovery of unfinished words and the controller's
// callbacks.
#include "Model/MacModel.h"

#include "Codec/JsonCodec.h"
#include "Defaults.h"
#include "Desktop/ClipboardLease.h"
#include "Desktop/MacDestination.h"
#include "Desktop/MacFeedback.h"
#include "Meter/LevelMeter.h"
#include "Model/MacOperationResult.h"
#include "Pasteboard.h"
#include "Shared/SharedStore.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// A history item as the account database reads it back: the date in whole seconds, the
// platform of origin named.
DictationResult storedForm(const DictationResult &record)
{
    // A round trip through JSON gives the record the form it has when read back, so an item added
    // in memory equals the same item loaded later. If it cannot be read back, the record is used
    // as it is.
    return DictationResult::fromJson(record.toJson()).value_or(record);
}

// The history as the account database orders it (newest first, then the greater id) with the
// new items in their places, held to its limit.
QList<DictationResult> withNewItems(QList<DictationResult> history,
                                    const QList<DictationResult> &added)
{
    for (const DictationResult &record : added)
        history.append(storedForm(record));
    std::stable_sort(history.begin(), history.end(),
                     [](const DictationResult &first, const DictationResult &second) {
                         // Dates are compared after the round trip, so two items of the same
                         // second are ordered by their ids.
                         if (first.createdAt != second.createdAt)
                             return first.createdAt > second.createdAt;
                         return first.id > second.id;
                     });
    // The oldest items are at the end after the sort, so the cut drops those: two items over the
    // limit remove the last two.
    if (history.size() > AccountDataStore::historyLimit)
        history.remove(AccountDataStore::historyLimit,
                       history.size() - AccountDataStore::historyLimit);
    return history;
}

// The draft kept in the history as it is replaced.
DictationResult draftRecord(const QString &text, const QString &modeID)
{
    // The raw words stay empty, since a draft has only its text.
    DictationResult record(json::uuidText(QUuid::createUuid()), modeID, QString(), text,
                           QDateTime::currentDateTimeUtc(), DictationResult::Source::app);
    record.originPlatform = u"mac"_s;
    return record;
}

// Stand for "ready to review." and the draft messages in the transform panel's status.
bool isReviewMessage(const QString &message)
{
    // Matches the exact wording; a message that differs in one character goes to the transform
    // panel as it is.
    return message == "ready to review."_L1 || message == "saved in your draft."_L1 ||
           message == "review, then insert or copy."_L1;
}

} // namespace

void MacModel::setDraft(const QString &draft)
{
    // A copy taken before publishing, because draftDidChange() needs the old text to tell an edit
    // from the same text set again.
    const QString oldValue = m_draft;
    publish(m_draft, draft, &MacModel::draftChanged);
    draftDidChange(oldValue);
}

void MacModel::restoreUndoDraft()
{
    if (!m_undoDraft)
        return;
    // A copy is needed: setDraft() can clear m_undoDraft through draftDidChange() before the text
    // is used up.
    const QString original = *m_undoDraft;
    setDraft(original);
    // Clears it also when the draft already held the original text, where draftDidChange() sees no
    // change and leaves it.
    publish(m_undoDraft, std::nullopt, &MacModel::undoDraftChanged);
}

void MacModel::draftDidChange(const QString &oldValue)
{
    // The draft comes from the store while account data loads, so it is neither an edit by the
    // user nor in need of saving.
    if (m_loadingAccount)
        return;
    if (m_draft != oldValue && !m_applyingOperation) {
        // The user edited the draft: the running operation ends, its words going to the
        // history rather than over the edit.
        m_keepingUserDraft = true;
        // The flag is up during this call so that a result delivered by it reaches archiveResult()
        // in the state that leaves the draft and its undo text alone.
        cancelOperation(false);
        m_keepingUserDraft = false;
        setBusy(false);
        cancelOperation(true);
        publish(m_undoDraft, std::nullopt, &MacModel::undoDraftChanged);
    }
    // A draft over the limit is not saved here; keepLongDraftWithAccount() stores it under a local
    // value of its own.
    if (m_draft.size() > maxDraftLength)
        setMessage(QString(draftOverLimitText));
    else
        saveDraft();
}

void MacModel::saveDraft()
{
    m_store->setScratchpad(m_draft);
    // Read back rather than assumed, so m_storedDraft is what the store really holds. The long
    // copy is removed only when that equals the draft; after a save that did not take, it stays.
    m_storedDraft = m_store->scratchpad();
    // A draft back within the limit is the synced draft again: no long copy stays behind.
    if (m_storedDraft == m_draft)
        m_store->accountData().setLocalValue(std::nullopt, QString(longDraftValueName),
                                             std::nullopt);
}

// Stores only what the scratchpad does not take: a draft of exactly the limit is left to
// saveDraft(), one character more is kept here. The message about the limit is then withdrawn, but
// another message is left standing.
void MacModel::keepLongDraftWithAccount()
{
    if (m_draft.size() <= maxDraftLength)
        return;
    m_store->accountData().setLocalValue(m_draft.toUtf8(), QString(longDraftValueName),
                                         std::nullopt);
    if (m_message == draftOverLimitText)
        setMessage(std::nullopt);
}

std::optional<QString> MacModel::accountLongDraft()
{
    const std::optional<QByteArray> bytes =
        m_store->accountData().localValue(QString(longDraftValueName), std::nullopt);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    // Two tests for a usable copy. It must be longer than the limit, as a shorter draft belongs in
    // the scratchpad, and it must turn back into the same bytes, which fails when invalid UTF-8
    // was replaced while decoding.
    if (text.size() <= maxDraftLength || text.toUtf8() != *bytes)
        return std::nullopt;
    return text;
}

// Refuses to let go of a draft that is too long for the history, and says so. A draft of exactly
// the limit may be replaced.
bool MacModel::canReplaceDraft()
{
    if (m_draft.size() <= maxDraftLength)
        return true;
    setMessage(QString(draftTooLongToReplaceText));
    return false;
}

// Archives first and replaces second, so a failure leaves the old draft in place. It does not
// check the draft's length; callers ask canReplaceDraft() before.
bool MacModel::replaceDraftKeepingOld(const QString &text)
{
    const std::expected<void, HistoryWriteError> archived =
        archiveDictationResult(m_draft, m_styleID, *m_store);
    if (!archived) {
        // The old draft is nowhere else: it stays, and the replacement does not happen.
        setMessage(archived.error().message);
        return false;
    }
    reloadHistory();
    setDraft(text);
    return true;
}

bool MacModel::replaceDraftSavingHistory(const QString &text)
{
    // The check runs first, and a refusal ends here with its message before the history is
    // touched.
    return canReplaceDraft() && replaceDraftKeepingOld(text);
}

void MacModel::archiveAndClearDraft()
{
    // Clearing is a replacement by an empty text, so a failed archive keeps the draft here too.
    replaceDraftSavingHistory(QString());
}

void MacModel::importSelection()
{
    // Checked before the target is captured, so a refused import leaves the earlier target as it
    // was.
    if (!operationsAtRest() || !canReplaceDraft())
        return;
    captureTarget();
    const std::optional<QString> selected = m_target ? m_target->selectedText() : std::nullopt;
    if (!selected || selected->isEmpty()) {
        // A known problem with the target explains more than the general text about a missing
        // selection, so it comes first.
        setMessage(m_insertionProblem.value_or(QString(noSelectionText)));
        return;
    }
    if (replaceDraftKeepingOld(*selected))
        showPassingMessage(QString(selectionImportedText));
}

void MacModel::importClipboard()
{
    if (!operationsAtRest() || !canReplaceDraft())
        return;
    const std::optional<QString> text = clipboardText();
    if (!text || text->isEmpty()) {
        setMessage(QString(emptyClipboardText));
        return;
    }
    if (!replaceDraftKeepingOld(*text))
        return;
    // The new draft did not come from the captured application, so the link to it is dropped, and
    // only once the replacement has succeeded.
    m_target.reset();
    m_targetName.reset();
    showPassingMessage(QString(clipboardImportedText));
}

// Takes the first item that offers plain text and delivers it. An item that lists the type but
// gives no data is passed over. Data that is present but empty is returned, and importClipboard()
// reports it as an empty clipboard.
std::optional<QString> MacModel::clipboardText()
{
    Pasteboard &pasteboard = Pasteboard::general();
    const QList<QStringList> types = pasteboard.types();
    for (qsizetype item = 0; item < types.size(); ++item) {
        if (!types[item].contains(ClipboardLease::plainTextType))
            continue;
        if (const std::optional<QByteArray> data =
                pasteboard.data(item, QString(ClipboardLease::plainTextType)))
            return QString::fromUtf8(*data);
    }
    return std::nullopt;
}

void MacModel::recoverUnfinishedWords()
{
    if (!replaceDraftSavingHistory(m_recovery))
        return;
    // A draft over the limit has not been saved by draftDidChange(), so the recovery stays as the
    // stored copy of the words.
    if (m_draft.size() > maxDraftLength)
        return;
    setRecovery(QString());
}

bool MacModel::copyResult(const std::optional<QUuid> &id)
{
    QString text = m_draft;
    if (id) {
        const std::optional<MacOperationResult> &result =
            m_environment.operations ? m_environment.operations->operationResult()
                                     : std::optional<MacOperationResult>();
        // With an id, only the current result will do. If another operation has taken its place,
        // the copy fails without a message and the pasteboard is left as it was.
        if (!result || result->id != *id)
            return false;
        text = result->visibleText();
    }
    if (!Pasteboard::general().write({{{u"text/plain"_s, text.toUtf8()}}})) {
        setMessage(QString(copyFailedText));
        return false;
    }
    showPassingMessage(QString(copiedText));
    return true;
}

// Publishes and stores the words in one step, so the stored copy follows each partial text. An
// empty text removes the stored value instead of keeping an empty one.
void MacModel::setRecovery(const QString &text)
{
    publish(m_recovery, text, &MacModel::recoveryChanged);
    const std::optional<QByteArray> bytes =
        text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text.toUtf8());
    m_store->accountData().setLocalValue(bytes, QString(recoveryValueName), std::nullopt);
}

void MacModel::reloadHistory()
{
    publish(m_history, m_store->history(), &MacModel::historyChanged);
}

void MacModel::setEntries(const QList<DictionaryEntry> &entries)
{
    publish(m_entries, entries, &MacModel::entriesChanged);
}

void MacModel::setSnippets(const QList<TextSnippet> &snippets)
{
    publish(m_snippets, snippets, &MacModel::snippetsChanged);
}

void MacModel::reloadAccountData(bool replaceDraft)
{
    // While the flag is up, draftDidChange() returns at once: the loaded draft cancels no
    // operation and is not written back.
    m_loadingAccount = true;
    if (replaceDraft) {
        m_storedDraft = m_store->scratchpad();
        // The long copy wins over the scratchpad, which cannot hold a draft over the limit.
        setDraft(accountLongDraft().value_or(m_storedDraft));
        if (m_draft.size() > maxDraftLength)
            setMessage(QString(draftOverLimitText));
    } else if (m_draft == m_storedDraft) {
        m_storedDraft = m_store->scratchpad();
        setDraft(m_storedDraft);
    }
    publish(m_entries, m_store->dictionaryEntries(), &MacModel::entriesChanged);
    publish(m_snippets, m_store->snippets(), &MacModel::snippetsChanged);
    reloadHistory();
    // Runs while the flag is still up, as part of the load, and reads the formats and modes from
    // the store.
    revalidateStoredChoices();
    m_loadingAccount = false;
}

void MacModel::revalidateStoredChoices()
{
    // The account's stored format and tone may name ones it no longer has.
    const QString storedFormat = m_store->outputShapeID();
    const QString format = validFormatID(storedFormat, m_store->shapes());
    // Writes back only when the id had to change, so a valid choice causes no write.
    if (format != storedFormat)
        m_store->setOutputShapeID(format);
    // The tone is kept per format, so the format must be settled before its preferences are read.
    FormatWritingPreferences preferences = m_store->formatPreferences(format);
    const QString tone = validStyleID(preferences.toneID, m_store->modes());
    if (tone != preferences.toneID) {
        preferences.toneID = tone;
        m_store->setFormatPreferences(preferences, format);
    }
    refreshWritingPreferences();
}

void MacModel::handlePartial(const QString &text)
{
    publish(m_liveText, text, &MacModel::liveTextChanged);
    // Each partial text replaces the recovery, so the words heard so far are stored before any
    // result exists.
    setRecovery(text);
}

void MacModel::handleProblem(const QString &text)
{
    reportProblem(text);
}

void MacModel::handleResult(const MacOperations::Result &result)
{
    archiveResult(result);
}

// Keeps a result, then shows it. It first decides what the draft, the history and the recovery
// should become, writes all of it together, and only then changes what is published, according to
// whether the write succeeded. Messages come last, so a problem with keeping the words is what the
// user sees.
void MacModel::archiveResult(const MacOperations::Result &result)
{
    // A change of the draft in this stretch comes from the operation, so draftDidChange() does not
    // take it for an edit that cancels the operation.
    m_applyingOperation = true;
    const bool forTransform = m_transformOperationID == result.id;
    const QString visible = result.visibleText();
    // A screenshot reply's words are the request built for the service, which the user never
    // said: only its reply enters the history.
    const bool reply = result.kind == "screenshotReply"_L1;
    const QString kept = reply ? result.text : visible;

    // Why the draft kept its old text: shown last, over the result's own message.
    std::optional<QString> draftProblem;
    std::optional<QString> newDraft;
    QList<DictationResult> records;
    bool archivesOldDraft = false;
    // The draft is replaced only by a result that is not for the transform panel, did not end
    // through the user's edit, has text and differs from the draft.
    if (!forTransform && !m_keepingUserDraft && !result.text.isEmpty() && result.text != m_draft) {
        if (m_draft.size() > maxDraftLength) {
            draftProblem = QString(tooLongForHistoryText);
        } else {
            newDraft = result.text;
            // An empty draft, or one whose exact text is in the history, is replaced without a new
            // record.
            archivesOldDraft = !m_draft.isEmpty() && !isInHistory(m_draft);
            if (archivesOldDraft)
                records.append(draftRecord(m_draft, m_styleID));
        }
    }
    // The same result can arrive again. With the same id and text it adds no second record; with
    // changed text under the same id it is kept as a new one.
    const bool repeated = m_lastArchivedOperation == result.id && m_lastArchivedText == kept;
    const bool archivesResult = !kept.isEmpty() && kept.size() <= maxDraftLength && !repeated;
    if (archivesResult)
        records.append(resultRecord(result, kept, reply));
    // The recovery goes once the words are kept elsewhere: in the history, or in the draft.
    const QString recovery = visible.size() > maxDraftLength ? result.raw : QString();

    // One transaction, committed before the result goes on: the words are durable before
    // they go into another application.
    const std::expected<void, HistoryWriteError> written = keepResult(newDraft, records, recovery);
    std::optional<QString> historyProblem;
    if (!written) {
        // The old draft is nowhere else: it stays, and the replacement does not happen.
        if (archivesOldDraft) {
            draftProblem = written.error().message;
            newDraft.reset();
        }
        if (archivesResult)
            historyProblem = written.error().message;
    }
    // After a failed write newDraft is still set only if the old draft needed no archiving. The
    // result is then shown in the draft, and the false flag keeps m_storedDraft at what the store
    // last held.
    if (newDraft)
        placeDraft(*newDraft, written.has_value());
    // An empty original leaves nothing to go back to, so it clears the undo text.
    if (!forTransform && !m_keepingUserDraft && !draftProblem)
        publish(m_undoDraft,
                result.original.isEmpty() ? std::nullopt : std::optional<QString>(result.original),
                &MacModel::undoDraftChanged);
    if (written) {
        // The list is brought up to date in memory, in the store's order and within its limit,
        // without reading it again.
        if (!records.isEmpty())
            publish(m_history, withNewItems(m_history, records), &MacModel::historyChanged);
        if (archivesResult) {
            // Remembered only after a successful write, so a result whose write failed is archived
            // when it arrives again.
            m_lastArchivedOperation = result.id;
            m_lastArchivedText = kept;
        }
        // Published directly, because keepResult() has already stored it. After a failed write the
        // old recovery stays.
        publish(m_recovery, recovery, &MacModel::recoveryChanged);
    }
    m_applyingOperation = false;

    if (result.inserted)
        m_defaults->setValue(QString(insertedOnceKey), true);

    if (forTransform) {
        // A review message speaks of the draft, which a transform leaves alone. With a prepared
        // target the status becomes "preview ready. the selection is unchanged."
        const QString status = isReviewMessage(result.message)
                                   ? "preview ready. "_L1 +
                                         (m_preparedTarget ? "the selection"_L1 : "your draft"_L1) +
                                         " is unchanged."_L1
                                   : result.message;
        publish(m_transformStatus, status, &MacModel::transformChanged);
    } else {
        if (!result.inserted && result.message != "saved in your draft."_L1) {
            setMessage(result.message);
            // Remembered with the id, so that a later delivery of the same result can remove this
            // very message and no other.
            m_resultMessage = std::pair(result.id, result.message);
        } else {
            // The operation's own review line gives way to how it ended.
            if (m_resultMessage && m_resultMessage->first == result.id &&
                m_message == m_resultMessage->second)
                setMessage(std::nullopt);
            showPassingMessage(result.message);
        }
        if (result.inserted)
            setOutcome(Outcome::Kind::inserted, QString());
        else
            setOutcome(Outcome::Kind::transcribed, visible);
    }
    // Replaces the message set above. When both problems exist, the one about the result's own
    // words is shown.
    if (historyProblem)
        setMessage(*historyProblem);
    else if (draftProblem)
        setMessage(*draftProblem);
}

bool MacModel::isInHistory(const QString &text) const
{
    // Compares whole texts exactly; a difference in one space counts as another text.
    return std::ranges::any_of(m_history,
                               [&](const DictationResult &entry) { return entry.text == text; });
}

DictationResult MacModel::resultRecord(const MacOperations::Result &result, const QString &kept,
                                       bool reply)
{
    // For a screenshot reply the raw words are left out, since they are the built request, and the
    // source says where it came from.
    DictationResult record(json::uuidText(QUuid::createUuid()), result.modeID,
                           reply ? QString() : result.raw, kept, result.createdAt,
                           reply ? DictationResult::Source::screenshot
                                 : DictationResult::Source::app);
    record.originPlatform = u"mac"_s;
    record.operationKind = result.kind;
    record.sttEngine = result.engine;
    record.shape = result.shape;
    record.polish = result.polish;
    record.casing = result.casing;
    record.punctuation = result.punctuation;
    return record;
}

// Collects only what changes and hands it to the store as one write. The caller changes its
// published values after this returns, so a failure leaves them matching the store.
std::expected<void, HistoryWriteError> MacModel::keepResult(const std::optional<QString> &draft,
                                                            const QList<DictationResult> &records,
                                                            const QString &recovery)
{
    std::optional<QString> scratchpad;
    QList<std::pair<QString, std::optional<QByteArray>>> localValues;
    // A draft over the limit is not given to the scratchpad, and the stored long copy is then left
    // alone.
    if (draft && draft->size() <= maxDraftLength) {
        scratchpad = draft;
        // A draft back within the limit is the synced draft again: no long copy stays behind.
        localValues.append({QString(longDraftValueName), std::nullopt});
    }
    if (recovery != m_recovery)
        localValues.append(
            {QString(recoveryValueName),
             recovery.isEmpty() ? std::nullopt : std::optional<QByteArray>(recovery.toUtf8())});
    // Nothing to write counts as success, so the caller goes on as after a write.
    if (!scratchpad && records.isEmpty() && localValues.isEmpty())
        return {};
    AccountDataStore &data = m_store->accountData();
    // Taken before the write, so that the error text looked up below belongs to this write and not
    // to an earlier failure.
    const quint64 failures = data.failureCount();
    if (m_store->keepTogether(scratchpad, records, localValues))
        return {};
    return std::unexpected(HistoryWriteError{
        data.errorTextSince(failures).value_or(QString(AccountDataStore::saveFailedText))});
}

// Publishes without draftDidChange(), because keepResult() has already dealt with storing the text
// and a second save is not wanted.
void MacModel::placeDraft(const QString &text, bool stored)
{
    publish(m_draft, text, &MacModel::draftChanged);
    if (m_draft.size() > maxDraftLength)
        setMessage(QString(draftOverLimitText));
    else if (stored)
        m_storedDraft = m_draft;
}

void MacModel::handleLevel(float level)
{
    // The meter rises at once and falls by at most 18 percent a step: from 1.0, a level of 0.1
    // shows 0.82, then about 0.67.
    const float fallen = m_meter->level() * 0.82f;
    m_meter->setLevel(level <= fallen ? fallen : level);
}

void MacModel::handleFeedback(MacFeedbackCue cue)
{
    if (m_sounds)
        m_feedback->play(cue);
}

// Turns the controller's phase into the capture state, the busy flag and the meter. Processing and
// inserting leave m_operationListens as it was, so until rest it still tells whether the operation
// began by listening.
void MacModel::operationStateChanged(MacOperations::Phase phase)
{
    // Only an operation that listens passes through preparing; one that works on text starts
    // at processing.
    if (phase == MacOperations::Phase::atRest)
        m_operationListens = false;
    else if (phase == MacOperations::Phase::preparing || phase == MacOperations::Phase::listening)
        m_operationListens = true;
    switch (phase) {
    case MacOperations::Phase::atRest:
        setCaptureState(CaptureState::idle);
        // Set to zero directly, since handleLevel() lets the meter fall only step by step.
        m_meter->setLevel(0);
        break;
    case MacOperations::Phase::preparing:
        setCaptureState(CaptureState::preparing);
        break;
    case MacOperations::Phase::listening:
        setCaptureState(CaptureState::recording);
        // The time starts with listening and not with preparing, so the wait before it is not
        // counted.
        publish(m_recordingSince, QDateTime::currentDateTimeUtc(),
                &MacModel::recordingSinceChanged);
        break;
    case MacOperations::Phase::processing:
    case MacOperations::Phase::inserting:
        setCaptureState(CaptureState::finishing);
        break;
    }
    // Preparing and listening do not count as busy, and coming to rest clears the flag.
    setBusy(phase == MacOperations::Phase::processing || phase == MacOperations::Phase::inserting);
    Q_EMIT changed();
}

std::optional<MacOperations::Result> MacModel::currentTransformResult() const
{
    if (!m_environment.operations)
        return std::nullopt;
    std::optional<MacOperations::Result> result = m_environment.operations->currentResult();
    // The controller's current result may belong to a dictation; it is returned only when its id
    // is that of the transform last started here.
    if (!result || !m_transformOperationID || result->id != *m_transformOperationID)
        return std::nullopt;
    return result;
}

} // namespace talmora
