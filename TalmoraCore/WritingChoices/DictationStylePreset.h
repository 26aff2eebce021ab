#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace talmora {

struct DictationWritingSnapshot;
struct WritingMode;

// The one-tap presets of the writing choices.
class DictationStylePreset
{
public:
    enum Value
    {
        natural,
        casual,
        professional,
        flirty,
        funny
    };

    DictationStylePreset() = default;
    constexpr DictationStylePreset(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    static std::optional<DictationStylePreset> fromRaw(QStringView text);
    static QList<DictationStylePreset> allCases();

    // The built-in tone the preset selects.
    const WritingMode &mode() const;
    QString summary() const;

    // The snapshot that selecting the preset on top of base produces.
    DictationWritingSnapshot apply(const DictationWritingSnapshot &base) const;
    // The raw value of the preset a snapshot matches, "custom AI" or "review choices".
    static QString classify(const DictationWritingSnapshot &snapshot);

private:
    Value m_value = natural;
};

} // namespace talmora
