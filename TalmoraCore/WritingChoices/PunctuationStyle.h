/*
 * Wraps a plain enum in a value type that defaults to standard and converts implicitly to and from
 * its enum, so a style can index a table directly.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// How much punctuation the finished text carries.
class PunctuationStyle
{
public:
    enum Value
    {
        standard,
        minimal
    };

    PunctuationStyle() = default;
    constexpr PunctuationStyle(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    static std::optional<PunctuationStyle> fromRaw(QStringView text);

    QString detail() const;

private:
    Value m_value = standard;
};

} // namespace talmora
