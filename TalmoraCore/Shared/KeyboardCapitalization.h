#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

// The capitalisation mode of a text field, with the rules that decide the case of the next
// letter and of a replacement word.
class KeyboardCapitalization
{
public:
    enum Case
    {
        none,
        sentences,
        words,
        allCharacters
    };

    constexpr KeyboardCapitalization(Case value) : m_value(value) {}
    constexpr operator Case() const { return m_value; }

    QLatin1StringView toRaw() const;
    static std::optional<KeyboardCapitalization> fromRaw(QStringView raw);

    // Whether the next letter typed after textBefore starts in upper case.
    static bool shouldCapitalize(std::optional<QStringView> textBefore, bool autoCapitalization,
                                 KeyboardCapitalization mode);
    // The candidate in the casing that fits what was typed.
    static QString matchCase(const QString &candidate, QStringView typed, bool keepCase,
                             bool capitalize, bool allCapitals);

private:
    Case m_value;
};

} // namespace talmora
