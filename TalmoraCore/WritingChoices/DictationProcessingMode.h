#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// Whether a dictation gets only local clean-up or the AI rewrite.
class DictationProcessingMode
{
public:
    enum Value
    {
        local,
        ai
    };

    DictationProcessingMode() = default;
    constexpr DictationProcessingMode(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    static std::optional<DictationProcessingMode> fromRaw(QStringView text);

    QString title() const;
    // The one-line summary of what the mode costs in waiting.
    QString waitSummary() const;
    constexpr bool isAI() const { return m_value == ai; }

private:
    Value m_value = local;
};

} // namespace talmora
