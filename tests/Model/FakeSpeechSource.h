#pragma once

#include "Audio/SpeechSession.h"

#include <QObject>
#include <QString>

#include <optional>

namespace talmora::test {

// A speech source the test speaks through: start succeeds or fails as set, the words and the
// level go out when the test says so, and finish delivers the final words on the next turn of
// the event loop, as the session does.
class FakeSpeechSource final : public QObject, public SpeechSource
{
    Q_OBJECT

public:
    QCoro::Task<std::expected<void, SpeechStartError>> start() override;
    void finish() override;
    void cancel() override;

    // Live words, as the recogniser hears them.
    void speak(const QString &text);
    void level(float value);
    // The final words, with the engine's notice if any.
    void deliver(const QString &text, const std::optional<QString> &notice = std::nullopt);

    // Set: start fails with it.
    std::optional<SpeechStartError> startFailure;
    // Set: finish delivers these words.
    std::optional<QString> finalWords;
    int starts = 0;
    int finishes = 0;
    int cancels = 0;
};

} // namespace talmora::test
