/*
 * Runs one speech or text operation at a time and turns it into a state, a result and calls to
 * optional handlers. Both start methods go through begin, which gives the operation a fresh id;
 * callbacks and tasks carry that id and ask isCurrent before they act, so late work of a replaced
 * operation is ignored. Speech goes from preparing to listening and its final words are handed to
 * run, while a text operation is queued for run directly. The speech source is held in m_speech
 * only while its words are wanted, and its release goes through the event queue.
 */
#include "Model/MacOperationController.h"

#include "Audio/MacSpeechSession.h"
#include "Model/MacModelTexts.h"
#include "WritingChoices/DictationRoute.h"

#include <QMetaObject>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

Q_LOGGING_CATEGORY(operationsLog, "com.kelvanor.talmora.mac.operations")

MacOperationController::MacOperationController(QObject *parent) : QObject(parent) {}

// The source is cancelled directly rather than through cancelSpeech, whose release would be queued
// on an object that is going away.
MacOperationController::~MacOperationController()
{
    cancelTask();
    if (const std::shared_ptr<MacSpeechSource> speech = std::move(m_speech))
        speech->cancel();
}

const QLoggingCategory &MacOperationController::logger()
{
    return operationsLog();
}

// Every check comes before the first change, so a refused request leaves the held result, words
// and id as they were and is announced through onProblem alone.
std::optional<QUuid> MacOperationController::begin(const MacOperationRequest &request)
{
    if (m_state.isBusy()) {
        problem(busyText);
        return std::nullopt;
    }
    if (!request.isValid()) {
        problem(permissionChangedText);
        return std::nullopt;
    }
    // A dictation without dictationWriting skips these checks. With it, a conflict is refused
    // first, and only an AI route needs both instructions and a transform.
    if (request.kind == MacOperationKind::dictation && request.dictationWriting) {
        if (const std::optional<QString> conflict = request.dictationWriting->conflict()) {
            problem(*conflict);
            return std::nullopt;
        }
        if (request.dictationWriting->route().processing.isAI()) {
            // Instructions of nothing but spaces trim to empty and count as missing.
            if (!request.instructions || request.instructions->trimmed().isEmpty()) {
                problem(instructionsNeededText);
                return std::nullopt;
            }
            if (!request.transform) {
                problem(rewriteUnavailableText);
                return std::nullopt;
            }
        }
    }

    cancelTask();
    cancelSpeech();
    m_id = QUuid::createUuid();
    m_request = request;
    setKind(request.kind);
    setPartial(QString());
    setResult(std::nullopt);
    m_finishing = false;
    // Wall time goes into the result's createdAt; the Clock points only measure stages. Clearing
    // m_stoppedAt keeps a stop of the previous operation from being timed against this one.
    m_began = QDateTime::currentDateTimeUtc();
    m_clockBegan = m_stageBegan = Clock::now();
    m_stoppedAt.reset();
    return m_id;
}

std::optional<QUuid> MacOperationController::startListening(MacOperationRequest request,
                                                            std::shared_ptr<MacSpeechSource> speech)
{
    const std::optional<QUuid> id = begin(request);
    if (!id)
        return std::nullopt;
    // Set only after begin, which cancels whatever source is held; the other way round it would
    // cancel the new one.
    m_speech = speech;
    setState(MacOperationState::preparing);

    // The callbacks live in the source and may be called when the controller is gone or has moved
    // on, hence the weak pointer and the copied id. They must not capture the source's shared
    // pointer, which would make it keep itself alive.
    const QPointer<MacOperationController> self(this);
    speech->onPartial = [self, id = *id](const QString &text) {
        if (self)
            self->handlePartial(text, id);
    };
    speech->onLevel = [self, id = *id](float level) {
        if (self)
            self->handleLevel(level, id);
    };
    speech->onFinish = [self, id = *id](const QString &text, const std::optional<QString> &notice) {
        if (self)
            self->handleFinish(text, notice, id);
    };
    // Queued, so the caller has the id before the start is attempted.
    launch([this, speech, id = *id](std::stop_token stop) {
        return startSpeech(speech, id, std::move(stop));
    });
    return id;
}

