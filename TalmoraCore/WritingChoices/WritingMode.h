#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace talmora {

// A tone: how the rewritten text should sound. Built-ins carry their instruction text; a
// custom tone carries the user's description instead.
struct WritingMode
{
    WritingMode() = default;
    WritingMode(QString id, QString name, QString emoji, QStringList transcriptionLanguages,
                std::optional<QString> transcriptionPrompt, QString instructions,
                std::optional<QString> customInstructions);

    QString id;
    QString name;
    QString emoji;
    QStringList transcriptionLanguages;
    std::optional<QString> transcriptionPrompt;
    QString instructions;
    std::optional<QString> customInstructions;

    static constexpr QStringView defaultID{u"clean"};
    static constexpr QStringView legacyCoolID{u"cool"};

    // The built-in tones offered to the user: clean, casual, formal, flirty, funny.
    static const QList<WritingMode> &builtIns();
    static const WritingMode &clean();
    static const WritingMode &casual();
    static const WritingMode &formal();
    static const WritingMode &flirty();
    static const WritingMode &funny();
    // Retired tones: still defined, but not offered and resolved away by the alias table.
    static const WritingMode &hinglishFormal();
    static const WritingMode &hinglishCasual();

    struct Alias
    {
        QStringView storedID;
        QStringView replacementID;
    };
    static constexpr std::array<Alias, 3> aliases{{
        {u"hinglish-formal", u"formal"},
        {u"hinglish-casual", u"casual"},
        {legacyCoolID, u"casual"},
    }};
    // The id through the alias table: exact and case-sensitive, anything else unchanged.
    static QString canonicalID(const QString &id);

    // The trimmed description when it has content, otherwise the built-in instructions.
    QString effectiveInstructions() const;
    // The dictation base text, a blank line, then the effective instructions.
    QString systemPrompt() const;
    // Languages joined with "+", "|", then the transcription hint.
    QString transcriptionKey() const;

    // A new, empty custom tone with a fresh "tone-" id.
    static WritingMode makeCustom();

    QJsonObject toJson() const;
    static std::optional<WritingMode> fromJson(const QJsonObject &object);

    friend bool operator==(const WritingMode &, const WritingMode &) = default;
};

size_t qHash(const WritingMode &mode, size_t seed = 0) noexcept;

} // namespace talmora
