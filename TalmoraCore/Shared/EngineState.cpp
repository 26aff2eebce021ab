#include "Shared/EngineState.h"

#include "Shared/RawValue.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr std::array<QStringView, 6> kPhaseRawValues{u"idle",         u"starting",     u"recording",
                                                     u"transcribing", u"transforming", u"error"};
QString idleStatus(EngineCopy::Surface surface, bool ready, bool finished)
{
    switch (surface) {
    case EngineCopy::Surface::keyboard:
        return u"ready"_s;
    case EngineCopy::Surface::home:
        return ready ? u"ready"_s : u"Tap to start"_s;
    case EngineCopy::Surface::handoff:
        return finished ? u"done"_s : u"connecting\u2026"_s;
    }
    return {};
}

} // namespace

QString EnginePhase::toRaw() const
{
    return kPhaseRawValues[m_value].toString();
}

std::optional<EnginePhase> EnginePhase::fromRaw(QStringView text)
{
    return raw::caseOf<EnginePhase>(kPhaseRawValues, text);
}

QList<EnginePhase> EnginePhase::allCases()
{
    return raw::allCases<EnginePhase, kPhaseRawValues.size()>();
}

QString EngineCopy::status(EnginePhase phase, Surface surface, bool ready, bool finished)
{
    // The ellipsis is the single character U+2026.
    switch (phase) {
    case EnginePhase::idle:
        return idleStatus(surface, ready, finished);
    case EnginePhase::starting:
        return u"connecting\u2026"_s;
    case EnginePhase::recording:
        return u"listening\u2026"_s;
    case EnginePhase::transcribing:
        return u"writing\u2026"_s;
    case EnginePhase::transforming:
        return u"polishing\u2026"_s;
    case EnginePhase::error:
        return u"that didn't work"_s;
    }
    return {};
}

} // namespace talmora