// The parameters are taken by value so that they live in the coroutine's frame during the wait,
// when the lambda that passed them may be gone.
QCoro::Task<> MacOperationController::startSpeech(std::shared_ptr<MacSpeechSource> speech, QUuid id,
                                                  std::stop_token stop)
{
    const QPointer<MacOperationController> self(this);
    const std::expected<void, SpeechStartError> started = co_await speech->start();
    // The controller may have been destroyed during the wait, so self is tested before any member
    // is touched.
    if (!self || !isCurrent(id, stop))
        co_return;
    if (started) {
        // The final words can arrive before start returns. handleFinish then replaces this task
        // without stopping it, so the id and token still pass; the state test keeps a run already
        // under way from being set back to listening.
        if (m_state == MacOperationState(MacOperationState::preparing)) {
            setState(MacOperationState::listening);
            feedback(MacFeedbackCue::start);
            logStage("speech_ready"_L1, m_clockBegan);
        }
        co_return;
    }
    // Dropped before it is cancelled, so words it reports meanwhile find no source held and are
    // ignored. The parameter keeps the source alive for the call.
    dropSpeech();
    speech->cancel();
    const QString words = m_partial;
    endInReview(makeResult(id, words, keptText(m_request ? &*m_request : nullptr, words),
                           started.error().description()),
                MacFeedbackCue::failure);
}

std::optional<QUuid> MacOperationController::startProcessing(MacOperationRequest request)
{
    const std::optional<QUuid> id = begin(request);
    if (!id)
        return std::nullopt;
    setState(MacOperationState::processingWith(request.kind == MacOperationKind::screenshotReply
                                                   ? MacOperationState::draftingReply
                                                   : MacOperationState::transforming));
    launch([this, source = request.source, id = *id](std::stop_token stop) {
        return run(source, std::nullopt, id, std::move(stop));
    });
    return id;
}

void MacOperationController::handlePartial(const QString &text, const QUuid &id)
{
    if (!isCurrent(id, std::nullopt) || !m_speech)
        return;
    // Timed when words first replace an empty partial, counted from the start of the operation.
    if (m_partial.isEmpty() && !text.isEmpty())
        logStage("first_partial"_L1, m_clockBegan);
    setPartial(text);
    if (onPartial)
        onPartial(text);
}

void MacOperationController::handleLevel(float level, const QUuid &id)
{
    if (isCurrent(id, std::nullopt) && onLevel)
        onLevel(level);
}

void MacOperationController::handleFinish(const QString &text, const std::optional<QString> &notice,
                                          const QUuid &id)
{
    // dropSpeech below empties m_speech, so a second finish or a partial that comes after the
    // first finish does nothing.
    if (!isCurrent(id, std::nullopt) || !m_speech)
        return;
    std::optional<QString> runNotice = notice;
    // Final words before the key was released mean the recording ended on its own.
    if (!runNotice && !m_finishing)
        runNotice = QString(cutShortText);
    // The id parameter may refer into the source's own callback, so the queued release also keeps
    // it readable until this call returns.
    dropSpeech();
    // Our own work after the final words counts from here, what the views and the model do with
    // them included.
    if (m_finishing)
        logStage("final_transcript"_L1, m_stageBegan);
    // heardWords reads m_partial, so the final words must replace the live ones before run starts.
    setPartial(text);
    if (onFinalWords)
        onFinalWords(text);
    else if (onPartial)
        onPartial(text);
    // The speech-start task is done with its work; it is replaced, not cancelled. The user waits
    // from here: the run starts at once rather than after whatever else is queued (the views
    // looking at the last words, paints), and goes as far as it can before anything else runs.
    launchNow([this, text, runNotice, id](std::stop_token stop) {
        return run(text, runNotice, id, std::move(stop));
    });
}

void MacOperationController::stopListening()
{
    // The start has not returned yet, so there is no recording to wait for and the stop becomes a
    // cancellation.
    if (m_state == MacOperationState(MacOperationState::preparing)) {
        cancel(false);
        return;
    }
    if (m_state != MacOperationState(MacOperationState::listening))
        return;
    // The flag and the state are set before finish, because the source may deliver its final words
    // from inside that call. Otherwise handleFinish would take them for a recording cut short, and
    // the processing state would overwrite whatever run had set. The local copy below keeps the
    // source alive if handleFinish drops it meanwhile.
    m_finishing = true;
    m_stageBegan = Clock::now();
    m_stoppedAt = m_stageBegan;
    setState(MacOperationState::processingWith(MacOperationState::transcribing));
    if (const std::shared_ptr<MacSpeechSource> speech = m_speech)
        speech->finish();
    feedback(MacFeedbackCue::stop);
}

