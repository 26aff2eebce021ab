#pragma once

#include "WritingChoices/DictationProcessingMode.h"
#include "WritingChoices/DictationWritingSnapshot.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// What the dictation engine is doing, stored by its raw value.
class EnginePhase
{
public:
    enum Value
    {
        idle,
        starting,
        recording,
        transcribing,
        transforming,
        error
    };

    EnginePhase() = default;
    constexpr EnginePhase(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    static std::optional<EnginePhase> fromRaw(QStringView text);
    static QList<EnginePhase> allCases();

private:
    Value m_value = idle;
};

// What the dictation engine is doing, as it publishes it to the other processes.
struct EngineState
{
    EngineState(EnginePhase phase, std::optional<QString> message,
                std::optional<QDateTime> sessionExpiresAt, std::optional<QString> activeCommandID,
                std::optional<DictationProcessingMode> processing,
                std::optional<QString> speechEngine, std::optional<QString> processingSummary,
                std::optional<DictationWritingSnapshot> writing, QDateTime updatedAt);

    EnginePhase phase;
    std::optional<QString> message;
    std::optional<QDateTime> sessionExpiresAt;
    // Id of the command being carried out.
    std::optional<QString> activeCommandID;
    std::optional<DictationProcessingMode> processing;
    std::optional<QString> speechEngine;
    std::optional<QString> processingSummary;
    std::optional<DictationWritingSnapshot> writing;
    QDateTime updatedAt;

    // The idle state with nothing else set, stamped once with the moment of its first use in
    // this process and never refreshed.
    static const EngineState &idle();

    // Between the start of a command and its end: starting, recording, transcribing or
    // transforming.
    bool isBusy() const;

    // Absent optional fields are left out; dates are ISO-8601 text.
    QJsonObject toJson() const;
    static std::optional<EngineState> fromJson(const QJsonObject &object);

    friend bool operator==(const EngineState &, const EngineState &) = default;
};

// The status word of each engine phase on the surfaces that show it.
namespace EngineCopy {

enum class Surface
{
    keyboard,
    home,
    handoff
};

// ready matters only when idle on the home surface, finished only when idle on the hand-off
// surface.
QString status(EnginePhase phase, Surface surface, bool ready, bool finished);

} // namespace EngineCopy

} // namespace talmora
