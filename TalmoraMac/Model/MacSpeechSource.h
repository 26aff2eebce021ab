#pragma once

#include "Audio/CaptureError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace talmora {

// The speech an operation listens to. Every callback comes on the main thread; after cancel()
// the operation ignores whatever the source still reports.
class MacSpeechSource
{
public:
    virtual ~MacSpeechSource() = default;

    // The live words while recognising.
    std::function<void(const QString &words)> onPartial;
    // The microphone level, several times a second.
    std::function<void(float level)> onLevel;
    // The final words: after finish(), when the recording ends by itself, or when the engine
    // fails after the start (its failure text is then the notice).
    std::function<void(const QString &words, const std::optional<QString> &notice)> onFinish;

    // Returns once recognition runs; the error's description is shown to the user.
    virtual QCoro::Task<std::expected<void, CaptureError>> start() = 0;
    // The user stopped speaking: stops the capture and delivers the final words through
    // onFinish, waiting at most 10 s for the engine.
    virtual void finish() = 0;
    // Abandons the run and stops the capture.
    virtual void cancel() = 0;
};

} // namespace talmora