void MacOperationController::cancel(bool discardingWords)
{
    const MacOperationState noted = m_state;
    const QUuid notedID = m_id;
    cancelTask();
    cancelSpeech();
    const QString words = heardWords();

    // The task was cancelled just above, so the gate is asked without the cancellation check:
    // with it the gate would always refuse and the words would be lost. The id check still
    // stops an operation that was superseded.
    if (!discardingWords && noted.isBusy() && !words.isEmpty() &&
        isCurrent(notedID, std::nullopt)) {
        endInReview(makeResult(notedID, words, keptText(&*m_request, words), cancelledText),
                    std::nullopt);
    }

    m_id = QUuid::createUuid();
    setState(MacOperationState::cancelled);
    m_request.reset();
    if (discardingWords) {
        setResult(std::nullopt);
        setPartial(QString());
    }
    // The noted state is asked because m_state has been overwritten by now. The stop cue answers
    // the start cue, which startSpeech gives on entering listening.
    if (noted == MacOperationState(MacOperationState::listening))
        feedback(MacFeedbackCue::stop);
}

// More than a question: when the id matches and no stop was requested, but the request is missing
// or no longer valid, it ends the operation itself and keeps the words in a recoverable result.
// Callers must simply return on false. The id is compared first, so a stale caller cannot end the
// operation that replaced its own.
bool MacOperationController::isCurrent(const QUuid &id, std::optional<std::stop_token> cancellation)
{
    if (id != m_id)
        return false;
    if (cancellation && cancellation->stop_requested())
        return false;
    if (m_request && m_request->isValid())
        return true;

    const QString words = heardWords();
    // Built while m_request is still held, since both makeResult and keptText read it.
    const MacOperationResult result = makeResult(
        id, words, keptText(m_request ? &*m_request : nullptr, words), changedMidwayText);
    // The new id comes before anything is announced, so a handler that leads back here with the
    // old id is turned away and the loss is reported once.
    m_id = QUuid::createUuid();
    cancelSpeech();
    m_request.reset();
    setResult(result);
    setState(MacOperationState::recoverable);
    report(result);
    feedback(MacFeedbackCue::failure);
    return false;
}

void MacOperationController::launch(Task task)
{
    // The stop source is stored before the call is queued, so a cancelTask in between already
    // reaches the token the task will be given.
    std::stop_source source;
    m_task = source;
    QMetaObject::invokeMethod(
        this,
        [task = std::move(task), stop = source.get_token()] {
            // The task runs on by itself; it holds the controller weakly.
            task(stop);
        },
        Qt::QueuedConnection);
}

void MacOperationController::launchNow(const Task &task)
{
    std::stop_source source;
    m_task = source;
    task(source.get_token());
}

// Only raises the stop flag: the task runs on until it next checks its token, as isCurrent does
// when given one.
void MacOperationController::cancelTask()
{
    if (m_task)
        m_task->request_stop();
    m_task.reset();
}

void MacOperationController::cancelSpeech()
{
    // Let go first: whatever the source reports while it cancels finds no source held.
    std::shared_ptr<MacSpeechSource> speech = std::move(m_speech);
    if (!speech)
        return;
    speech->cancel();
    releaseLater(std::move(speech));
}

// Lets go without cancelling, for a source that has delivered its final words or that the caller
// cancels itself.
void MacOperationController::dropSpeech()
{
    if (m_speech)
        releaseLater(std::move(m_speech));
}

void MacOperationController::releaseLater(std::shared_ptr<MacSpeechSource> speech)
{
    // The source may be calling us from inside itself: let it go once that call returned.
    QMetaObject::invokeMethod(
        this, [speech = std::move(speech)] {}, Qt::QueuedConnection);
}

// An operation without speech has an empty partial, so it falls back to the text it started from.
QString MacOperationController::heardWords() const
{
    if (!m_partial.isEmpty())
        return m_partial;
    if (m_request)
        return m_request->source;
    return {};
}

