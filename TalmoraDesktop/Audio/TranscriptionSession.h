#pragma once

#include "Writing/TranscriptRecovery.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <optional>

namespace talmora {

class AudioCapture;

// Why a recognition could not start or finish. The speech session shows only the text, so each
// engine turns its own errors (no locale, missing assets, a refused token, a time-out) into it.
struct TranscriptionError
{
    QString description;

    friend bool operator==(const TranscriptionError &, const TranscriptionError &) = default;
};
QString message(const TranscriptionError &error);

// The one way a dictation's speech session drives a streaming recogniser, on the device or
// online. A session is used for one dictation and then dropped; the caller keeps it alive
// (shared ownership) while any of its tasks runs, and may run several of them at once.
class TranscriptionSession
{
public:
    TranscriptionSession() = default;
    TranscriptionSession(const TranscriptionSession &) = delete;
    TranscriptionSession &operator=(const TranscriptionSession &) = delete;
    virtual ~TranscriptionSession();

    // "on-device" or "cloud", fixed at creation; names the engine in the usage report.
    virtual QString engineName() const = 0;
    // The service's admission id for this recognition; absent when the service did not admit
    // the engine.
    virtual std::optional<QString> usageAdmissionId() const = 0;
    // Audio seconds the provider billed for this recognition; absent when none was reported.
    virtual QCoro::Task<std::optional<double>> providerAudioSeconds() = 0;
    // A user-facing sentence once the recognition failed in the background; absent while
    // healthy. Polled by the speech session on every level tick.
    virtual QCoro::Task<std::optional<QString>> failureDescription() = 0;
    // Prepares the recogniser; returns when it can take audio. Called once, before attach.
    virtual QCoro::Task<std::expected<void, TranscriptionError>> start() = 0;
    // Makes the session the capture's consumer; the capture flushes its preroll into it at once.
    virtual void attach(AudioCapture &capture) = 0;
    // Removes the session's consumer, waiting until no capture callback is still delivering.
    virtual void detach(AudioCapture &capture) = 0;
    // Called after the capture stopped: ends the input and waits at most timeout for the final
    // transcript, or returns recovered words with complete false, or fails.
    virtual QCoro::Task<std::expected<TranscriptFinish, TranscriptionError>>
    finish(std::chrono::duration<double> timeout) = 0;
    // Stops the recognition at once without a result; safe after a failed start and after
    // finish.
    virtual QCoro::Task<> cancel() = 0;
};

} // namespace talmora
