/*
 * Takes one operation at a time from its request to a result and keeps work of an older one from
 * touching the newer. begin refuses a request or opens an operation under a fresh id;
 * startListening and startProcessing then queue a coroutine that carries this id. Speech callbacks
 * and the code after the wait for speech hand the id to isCurrent before they change anything.
 * stopListening asks the source for its final words, and handleFinish starts the run with them at
 * once. The id, the request, the held source and the stop source are the shared state, and
 * replacing the id is what makes earlier work stale.
 */
#include "Model/OperationController.h"

#include "Audio/SpeechSession.h"
#include "Model/AppModelTexts.h"
#include "WritingChoices/DictationRoute.h"

#include <QMetaObject>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

Q_LOGGING_CATEGORY(operationsLog, "com.kelvanor.talmora.operations")

OperationController::OperationController(QObject *parent) : QObject(parent) {}

OperationController::~OperationController()
{
    // The source is cancelled directly because cancelSpeech would post the release to this object,
    // which is going away.
    cancelTask();
    if (const std::shared_ptr<SpeechSource> speech = std::move(m_speech))
        speech->cancel();
}

const QLoggingCategory &OperationController::logger()
{
    return operationsLog();
}

// Every refusal comes before the first change, so a refused request leaves the previous id, result
// and request as they were.
std::optional<QUuid> OperationController::begin(const OperationRequest &request)
{
    if (m_state.isBusy()) {
        problem(busyText);
        return std::nullopt;
    }
    if (!request.isValid()) {
        problem(permissionChangedText);
        return std::nullopt;
    }
    if (request.kind == OperationKind::dictation && request.dictationWriting) {
        if (const std::optional<QString> conflict = request.dictationWriting->conflict()) {
            problem(*conflict);
            return std::nullopt;
        }
        if (request.dictationWriting->route().processing.isAI()) {
            // Instructions made up of spaces alone count as missing. Local processing skips both
            // this check and the one for a transform.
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

    // The state is not busy here, but a task or source of the last operation may still be held;
    // both go before the new id and request are set.
    cancelTask();
    cancelSpeech();
    m_id = QUuid::createUuid();
    m_request = request;
    setKind(request.kind);
    setPartial(QString());
    setResult(std::nullopt);
    m_finishing = false;
    m_began = QDateTime::currentDateTimeUtc();
    // Both clocks start at the same instant. stopListening moves m_stageBegan forward, while
    // m_clockBegan stays put for the timings counted from the start.
    m_clockBegan = m_stageBegan = Clock::now();
    m_stoppedAt.reset();
    return m_id;
}

std::optional<QUuid> OperationController::startListening(OperationRequest request,
                                                         std::shared_ptr<SpeechSource> speech)
{
    const std::optional<QUuid> id = begin(request);
    if (!id)
        return std::nullopt;
    // The source is stored after begin, because begin cancels whatever source is held.
    m_speech = speech;
    setState(OperationState::preparing);

    const QPointer<OperationController> self(this);
    // The callbacks hold the controller weakly and their id by value, so a late call from an
    // earlier source finds another current id and does nothing.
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
    // Holding plain this is enough: the queued call is dropped if the controller is destroyed
    // first, and startSpeech takes a guarded pointer before it waits.
    launch([this, speech, id = *id](std::stop_token stop) {
        return startSpeech(speech, id, std::move(stop));
    });
    return id;
}

QCoro::Task<> OperationController::startSpeech(std::shared_ptr<SpeechSource> speech, QUuid id,
                                               std::stop_token stop)
{
    const QPointer<OperationController> self(this);
    const std::expected<void, SpeechStartError> started = co_await speech->start();
    // The controller may have been destroyed during the wait, so the pointer is tested before
    // isCurrent reads any member.
    if (!self || !isCurrent(id, stop))
        co_return;
    if (started) {
        // If the operation moved on while the start was pending, for instance because final words
        // came early, it must not be put back to listening.
        if (m_state == OperationState(OperationState::preparing)) {
            setState(OperationState::listening);
            feedback(FeedbackCue::start);
            logStage("speech_ready"_L1, m_clockBegan);
        }
        co_return;
    }
    // The source is let go before it is cancelled, so words it reports during the cancel stop at
    // the m_speech check. The parameter keeps it alive meanwhile.
    dropSpeech();
    speech->cancel();
    const QString words = m_partial;
    endInReview(makeResult(id, words, keptText(m_request ? &*m_request : nullptr, words),
                           started.error().description()),
                FeedbackCue::failure);
}

std::optional<QUuid> OperationController::startProcessing(OperationRequest request)
{
    const std::optional<QUuid> id = begin(request);
    if (!id)
        return std::nullopt;
    setState(OperationState::processingWith(request.kind == OperationKind::screenshotReply
                                                ? OperationState::draftingReply
                                                : OperationState::transforming));
    launch([this, source = request.source, id = *id](std::stop_token stop) {
        return run(source, std::nullopt, id, std::move(stop));
    });
    return id;
}

void OperationController::handlePartial(const QString &text, const QUuid &id)
{
    if (!isCurrent(id, std::nullopt) || !m_speech)
        return;
    // An empty partial does not count as first words; the time runs from the start of the
    // operation.
    if (m_partial.isEmpty() && !text.isEmpty())
        logStage("first_partial"_L1, m_clockBegan);
    setPartial(text);
    if (onPartial)
        onPartial(text);
}

void OperationController::handleLevel(float level, const QUuid &id)
{
    if (isCurrent(id, std::nullopt) && onLevel)
        onLevel(level);
}

void OperationController::handleFinish(const QString &text, const std::optional<QString> &notice,
                                       const QUuid &id)
{
    if (!isCurrent(id, std::nullopt) || !m_speech)
        return;
    // A notice from the source takes precedence. Without one, words that arrive while still
    // listening get cutShortText, and words that arrive after stopListening get none.
    std::optional<QString> runNotice = notice;
    // Final words before the key was released mean the recording ended on its own.
    if (!runNotice && !m_finishing)
        runNotice = QString(cutShortText);
    // With the source let go, a second finish for the same operation returns at the check above.
    dropSpeech();
    // Our own work after the final words counts from here, what the views and the model do with
    // them included.
    if (m_finishing)
        logStage("final_transcript"_L1, m_stageBegan);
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

void OperationController::stopListening()
{
    // While preparing there is no recording to finish, so a release becomes a cancel that still
    // keeps words already at hand, such as the request's source.
    if (m_state == OperationState(OperationState::preparing)) {
        cancel(false);
        return;
    }
    if (m_state != OperationState(OperationState::listening))
        return;
    // This is set before finish is called: a source that delivers its words from inside that call
    // would otherwise have them marked as cut short.
    m_finishing = true;
    m_stageBegan = Clock::now();
    m_stoppedAt = m_stageBegan;
    setState(OperationState::processingWith(OperationState::transcribing));
    if (const std::shared_ptr<SpeechSource> speech = m_speech)
        speech->finish();
    feedback(FeedbackCue::stop);
}

void OperationController::cancel(bool discardingWords)
{
    // State and id are noted before anything is cancelled, since the cancelling can call back into
    // this object.
    const OperationState noted = m_state;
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

    // Whatever still carries the old id, such as a late speech callback or a resumed coroutine,
    // now fails the first test in isCurrent.
    m_id = QUuid::createUuid();
    setState(OperationState::cancelled);
    m_request.reset();
    if (discardingWords) {
        setResult(std::nullopt);
        setPartial(QString());
    }
    // The start cue is given when listening begins, so the stop cue answers it only if that point
    // was reached.
    if (noted == OperationState(OperationState::listening))
        feedback(FeedbackCue::stop);
}

// More than a query. A stale id or a requested stop is refused first, without side effects. If the
// id is current but the request is gone or no longer valid, the operation is ended here: the words
// heard are published with changedMidwayText, and the answer is false. Speech callbacks pass no
// token, so for them the id and the request decide.
bool OperationController::isCurrent(const QUuid &id, std::optional<std::stop_token> cancellation)
{
    if (id != m_id)
        return false;
    if (cancellation && cancellation->stop_requested())
        return false;
    if (m_request && m_request->isValid())
        return true;

    // Words and result are gathered before the request is reset, because both are read from it.
    const QString words = heardWords();
    const OperationResult result = makeResult(
        id, words, keptText(m_request ? &*m_request : nullptr, words), changedMidwayText);
    // The id changes before the source is cancelled, so a callback raised by that cancel is
    // refused at the id test instead of entering this block again.
    m_id = QUuid::createUuid();
    cancelSpeech();
    m_request.reset();
    setResult(result);
    setState(OperationState::recoverable);
    report(result);
    feedback(FeedbackCue::failure);
    return false;
}

void OperationController::launch(Task task)
{
    // m_task is set before the call is queued, so a cancelTask in between already shows in the
    // token when the task starts. The stop source held before is replaced without being asked to
    // stop.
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

// Runs the task inside the caller up to its first real wait. m_task is set beforehand, so a
// cancelTask reached during that stretch stops this very task. A temporary will do for the task
// when the coroutine it calls takes its arguments by value, as run does.
void OperationController::launchNow(const Task &task)
{
    std::stop_source source;
    m_task = source;
    task(source.get_token());
}

// This only asks for a stop and waits for nothing; the coroutine notices at its next check of the
// token, which stays usable after m_task is reset.
void OperationController::cancelTask()
{
    if (m_task)
        m_task->request_stop();
    m_task.reset();
}

void OperationController::cancelSpeech()
{
    // Let go first: whatever the source reports while it cancels finds no source held.
    std::shared_ptr<SpeechSource> speech = std::move(m_speech);
    if (!speech)
        return;
    speech->cancel();
    releaseLater(std::move(speech));
}

// Lets go without cancelling, for a source that has delivered its final words or that the caller
// cancels itself.
void OperationController::dropSpeech()
{
    if (m_speech)
        releaseLater(std::move(m_speech));
}

void OperationController::releaseLater(std::shared_ptr<SpeechSource> speech)
{
    // The source may be calling us from inside itself: let it go once that call returned.
    QMetaObject::invokeMethod(
        this, [speech = std::move(speech)] {}, Qt::QueuedConnection);
}

QString OperationController::heardWords() const
{
    if (!m_partial.isEmpty())
        return m_partial;
    if (m_request)
        return m_request->source;
    return {};
}

OperationResult OperationController::makeResult(const QUuid &id, const QString &raw,
                                                const QString &text, const QString &message) const
{
    // This also works without a request: the writing is then a default snapshot, while the kind
    // and the time come from members. createdAt is when the operation began, not when the result
    // was made.
    const OperationRequest *request = m_request ? &*m_request : nullptr;
    OperationResult result;
    result.id = id;
    result.kind = m_kind;
    result.raw = raw;
    result.text = text;
    result.original = keptOriginal(request);
    result.message = message;
    result.writing = request ? request->writing : WritingSnapshot();
    result.createdAt = m_began;
    return result;
}

void OperationController::endInReview(const OperationResult &result, std::optional<FeedbackCue> cue)
{
    // The result is in place before the state changes, so anyone reacting to stateChanged can
    // already read it.
    setResult(result);
    setState(OperationState::recoverable);
    report(result);
    logSinceStop("stop_to_review"_L1);
    if (cue)
        feedback(*cue);
}

void OperationController::setState(OperationState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
    // The phase is read after the signal, so if a slot changed the state meanwhile, the handler
    // gets the newer phase.
    if (m_onPhase)
        m_onPhase(m_state.phase());
}

void OperationController::setResult(std::optional<OperationResult> result)
{
    m_result = std::move(result);
    Q_EMIT resultChanged();
}

void OperationController::setPartial(const QString &partial)
{
    m_partial = partial;
    Q_EMIT partialChanged();
}

void OperationController::setKind(OperationKind kind)
{
    m_kind = kind;
    Q_EMIT kindChanged();
}

void OperationController::report(const OperationResult &result)
{
    if (onResult)
        onResult(result);
}

void OperationController::feedback(FeedbackCue cue)
{
    if (onFeedback)
        onFeedback(cue);
}

void OperationController::problem(const QString &text)
{
    if (onProblem)
        onProblem(text);
}

// The line is logged under the current m_id, so a stage has to be logged before the id is
// replaced. The stage must be a null-terminated literal, because its data is printed with %s.
void OperationController::logStage(QLatin1StringView stage, Clock::time_point from)
{
    // Whole microseconds: a stage of a few hundred of them must not read as 0, and the stages'
    // sum must be comparable with the span around them.
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - from);
    // An elapsed 1234 microseconds becomes 1.234 and is printed as such; 250 becomes 0.25 and is
    // printed as 0.250.
    const double milliseconds = static_cast<double>(elapsed.count()) / 1e3;
    if (onTiming)
        onTiming(QString(stage), milliseconds);
    qCInfo(operationsLog, "operation=%s stage=%s duration_ms=%.3f",
           qPrintable(m_id.toString(QUuid::WithoutBraces)), stage.data(), milliseconds);
}

void OperationController::logSinceStop(QLatin1StringView stage)
{
    if (!m_stoppedAt)
        return;
    // The stop time is consumed on first use, so one release yields at most one such timing; an
    // operation that was not stopped by stopListening logs none.
    const Clock::time_point stoppedAt = *m_stoppedAt;
    m_stoppedAt.reset();
    logStage(stage, stoppedAt);
}

bool OperationController::runsDictation() const
{
    // The kind outlives its operation, so the busy state has to be tested too.
    return m_state.isBusy() && m_kind == OperationKind::dictation;
}

std::optional<Operations::Result> OperationController::currentResult() const
{
    if (!m_result)
        return std::nullopt;
    return m_result->toModelResult();
}

void OperationController::setHandlers(Handlers handlers)
{
    onPartial = handlers.partial;
    onFinalWords = handlers.finalWords;
    onLevel = handlers.level;
    onFeedback = handlers.feedback;
    onProblem = handlers.problem;
    // An empty handler must leave onResult empty: a wrapper around it would pass the test in
    // report and then throw when called.
    if (handlers.result) {
        onResult = [handle = handlers.result](const OperationResult &result) {
            handle(result.toModelResult());
        };
    } else {
        onResult = nullptr;
    }
    if (handlers.keep) {
        // The handler's task is returned so that the caller can wait for the keeping, and durable
        // is passed on for the handler to call.
        onKeep = [handle = handlers.keep](const OperationResult &result,
                                          std::function<void()> durable) {
            return handle(result.toModelResult(), std::move(durable));
        };
    } else {
        onKeep = nullptr;
    }
    m_onPhase = handlers.stateChanged;
}

} // namespace talmora
