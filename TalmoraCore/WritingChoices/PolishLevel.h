#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// How much the rewrite may change the wording.
class PolishLevel
{
public:
    enum Value
    {
        light,
        proper,
        rewrite
    };

    PolishLevel() = default;
    constexpr PolishLevel(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static constexpr Value defaultLevel = light;

    QString toRaw() const;
    static std::optional<PolishLevel> fromRaw(QStringView text);

    QString label() const;
    QString detail() const;
    // The level after this one, in a cycle.
    PolishLevel next() const;

private:
    Value m_value = light;
};

} // namespace talmora
