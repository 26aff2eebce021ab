#pragma once

#include "AudioBuffer.h"
#include "SpeechRecognizer.h"

#include <QFuture>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>

namespace talmora {

// Recognises a meeting on the device: a long stream of audio in the recogniser's format, cut
// into utterances at pauses in the speech. While an utterance is heard its words are reported
// as volatile results; its end confirms them as a final result that starts where the speech
// began. Recognition runs on a thread of its own, which also reports the results and, once,
// their end.
class MeetingAnalyzer
{
public:
    struct Result
    {
        QString text;
        // Seconds from the start of the input.
        double start = 0;
        bool isFinal = false;
    };

    using ResultHandler = std::function<void(const Result &result)>;
    using EndHandler = std::function<void()>;

    // When this many buffers wait, newer ones are dropped.
    static constexpr qsizetype inputLimit = 2000;
    // A block louder than this (root mean square) holds speech.
    static constexpr float speechLevel = 0.005f;
    // Silence after speech that ends an utterance.
    static constexpr double pauseSeconds = 0.8;
    // Silence kept before the speech of an utterance; nothing else of a silence is decoded.
    static constexpr double leadSeconds = 0.3;
    // An utterance is ended after this long even without a pause.
    static constexpr double longestUtterance = 30.0;

    // The one format the input takes: mono float at the recogniser's rate.
    static AudioFormat bestAvailableAudioFormat();

    MeetingAnalyzer(SpeechRecognizer &recognizer, QString locale);
    // Stops recognition without waiting for it; nothing is reported afterwards.
    ~MeetingAnalyzer();
    MeetingAnalyzer(const MeetingAnalyzer &) = delete;
    MeetingAnalyzer &operator=(const MeetingAnalyzer &) = delete;

    // Loads the model off the calling thread and begins listening. The handlers are called on
    // the recognition thread. Once only.
    QCoro::Task<std::expected<void, SpeechRecognizerError>> start(ResultHandler onResult,
                                                                  EndHandler onEnd);

    // From any thread: queues one buffer of input. Dropped once the input is finished, or
    // when inputLimit buffers wait.
    void yield(const SharedAudioBuffer &buffer);
    // No further input is taken; what waits is still recognised.
    void finishInput();
    // Ends the input, recognises what waits, confirms the last utterance and ends the results.
    void finalizeAndFinishThroughEndOfInput();
    // Stops at once; returns when the recognition thread is done. Nothing is reported after
    // it but the end.
    QCoro::Task<> cancelAndFinishNow();

    // Finished when the results have ended (also when start failed or never ran).
    QFuture<void> resultsEnded() const;

private:
    struct State;

    SpeechRecognizer &m_recognizer;
    const QString m_locale;
    const std::shared_ptr<State> m_state;
};

} // namespace talmora
