#pragma once

#include "Desktop/FeedbackCue.h"
#include "Model/OperationRequest.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace talmora {

class SpeechSource;
struct OperationResult;

// What the model needs of the operation controller: whether an operation runs, cancelling it,
// and the result it holds. The controller implements it and calls the model's handlers
// (Handlers below) on the main thread.
class Operations
{
public:
    // The controller's state as the model mirrors it: idle, completed, recoverable and
    // cancelled are all at rest.
    enum class Phase
    {
        atRest,
        preparing,
        listening,
        processing,
        inserting
    };

    // A finished operation's result, with the fields the model archives and shows.
    struct Result
    {
        QUuid id;
        // "dictation", "transform", "command" or "screenshotReply".
        QString kind;
        // The words as heard.
        QString raw;
        QString text;
        // The text before a transform.
        QString original;
        QString message;
        bool inserted = false;
        // The writing choices the operation ran with.
        QString modeID;
        std::optional<QString> shape;
        std::optional<QString> polish;
        std::optional<QString> casing;
        std::optional<QString> punctuation;
        std::optional<QString> engine;
        QDateTime createdAt;

        // text, or raw for command and screenshot-reply results whose text is empty.
        QString visibleText() const;
    };

    // The model's handlers, called on the main thread: live words, final words, the microphone
    // level, the sound cue of a moment of the operation, why a new operation was refused, every
    // result, and every change of the state. A result about to go into another application goes
    // to keep instead of result: keep calls durable once the result is durable (or could not be
    // written), and the insertion waits only for that before the text goes in; its task ends
    // once the model holds the result, and the insertion reports only after that.
    struct Handlers
    {
        std::function<void(const QString &text)> partial;
        std::function<void(const QString &text)> finalWords;
        std::function<void(float level)> level;
        std::function<void(FeedbackCue cue)> feedback;
        std::function<void(const QString &text)> problem;
        std::function<void(const Result &result)> result;
        std::function<QCoro::Task<>(const Result &result, std::function<void()> durable)> keep;
        std::function<void(Phase phase)> stateChanged;
    };

    virtual ~Operations() = default;

    virtual void setHandlers(Handlers handlers) = 0;

    virtual Phase phase() const = 0;
    // An operation of kind dictation is running (not at rest).
    virtual bool runsDictation() const = 0;
    // Cancels the running operation; not quiet, words already heard come back as a result
    // through handleResult.
    virtual void cancel(bool quiet) = 0;
    // The result of the current or last operation.
    virtual std::optional<Result> currentResult() const = 0;

    // What the starters and the transform session use. A start gives the operation's id, or
    // none when it was refused (the reason goes to the problem handler).
    virtual std::optional<QUuid> startListening(OperationRequest request,
                                                std::shared_ptr<SpeechSource> speech) = 0;
    virtual std::optional<QUuid> startProcessing(OperationRequest request) = 0;
    virtual void stopListening() = 0;
    virtual void insertAgain(const QUuid &id) = 0;
    virtual QUuid operationID() const = 0;
    virtual const std::optional<OperationRequest> &operationRequest() const = 0;
    // The current result with its receipt.
    virtual const std::optional<OperationResult> &operationResult() const = 0;

    bool isAtRest() const { return phase() == Phase::atRest; }
};

} // namespace talmora
