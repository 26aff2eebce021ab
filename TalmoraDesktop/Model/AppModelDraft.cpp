// The draft, its history archiving, the recovery of unfinished words and the controller's
// callbacks.
#include "Model/AppModel.h"

#include "Codec/JsonCodec.h"
#include "Defaults.h"
#include "Desktop/ClipboardLease.h"
#include "Desktop/Feedback.h"
#include "Desktop/InsertionDestination.h"
#include "Meter/LevelMeter.h"
#include "Model/AppModelKeys.h"
#include "Model/AppModelTexts.h"
#include "Model/OperationResult.h"
#include "Pasteboard.h"
#include "Shared/SharedStore.h"

#include <QCoro/QCoroFuture>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// A history item as the account database reads it back: the date in whole seconds, the
// platform of origin named.
DictationResult storedForm(const DictationResult &record)
{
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
                         if (first.createdAt != second.createdAt)
                             return first.createdAt > second.createdAt;
                         return first.id > second.id;
                     });
    if (history.size() > AccountDataStore::historyLimit)
        history.remove(AccountDataStore::historyLimit,
                       history.size() - AccountDataStore::historyLimit);
    return history;
}

// The draft kept in the history as it is replaced.
DictationResult draftRecord(const QString &text, const QString &modeID)
{
    DictationResult record(json::uuidText(QUuid::createUuid()), modeID, QString(), text,
                           QDateTime::currentDateTimeUtc(), DictationResult::Source::app);
    record.originPlatform = u"mac"_s;
    return record;
}

// Stand for "ready to review." and the draft messages in the transform panel's status.
bool isReviewMessage(const QString &message)
{
    return message == "ready to review."_L1 || message == "saved in your draft."_L1 ||
           message == "review, then insert or copy."_L1;
}

} // namespace

void AppModel::setDraft(const QString &draft)
{
    const QString oldValue = m_draft;
    publish(m_draft, draft, &AppModel::draftChanged);
    draftDidChange(oldValue);
}

void AppModel::restoreUndoDraft()
{
    if (!m_undoDraft)
        return;
    const QString original = *m_undoDraft;
    setDraft(original);
    publish(m_undoDraft, std::nullopt, &AppModel::undoDraftChanged);
}

void AppModel::draftDidChange(const QString &oldValue)
{
    if (m_loadingAccount)
        return;
    if (m_draft != oldValue && !m_applyingOperation) {
        // The user edited the draft: the running operation ends, its words going to the
        // history rather than over the edit.
        m_keepingUserDraft = true;
        cancelOperation(false);
        m_keepingUserDraft = false;
        setBusy(false);
        cancelOperation(true);
        publish(m_undoDraft, std::nullopt, &AppModel::undoDraftChanged);
    }
    if (m_draft.size() > maxDraftLength)
        setMessage(QString(draftOverLimitText));
    else
        saveDraft();
}

void AppModel::saveDraft()
{
    m_store->setScratchpad(m_draft);
    m_storedDraft = m_store->scratchpad();
    // A draft back within the limit is the synced draft again: no long copy stays behind.
    if (m_storedDraft == m_draft)
        m_store->accountData().setLocalValue(std::nullopt, QString(longDraftValueName),
                                             std::nullopt);
}

void AppModel::keepLongDraftWithAccount()
{
    if (m_draft.size() <= maxDraftLength)
        return;
    m_store->accountData().setLocalValue(m_draft.toUtf8(), QString(longDraftValueName),
                                         std::nullopt);
    if (m_message == draftOverLimitText)
        setMessage(std::nullopt);
}

std::optional<QString> AppModel::accountLongDraft()
{
    const std::optional<QByteArray> bytes =
        m_store->accountData().localValue(QString(longDraftValueName), std::nullopt);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    if (text.size() <= maxDraftLength || text.toUtf8() != *bytes)
        return std::nullopt;
    return text;
}

bool AppModel::canReplaceDraft()
{
    if (m_draft.size() <= maxDraftLength)
        return true;
    setMessage(QString(draftTooLongToReplaceText));
    return false;
}

bool AppModel::replaceDraftKeepingOld(const QString &text)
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

bool AppModel::replaceDraftSavingHistory(const QString &text)
{
    return canReplaceDraft() && replaceDraftKeepingOld(text);
}

void AppModel::archiveAndClearDraft()
{
    replaceDraftSavingHistory(QString());
}

void AppModel::importSelection()
{
    if (!operationsAtRest() || !canReplaceDraft())
        return;
    captureTarget();
    const std::optional<QString> selected = m_target ? m_target->selectedText() : std::nullopt;
    if (!selected || selected->isEmpty()) {
        setMessage(m_insertionProblem.value_or(QString(noSelectionText)));
        return;
    }
    if (replaceDraftKeepingOld(*selected))
        showPassingMessage(QString(selectionImportedText));
}

