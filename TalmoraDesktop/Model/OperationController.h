#pragma once

#include "Desktop/FeedbackCue.h"
#include "Desktop/InsertionDestination.h"
#include "Model/OperationKind.h"
#include "Model/OperationRequest.h"
#include "Model/OperationResult.h"
#include "Model/OperationState.h"
#include "Model/Operations.h"
#include "Writing/DraftPipeline.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLatin1StringView>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace talmora {

class SpeechSource;
class PriorityLatch;

// Runs the operations that turn words into text, one at a time: listening through a speech
// source, preparing the words, the local clean-up or the AI rewrite, the result for review,
// and the insertion into the captured field with insert again and undo. Lives on the main
// thread. Every asynchronous step carries its operation's id and passes the gate `isCurrent`
// after each wait, so nothing of a superseded, cancelled or invalidated operation gets out.
class OperationController final : public QObject, public Operations
{
    Q_OBJECT
    Q_PROPERTY(QString partial READ partial NOTIFY partialChanged)

public:
    using Clock = std::chrono::steady_clock;

    static constexpr QLatin1StringView permissionChangedText{
        "your account or sharing permission changed. try again."};
    static constexpr QLatin1StringView instructionsNeededText{
        "AI rewrite needs instructions for your selected writing choices. choose local cleanup "
        "or review those choices."};
    static constexpr QLatin1StringView rewriteUnavailableText{
        "sign in and allow sending text to OpenAI to use AI rewrite. your writing choices have "
        "not changed."};
    static constexpr QLatin1StringView changedMidwayText{
        "your account or privacy setting changed mid-way. here is what you said; start again "
        "when ready."};
    static constexpr QLatin1StringView cancelledText{
        "cancelled. your words are saved. check the app if they were already going in."};
    static constexpr QLatin1StringView cutShortText{
        "the recording was cut short. check these words before inserting."};
    static constexpr QLatin1StringView noWordsText{"no words were heard. try again."};
    static constexpr QLatin1StringView readyText{"ready to review."};
    static constexpr QLatin1StringView reviewText{"review, then insert or copy."};
    static constexpr QLatin1StringView savedInDraftText{"saved in your draft."};
    static constexpr QLatin1StringView signInToRewriteText{
        "sign in and allow sending text to OpenAI to rewrite."};
    static constexpr QLatin1StringView tooLongToKeepText{
        "the result was too long to keep. your original text is safe."};
    static constexpr QLatin1StringView noTargetText{
        "click into a text box, then use insert again. or copy."};
    static constexpr QLatin1StringView restoredText{"original text restored."};

    // A rewrite reply longer than this, in UTF-16 units, is not kept.
    static constexpr qsizetype maxReplyLength = 100'000;

    explicit OperationController(QObject *parent = nullptr);
    ~OperationController() override;

    // Published.
    const OperationState &state() const { return m_state; }
    const std::optional<OperationResult> &result() const { return m_result; }
    const QString &partial() const { return m_partial; }
    OperationKind kind() const { return m_kind; }
    // The current operation's id; every action on a result names it.
    const QUuid &id() const { return m_id; }
    // Kept after the operation ends, for retry, insert again and undo.
    const std::optional<OperationRequest> &request() const { return m_request; }

    // Set by the model; each holds the model weakly.
    std::function<void(const OperationResult &)> onResult;
    // A result about to be inserted, and what it calls once the result is durable; when unset,
    // onResult takes it.
    std::function<QCoro::Task<>(const OperationResult &, std::function<void()> durable)> onKeep;
    std::function<void(const QString &)> onPartial;
    // The final words; when unset, onPartial takes them.
    std::function<void(const QString &)> onFinalWords;
    std::function<void(float)> onLevel;
    std::function<void(const QString &)> onProblem;
    std::function<void(FeedbackCue)> onFeedback;
    // Receives every stage timing before it is logged.
    std::function<void(const QString &stage, double milliseconds)> onTiming;

    // A speech operation; the id, or none when it was refused (the reason went to onProblem).
    std::optional<QUuid> startListening(OperationRequest request,
                                        std::shared_ptr<SpeechSource> speech) override;
    // An operation without speech: a transform, the insert-last action or a screenshot reply.
    std::optional<QUuid> startProcessing(OperationRequest request) override;
    // The user released the dictation key.
    void stopListening() override;
    // Ends the current operation; unless discarding, the words so far come back as a result.
    void cancel(bool discardingWords) override;
    // Runs the operation again from its words after a failed rewrite.
    void retry(const QUuid &id);
    // Inserts the current result into the operation's target.
    void insertAgain(const QUuid &id) override;
    // Puts back what the last insertion replaced.
    void undo(const QUuid &id);

