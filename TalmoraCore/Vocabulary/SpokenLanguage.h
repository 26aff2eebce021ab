#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace talmora {

// The language the user speaks: which engines can hear it, which recognition languages go with
// an online request, and how the rewrite treats the words. Stored by its code.
struct SpokenLanguage
{
    QString code;
    QString name;
    QString nativeName;
    QString script;

    static const SpokenLanguage &english();
    static const SpokenLanguage &hindi();
    static const SpokenLanguage &bengali();
    static const SpokenLanguage &tamil();
    static const SpokenLanguage &telugu();
    static const SpokenLanguage &marathi();
    static const SpokenLanguage &gujarati();
    static const SpokenLanguage &kannada();
    static const SpokenLanguage &malayalam();
    static const SpokenLanguage &punjabi();
    static const SpokenLanguage &urdu();
    // The eleven built-in languages in list order.
    static const QList<SpokenLanguage> &all();
    static constexpr QStringView defaultCode{u"en"};

    // The built-in language whose code equals code exactly (case-sensitive, no trimming);
    // English for an absent or unknown code.
    static SpokenLanguage lookup(std::optional<QStringView> code);

    bool isEnglish() const;
    // "en" alone for English; otherwise the language's own code, then "en".
    QStringList recognitionLanguageCodes() const;
    // The recognition codes joined with "+".
    QString recognitionKey() const;
    // The hint that the speech mixes the language with English; absent for English.
    std::optional<QString> codeMixedHint() const;

    QJsonObject toJson() const;
    static std::optional<SpokenLanguage> fromJson(const QJsonObject &object);

    friend bool operator==(const SpokenLanguage &, const SpokenLanguage &) = default;
    friend size_t qHash(const SpokenLanguage &language, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, language.code, language.name, language.nativeName, language.script);
    }
};

// The language and script of the finished text, stored by its raw value.
class TargetLanguage
{
public:
    enum Value
    {
        asTranscribed,
        asSpoken,
        english,
        hinglish,
        hindi
    };

    TargetLanguage() = default;
    constexpr TargetLanguage(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    QString toRaw() const;
    static std::optional<TargetLanguage> fromRaw(QStringView text);
    static QList<TargetLanguage> allCases();

    QString title() const;
    // The same labels for every spoken language.
    QString title(const SpokenLanguage &spoken) const;
    QString shortTitle() const;
    // As shortTitle, except that asSpoken reads "Roman" for any language but English.
    QString shortTitle(const SpokenLanguage &spoken) const;
    // True for a fixed output language; false for the two that follow the spoken language.
    bool isFixedLanguage() const;

private:
    Value m_value = asTranscribed;
};

} // namespace talmora
