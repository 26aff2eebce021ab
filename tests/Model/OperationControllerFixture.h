/*
 * Gives the operation controller tests a controller wired to fakes, with its callbacks and state
 * changes recorded in lists in the order they arrive. A test makes a request, starts it through
 * listen, dictate or process, steers it through the fake speech source and then compares the
 * lists. The waiting helpers run the event loop, which the fakes' and the controller's pending
 * work needs in order to go on.
 */
#pragma once

#include "FakeDestination.h"
#include "FakeSpeechSource.h"
#include "Model/OperationController.h"

#include <QCoro/QCoroSignal>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace talmora::test {

// The default writing choices on the given route.
inline DictationWriting defaultWriting(DictationProcessingMode processing)
{
    // Filled by position, so a field added to or moved within DictationWriting has to be followed
    // here.
    return DictationWriting{processing,
                            WritingMode::clean(),
                            OutputShape::defaultShape(),
                            PolishLevel::light,
                            Casing::normal,
                            PunctuationStyle::standard,
                            SpokenLanguage::english(),
                            TargetLanguage::asTranscribed,
                            {}};
}

// The AI rewrite as the request calls it: records each call and answers from its replies in
// order (an echo of the text once they run out); a held call waits for release.
class FakeRewrite final : public QObject
{
    Q_OBJECT

public:
    struct Call
    {
        QString text;
        QString instructions;
        std::optional<QString> context;
    };

    // The returned function holds a pointer to this object, which must therefore outlive every
    // request that carries it.
    OperationRequest::Transform function()
    {
        return [this](QString text, QString instructions, std::optional<QString> context) {
            return call(std::move(text), std::move(instructions), std::move(context));
        };
    }

    void release()
    {
        // Cleared before the signal, so that a further call made once the held one resumes doesn't
        // wait in its turn.
        hold = false;
        Q_EMIT released();
    }

    QList<Call> calls;
    QList<std::expected<QString, TransformFailure>> replies;
    bool hold = false;

Q_SIGNALS:
    void released();

private:
    // Takes its texts by value: the coroutine may be suspended while held, when references to the
    // caller's strings could already be dangling.
    QCoro::Task<std::expected<QString, TransformFailure>> call(QString text, QString instructions,
                                                               std::optional<QString> context)
    {
        // Recorded before the wait, so a test can see that a held call has arrived.
        calls.append({text, instructions, context});
        if (hold)
            co_await qCoro(this, &FakeRewrite::released);
        // Looked at after the wait, so a reply added while the call is held still counts. With one
        // reply queued, the first call gets it and the second gets its own text back.
        if (replies.isEmpty())
            co_return text;
        co_return replies.takeFirst();
    }
};

// A controller with every callback recorded, a fake speech source, a fake destination and a
// fake rewrite, and requests whose validity the test switches.
class OperationControllerTest : public ::testing::Test
{
protected:
    // In milliseconds. It is only an upper limit, as a wait ends as soon as its condition holds.
    static constexpr int timeout = 20'000;

    OperationControllerTest()
    {
        controller.onResult = [this](const OperationResult &result) { results.append(result); };
        controller.onPartial = [this](const QString &text) { partials.append(text); };
        controller.onLevel = [this](float level) { levels.append(level); };
        controller.onProblem = [this](const QString &text) { problems.append(text); };
        controller.onFeedback = [this](FeedbackCue cue) { cues.append(cue); };
        // Keeps the stage and drops the duration, which differs from run to run.
        controller.onTiming = [this](const QString &stage, double) { stages.append(stage); };
        QObject::connect(&controller, &OperationController::stateChanged,
                         [this] { states.append(controller.state()); });
        destination->field = QStringLiteral("before");
    }

    OperationRequest request(OperationKind kind = OperationKind::dictation)
    {
        OperationRequest request;
        request.kind = kind;
        // Reads the fixture's switch at each call instead of copying it, so a test can withdraw
        // validity in the middle of an operation.
        request.isValid = [this] { return valid; };
        return request;
    }

    // A dictation that is listening.
    QUuid listen(OperationRequest given)
    {
        const std::optional<QUuid> id = controller.startListening(std::move(given), speech);
        EXPECT_TRUE(id);
        EXPECT_TRUE(waitForState(OperationState::listening));
        // A refused start has already failed the test above; the null id merely lets the helper
        // return.
        return id.value_or(QUuid());
    }
    QUuid listen() { return listen(request()); }

    // Listens, hears the words, releases the key and waits for the operation to come to rest.
    QUuid dictate(OperationRequest given, const QString &words)
    {
        // Set before the key is released, because finish is what delivers these words.
        speech->finalWords = words;
        const QUuid id = listen(std::move(given));
        speech->speak(words);
        controller.stopListening();
        EXPECT_TRUE(waitForRest());
        return id;
    }

    std::optional<QUuid> process(OperationRequest given)
    {
        const std::optional<QUuid> id = controller.startProcessing(std::move(given));
        EXPECT_TRUE(waitForRest());
        return id;
    }

    // Polls between turns of the event loop, so a state that is passed through quickly can be
    // missed; the states list records such steps.
    bool waitForState(OperationState state)
    {
        return QTest::qWaitFor([&] { return controller.state() == state; }, timeout);
    }
    bool waitForRest()
    {
        return QTest::qWaitFor([&] { return controller.state().isAtRest(); }, timeout);
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const OperationResult &result : results)
            texts.append(result.message);
        return texts;
    }

    OperationController controller;
    // Shared with the controller, so a test can put a new source here while it still holds the
    // earlier one.
    std::shared_ptr<FakeSpeechSource> speech = std::make_shared<FakeSpeechSource>();
    std::shared_ptr<FakeDestination> destination = std::make_shared<FakeDestination>();
    FakeRewrite rewrite;
    bool valid = true;

    QList<OperationResult> results;
    QStringList partials;
    QList<float> levels;
    QStringList problems;
    QList<FeedbackCue> cues;
    QStringList stages;
    QList<OperationState> states;
};

} // namespace talmora::test
