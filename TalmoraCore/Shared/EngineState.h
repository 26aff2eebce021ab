#pragma once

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