    // Operations, for the model.
    Phase phase() const override { return m_state.phase(); }
    bool runsDictation() const override;
    std::optional<Result> currentResult() const override;
    void setHandlers(Handlers handlers) override;
    QUuid operationID() const override { return m_id; }
    const std::optional<OperationRequest> &operationRequest() const override { return m_request; }
    const std::optional<OperationResult> &operationResult() const override { return m_result; }

    // Subsystem "com.kelvanor.talmora.mac", category "operations": stage timings with the
    // operation id and milliseconds, never any text.
    static const QLoggingCategory &logger();

Q_SIGNALS:
    void stateChanged();
    void resultChanged();
    void partialChanged();
    void kindChanged();

private:
    using Task = std::function<QCoro::Task<>(std::stop_token)>;

    std::optional<QUuid> begin(const OperationRequest &request);
    // Holds a new task and starts it on the next turn of the event loop, so that a caller
    // reads the operation's id and state before anything of it runs.
    void launch(Task task);
    void launchNow(const Task &task);
    void cancelTask();
    void cancelSpeech();
    void dropSpeech();
    void releaseLater(std::shared_ptr<SpeechSource> speech);
    bool isCurrent(const QUuid &id, std::optional<std::stop_token> cancellation);

    QCoro::Task<> startSpeech(std::shared_ptr<SpeechSource> speech, QUuid id, std::stop_token stop);
    void handlePartial(const QString &text, const QUuid &id);
    void handleLevel(float level, const QUuid &id);
    void handleFinish(const QString &text, const std::optional<QString> &notice, const QUuid &id);

    QCoro::Task<> run(QString words, std::optional<QString> notice, QUuid id, std::stop_token stop);
    // The final text, or none when the rewrite ended the run.
    QCoro::Task<std::optional<QString>> rewrite(QString words, PreparedText prepared,
                                                OperationRequest request, QUuid id,
                                                std::stop_token stop);
    void failRewrite(const QString &words, const PreparedText &prepared, const QString &message,
                     const QUuid &id, const std::stop_token &stop);
    // A result being kept on its way into another application: the text goes in once it is
    // durable, and the insertion reports once it is kept.
    struct Keeping
    {
        BeforeText durable;
        BeforeText kept;
    };
    QCoro::Task<> insertResult(QUuid id, std::stop_token stop, Keeping keeping = {});
    // Starts keeping the result on its way into another application.
    Keeping keepWhileInserting(const OperationResult &result);
    QCoro::Task<> keep(OperationResult result, std::shared_ptr<PriorityLatch> durable);
    QCoro::Task<> undoInsertion(OperationResult result, QUuid id, std::stop_token stop);

    // The live words, else the request's source, else nothing.
    QString heardWords() const;
    // A result of the operation with the flags down and no receipt.
    OperationResult makeResult(const QUuid &id, const QString &raw, const QString &text,
                               const QString &message) const;
    // Publishes a result the operation ends on for review.
    void endInReview(const OperationResult &result, std::optional<FeedbackCue> cue);

    void setState(OperationState state);
    void setResult(std::optional<OperationResult> result);
    void setPartial(const QString &partial);
    void setKind(OperationKind kind);
    void report(const OperationResult &result);
    void feedback(FeedbackCue cue);
    void problem(const QString &text);

    void logStage(QLatin1StringView stage, Clock::time_point from);
    void logSinceStop(QLatin1StringView stage);

    OperationState m_state;
    std::optional<OperationResult> m_result;
    QString m_partial;
    OperationKind m_kind = OperationKind::dictation;
    std::function<void(Phase)> m_onPhase;
    QUuid m_id = QUuid::createUuid();
    std::optional<OperationRequest> m_request;
    std::shared_ptr<SpeechSource> m_speech;
    std::optional<std::stop_source> m_task;
    bool m_finishing = false;
    QDateTime m_began = QDateTime::currentDateTimeUtc();
    Clock::time_point m_stageBegan = Clock::now();
    Clock::time_point m_clockBegan = Clock::now();
    std::optional<Clock::time_point> m_stoppedAt;
};

} // namespace talmora
