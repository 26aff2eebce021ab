#pragma once

#include <QHashFunctions>
#include <QKeySequence>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace talmora {

// The main window's sections, in the order of the sidebar rows and the menu shortcuts. The raw
// values are their stored and exchanged form; the notes section is labelled "meetings".
class MainSection
{
public:
    enum Value
    {
        draft,
        history,
        notes
    };

    MainSection() = default;
    constexpr MainSection(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    // Case-sensitive: any other text is no section.
    static std::optional<MainSection> fromRaw(QStringView text);

    // The sidebar's and the menu's label.
    QString label() const;
    // 1 to 3: Ctrl plus this number shows the section.
    int shortcutNumber() const { return int(m_value) + 1; }
    // Ctrl plus the shortcut number, as the menu and the sidebar's help show it.
    QKeySequence shortcut() const;

private:
    Value m_value = draft;
};

inline constexpr std::array allSections{MainSection(MainSection::draft),
                                        MainSection(MainSection::history),
                                        MainSection(MainSection::notes)};

inline size_t qHash(MainSection section, size_t seed = 0)
{
    return qHash(section.toRaw(), seed);
}

} // namespace talmora
