#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// The capitalisation mode of a text field, with the rules that decide the case of the next
// letter and of a replacement word.
class KeyboardCapitalization
{
public:
    enum Value
    {
        none,
        sentences,
        words,
        allCharacters
    };

    KeyboardCapitalization() = default;
    constexpr KeyboardCapitalization(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    // Exactly one of the four raw values; absent for any other text.
    static std::optional<KeyboardCapitalization> fromRaw(QStringView text);

    // Whether the next letter typed after textBefore starts in upper case.
    static bool shouldCapitalize(std::optional<QStringView> textBefore, bool autoCapitalization,
                                 KeyboardCapitalization mode);
    // The candidate in the casing that fits what was typed.
    static QString matchCase(const QString &candidate, QStringView typed, bool keepCase,
                             bool capitalize, bool allCapitals);

private:
    Value m_value = none;
};

} // namespace talmora