void AppModel::importClipboard()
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
    m_target.reset();
    m_targetName.reset();
    showPassingMessage(QString(clipboardImportedText));
}

std::optional<QString> AppModel::clipboardText()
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

void AppModel::recoverUnfinishedWords()
{
    if (!replaceDraftSavingHistory(m_recovery))
        return;
    if (m_draft.size() > maxDraftLength)
        return;
    setRecovery(QString());
}

bool AppModel::copyResult(const std::optional<QUuid> &id)
{
    QString text = m_draft;
    if (id) {
        const std::optional<OperationResult> &result =
            m_environment.operations ? m_environment.operations->operationResult()
                                     : std::optional<OperationResult>();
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

void AppModel::setRecovery(const QString &text)
{
    publish(m_recovery, text, &AppModel::recoveryChanged);
    m_recoveryUnsaved = false;
    const std::optional<QByteArray> bytes =
        text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text.toUtf8());
    m_store->accountData().setLocalValue(bytes, QString(recoveryValueName), std::nullopt);
}

void AppModel::reloadHistory()
{
    publish(m_history, m_store->history(), &AppModel::historyChanged);
}

void AppModel::setEntries(const QList<DictionaryEntry> &entries)
{
    publish(m_entries, entries, &AppModel::entriesChanged);
}

void AppModel::setSnippets(const QList<TextSnippet> &snippets)
{
    publish(m_snippets, snippets, &AppModel::snippetsChanged);
}

void AppModel::reloadAccountData(bool replaceDraft)
{
    m_loadingAccount = true;
    if (replaceDraft) {
        m_storedDraft = m_store->scratchpad();
        setDraft(accountLongDraft().value_or(m_storedDraft));
        if (m_draft.size() > maxDraftLength)
            setMessage(QString(draftOverLimitText));
    } else if (m_draft == m_storedDraft) {
        m_storedDraft = m_store->scratchpad();
        setDraft(m_storedDraft);
    }
    publish(m_entries, m_store->dictionaryEntries(), &AppModel::entriesChanged);
    publish(m_snippets, m_store->snippets(), &AppModel::snippetsChanged);
    reloadHistory();
    revalidateStoredChoices();
    m_loadingAccount = false;
}

void AppModel::revalidateStoredChoices()
{
    // The account's stored format and tone may name ones it no longer has.
    const QString storedFormat = m_store->outputShapeID();
    const QString format = validFormatID(storedFormat, m_store->shapes());
    if (format != storedFormat)
        m_store->setOutputShapeID(format);
    FormatWritingPreferences preferences = m_store->formatPreferences(format);
    const QString tone = validStyleID(preferences.toneID, m_store->modes());
    if (tone != preferences.toneID) {
        preferences.toneID = tone;
        m_store->setFormatPreferences(preferences, format);
    }
    refreshWritingPreferences();
}

void AppModel::handlePartial(const QString &text)
{
    publish(m_liveText, text, &AppModel::liveTextChanged);
    setRecovery(text);
}

void AppModel::handleFinalWords(const QString &text)
{
    publish(m_liveText, text, &AppModel::liveTextChanged);
    publish(m_recovery, text, &AppModel::recoveryChanged);
    // A record of its own would be a commit ahead of the result's, which the text waits for: the
    // result that follows at once takes it along. Only words nothing has kept by the next turn
    // of the event loop (a rewrite still running) are written alone.
    m_recoveryUnsaved = true;
    QMetaObject::invokeMethod(this, &AppModel::writeUnsavedRecovery, Qt::QueuedConnection);
}

void AppModel::writeUnsavedRecovery()
{
    if (m_recoveryUnsaved)
        setRecovery(m_recovery);
}

void AppModel::handleProblem(const QString &text)
{
    reportProblem(text);
}

void AppModel::handleResult(const Operations::Result &result)
{
    // A result that comes while another is being kept waits for it: it is planned against the
    // draft and the history as that keeping leaves them.
    if (m_keepingResult) {
        m_waitingResults.append({result, m_keepingUserDraft, nullptr});
        return;
    }
    archiveResult(result);
}

QCoro::Task<> AppModel::keepResultDurably(QPointer<AppModel> model, Operations::Result result,
                                          std::function<void()> durable)
{
    if (!model)
        co_return;
    if (model->m_keepingResult) {
        // Kept after the one being written, and only then may its text go in.
        const auto kept = std::make_shared<QPromise<void>>();
        kept->start();
        const QFuture<void> done = kept->future();
        model->m_waitingResults.append({result, model->m_keepingUserDraft, kept});
        co_await done;
        co_return;
    }
    model->m_keepingResult = true;
    const Archive archive = model->planArchive(result);
    const std::expected<void, HistoryWriteError> written = co_await model->keepResultOnStoreThread(
        archive.newDraft, archive.records, archive.recovery);
    if (!model)
        co_return;
    // The words are durable, so the text may go in now; the model and its views take the result
    // on the next turn of the event loop, behind the insertion it no longer holds up. Results
    // reported meanwhile wait for it, as while it was being written.
    durable();
    // Only the call holds the promise: a model gone before it ran ends the wait as well.
    auto applied = std::make_shared<QPromise<void>>();
    applied->start();
    const QFuture<void> done = applied->future();
    QMetaObject::invokeMethod(
        model.data(),
        [model, result, archive, written, applied = std::move(applied)] {
            model->applyKept(result, archive, written);
            applied->finish();
        },
        Qt::QueuedConnection);
    co_await done;
}

void AppModel::applyKept(const Operations::Result &result, const Archive &archive,
                         const std::expected<void, HistoryWriteError> &written)
{
    applyArchive(result, archive, written);
    m_keepingResult = false;
    for (const WaitingResult &waiting : std::exchange(m_waitingResults, {})) {
        const bool keeping = std::exchange(m_keepingUserDraft, waiting.keepingUserDraft);
        archiveResult(waiting.result);
        m_keepingUserDraft = keeping;
        if (waiting.kept)
            waiting.kept->finish();
    }
}

void AppModel::archiveResult(const Operations::Result &result)
{
    const Archive archive = planArchive(result);
    applyArchive(result, archive, keepResult(archive.newDraft, archive.records, archive.recovery));
}

AppModel::Archive AppModel::planArchive(const Operations::Result &result) const
{
    Archive archive;
    archive.draftBefore = m_draft;
    archive.forTransform = m_transformOperationID == result.id;
    archive.visible = result.visibleText();
    // A screenshot reply's words are the request built for the service, which the user never
    // said: only its reply enters the history.
    const bool reply = result.kind == "screenshotReply"_L1;
    const QString kept = reply ? result.text : archive.visible;
    archive.kept = kept;

    if (!archive.forTransform && !m_keepingUserDraft && !result.text.isEmpty() &&
        result.text != m_draft) {
        if (m_draft.size() > maxDraftLength) {
            archive.draftProblem = QString(tooLongForHistoryText);
        } else {
            archive.newDraft = result.text;
            archive.archivesOldDraft = !m_draft.isEmpty() && !isInHistory(m_draft);
            if (archive.archivesOldDraft)
                archive.records.append(draftRecord(m_draft, m_styleID));
        }
    }
    const bool repeated = m_lastArchivedOperation == result.id && m_lastArchivedText == kept;
    archive.archivesResult = !kept.isEmpty() && kept.size() <= maxDraftLength && !repeated;
    if (archive.archivesResult)
        archive.records.append(resultRecord(result, kept, reply));
    // The recovery goes once the words are kept elsewhere: in the history, or in the draft.
    archive.recovery = archive.visible.size() > maxDraftLength ? result.raw : QString();
    return archive;
}

void AppModel::applyArchive(const Operations::Result &result, Archive archive,
                            const std::expected<void, HistoryWriteError> &written)
{
    m_applyingOperation = true;
    std::optional<QString> historyProblem;
    if (!written) {
        // The recovery record that went with the commit did not land either: written alone.
        setRecovery(m_recovery);
        // The old draft is nowhere else: it stays, and the replacement does not happen.
        if (archive.archivesOldDraft) {
            archive.draftProblem = written.error().message;
            archive.newDraft.reset();
        }
        if (archive.archivesResult)
            historyProblem = written.error().message;
    }
    if (archive.newDraft && m_draft != archive.draftBefore) {
        // The user changed the draft while the result was being written: their text stays.
        archive.newDraft.reset();
        saveDraft();
    }
    if (archive.newDraft)
        placeDraft(*archive.newDraft, written.has_value());
    if (!archive.forTransform && !m_keepingUserDraft && !archive.draftProblem)
        publish(m_undoDraft,
                result.original.isEmpty() ? std::nullopt : std::optional<QString>(result.original),
                &AppModel::undoDraftChanged);
    if (written) {
        if (!archive.records.isEmpty())
            publish(m_history, withNewItems(m_history, archive.records), &AppModel::historyChanged);
        if (archive.archivesResult) {
            m_lastArchivedOperation = result.id;
            m_lastArchivedText = archive.kept;
        }
        publish(m_recovery, archive.recovery, &AppModel::recoveryChanged);
    }
    m_applyingOperation = false;

    if (result.inserted)
        m_defaults->setValue(QString(insertedOnceKey), true);

    if (archive.forTransform) {
        const QString status = isReviewMessage(result.message)
                                   ? "preview ready. "_L1 +
                                         (m_preparedTarget ? "the selection"_L1 : "your draft"_L1) +
                                         " is unchanged."_L1
                                   : result.message;
        publish(m_transformStatus, status, &AppModel::transformChanged);
    } else {
        if (!result.inserted && result.message != "saved in your draft."_L1) {
            setMessage(result.message);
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
            setOutcome(Outcome::Kind::transcribed, archive.visible);
    }
    if (historyProblem)
        setMessage(*historyProblem);
    else if (archive.draftProblem)
        setMessage(*archive.draftProblem);
}

bool AppModel::isInHistory(const QString &text) const
{
    return std::ranges::any_of(m_history,
                               [&](const DictationResult &entry) { return entry.text == text; });
}

DictationResult AppModel::resultRecord(const Operations::Result &result, const QString &kept,
                                       bool reply)
{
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

AppModel::Keeping AppModel::takeKeeping(const std::optional<QString> &draft,
                                        const QString &recovery)
{
    Keeping keeping;
    if (draft && draft->size() <= maxDraftLength) {
        keeping.scratchpad = draft;
        // A draft back within the limit is the synced draft again: no long copy stays behind.
        keeping.localValues.append({QString(longDraftValueName), std::nullopt});
    }
    const bool unsaved = std::exchange(m_recoveryUnsaved, false);
    if (recovery != m_recovery || unsaved)
        keeping.localValues.append(
            {QString(recoveryValueName),
             recovery.isEmpty() ? std::nullopt : std::optional<QByteArray>(recovery.toUtf8())});
    return keeping;
}

std::expected<void, HistoryWriteError> AppModel::keepResult(const std::optional<QString> &draft,
                                                            const QList<DictationResult> &records,
                                                            const QString &recovery)
{
    const Keeping kept = takeKeeping(draft, recovery);
    if (!kept.scratchpad && records.isEmpty() && kept.localValues.isEmpty())
        return {};
    AccountDataStore &data = m_store->accountData();
    const quint64 failures = data.failureCount();
    if (m_store->keepTogether(kept.scratchpad, records, kept.localValues))
        return {};
    return std::unexpected(HistoryWriteError{
        data.errorTextSince(failures).value_or(QString(AccountDataStore::saveFailedText))});
}

QCoro::Task<std::expected<void, HistoryWriteError>>
AppModel::keepResultOnStoreThread(std::optional<QString> draft, QList<DictationResult> records,
                                  QString recovery)
{
    const Keeping kept = takeKeeping(draft, recovery);
    if (!kept.scratchpad && records.isEmpty() && kept.localValues.isEmpty())
        co_return std::expected<void, HistoryWriteError>{};
    // The store outlives the write even when the model goes meanwhile.
    const std::shared_ptr<SharedStore> store = m_store;
    const quint64 failures = store->accountData().failureCount();
    if (co_await store->keepTogetherOnStoreThread(kept.scratchpad, records, kept.localValues))
        co_return std::expected<void, HistoryWriteError>{};
    co_return std::unexpected(
        HistoryWriteError{store->accountData().errorTextSince(failures).value_or(
            QString(AccountDataStore::saveFailedText))});
}

void AppModel::placeDraft(const QString &text, bool stored)
{
    publish(m_draft, text, &AppModel::draftChanged);
    if (m_draft.size() > maxDraftLength)
        setMessage(QString(draftOverLimitText));
    else if (stored)
        m_storedDraft = m_draft;
}

void AppModel::handleLevel(float level)
{
    const float fallen = m_meter->level() * 0.82f;
    m_meter->setLevel(level <= fallen ? fallen : level);
}

void AppModel::handleFeedback(FeedbackCue cue)
{
    if (m_sounds)
        m_feedback->play(cue);
}

void AppModel::operationStateChanged(Operations::Phase phase)
{
    // Only an operation that listens passes through preparing; one that works on text starts
    // at processing.
    if (phase == Operations::Phase::atRest)
        m_operationListens = false;
    else if (phase == Operations::Phase::preparing || phase == Operations::Phase::listening)
        m_operationListens = true;
    switch (phase) {
    case Operations::Phase::atRest:
        setCaptureState(CaptureState::idle);
        m_meter->setLevel(0);
        break;
    case Operations::Phase::preparing:
        setCaptureState(CaptureState::preparing);
        break;
    case Operations::Phase::listening:
        setCaptureState(CaptureState::recording);
        publish(m_recordingSince, QDateTime::currentDateTimeUtc(),
                &AppModel::recordingSinceChanged);
        break;
    case Operations::Phase::processing:
    case Operations::Phase::inserting:
        setCaptureState(CaptureState::finishing);
        break;
    }
    setBusy(phase == Operations::Phase::processing || phase == Operations::Phase::inserting);
    Q_EMIT changed();
}

} // namespace talmora