// Call it before m_request is reset: without a request the original is empty and the writing
// snapshot a default one. The kind comes from m_kind and stays right either way.
MacOperationResult MacOperationController::makeResult(const QUuid &id, const QString &raw,
                                                      const QString &text,
                                                      const QString &message) const
{
    const MacOperationRequest *request = m_request ? &*m_request : nullptr;
    MacOperationResult result;
    result.id = id;
    result.kind = m_kind;
    result.raw = raw;
    result.text = text;
    result.original = keptOriginal(request);
    result.message = message;
    result.writing = request ? request->writing : MacWritingSnapshot();
    result.createdAt = m_began;
    return result;
}

void MacOperationController::endInReview(const MacOperationResult &result,
                                         std::optional<MacFeedbackCue> cue)
{
    // The result is stored before the state changes, so a stateChanged listener already finds it.
    // The timing comes after report and therefore includes the time onResult takes.
    setResult(result);
    setState(MacOperationState::recoverable);
    report(result);
    logSinceStop("stop_to_review"_L1);
    if (cue)
        feedback(*cue);
}

void MacOperationController::setState(MacOperationState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
    // The phase is read again after the signal: if a listener changed the state meanwhile, the
    // handler gets the newer phase.
    if (m_onPhase)
        m_onPhase(m_state.phase());
}

void MacOperationController::setResult(std::optional<MacOperationResult> result)
{
    m_result = std::move(result);
    Q_EMIT resultChanged();
}

void MacOperationController::setPartial(const QString &partial)
{
    m_partial = partial;
    Q_EMIT partialChanged();
}

void MacOperationController::setKind(MacOperationKind kind)
{
    m_kind = kind;
    Q_EMIT kindChanged();
}

void MacOperationController::report(const MacOperationResult &result)
{
    if (onResult)
        onResult(result);
}

void MacOperationController::feedback(MacFeedbackCue cue)
{
    if (onFeedback)
        onFeedback(cue);
}

void MacOperationController::problem(const QString &text)
{
    if (onProblem)
        onProblem(text);
}

void MacOperationController::logStage(QLatin1StringView stage, Clock::time_point from)
{
    // Whole microseconds: a stage of a few hundred of them must not read as 0, and the stages'
    // sum must be comparable with the span around them.
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - from);
    // An elapsed count of 250 becomes 0.25 and is logged as 0.250; 1234 is logged as 1.234.
    const double milliseconds = static_cast<double>(elapsed.count()) / 1e3;
    if (onTiming)
        onTiming(QString(stage), milliseconds);
    // The stage is printed as a C string, so callers must pass literals, which end in a null
    // character.
    qCInfo(operationsLog, "operation=%s stage=%s duration_ms=%.3f",
           qPrintable(m_id.toString(QUuid::WithoutBraces)), stage.data(), milliseconds);
}

void MacOperationController::logSinceStop(QLatin1StringView stage)
{
    if (!m_stoppedAt)
        return;
    const Clock::time_point stoppedAt = *m_stoppedAt;
    // Cleared before logging, so one stop gives at most one measurement.
    m_stoppedAt.reset();
    logStage(stage, stoppedAt);
}

bool MacOperationController::runsDictation() const
{
    // m_kind keeps its value after an operation ends, so the kind alone would not tell that a
    // dictation is running.
    return m_state.isBusy() && m_kind == MacOperationKind::dictation;
}

std::optional<MacOperations::Result> MacOperationController::currentResult() const
{
    if (!m_result)
        return std::nullopt;
    return m_result->toModelResult();
}

// Replaces the whole set: a member left empty switches that handler off.
void MacOperationController::setHandlers(Handlers handlers)
{
    onPartial = handlers.partial;
    onFinalWords = handlers.finalWords;
    onLevel = handlers.level;
    onFeedback = handlers.feedback;
    onProblem = handlers.problem;
    // Emptiness is tested here because a lambda wrapped around an empty function would itself
    // count as set, pass the test in report and throw std::bad_function_call when called.
    if (handlers.result) {
        onResult = [handle = handlers.result](const MacOperationResult &result) {
            handle(result.toModelResult());
        };
    } else {
        onResult = nullptr;
    }
    if (handlers.keep) {
        onKeep = [handle = handlers.keep](const MacOperationResult &result,
                                          std::function<void()> durable) {
            return handle(result.toModelResult(), std::move(durable));
        };
    } else {
        onKeep = nullptr;
    }
    m_onPhase = handlers.stateChanged;
}

} // namespace talmora
