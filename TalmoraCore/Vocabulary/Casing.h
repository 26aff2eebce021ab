#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// The capitalisation choice of the writing choices, stored and sent as its raw value.
class Casing
{
public:
    enum Value
    {
        normal,
        lowercase,
        uppercase
    };

    Casing() = default;
    constexpr Casing(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    // Exactly one of the three raw values; absent for any other text.
    static std::optional<Casing> fromRaw(QStringView text);
    static QList<Casing> allCases();

    // The one-line description shown with the choice.
    QString detail() const;
    constexpr bool isNormal() const { return m_value == normal; }

    // The two letters that preview a casing.
    static constexpr QStringView sampleText{u"aa"};

private:
    Value m_value = normal;
};

} // namespace talmora
