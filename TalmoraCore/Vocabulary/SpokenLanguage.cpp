/*
 * Holds the built-in spoken languages and the labels of the output languages. The named accessors,
 * all and lookup read one shared list, the accessors by fixed position, so its order matters.
 * isEnglish compares the code alone and steers the recognition codes, the mixing hint and the
 * short label of asSpoken. A SpokenLanguage decoded from JSON need not be one of the built-ins.
 */
#include "Vocabulary/SpokenLanguage.h"

#include "Codec/JsonCodec.h"
#include "Vocabulary/RawValue.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Created once, thread-safely, at first use.
const QList<SpokenLanguage> &builtIns()
{
    // Positions count: english() reads index 0, hindi() index 1, and so on to urdu() at 10. A row
    // inserted in the middle would shift the accessors after it, so a new language goes at the
    // end. The list is const, so references handed out from it stay valid while it exists.
    static const QList<SpokenLanguage> languages{
        {u"en"_s, u"English"_s, u"English"_s, u"Latin"_s},
        {u"hi"_s, u"Hindi"_s, u"हिन्दी"_s, u"Devanagari"_s},
        {u"bn"_s, u"Bengali"_s, u"বাংলা"_s, u"Bengali"_s},
        {u"ta"_s, u"Tamil"_s, u"தமிழ்"_s, u"Tamil"_s},
        {u"te"_s, u"Telugu"_s, u"తెలుగు"_s, u"Telugu"_s},
        {u"mr"_s, u"Marathi"_s, u"मराठी"_s, u"Devanagari"_s},
        {u"gu"_s, u"Gujarati"_s, u"ગુજરાતી"_s, u"Gujarati"_s},
        {u"kn"_s, u"Kannada"_s, u"ಕನ್ನಡ"_s, u"Kannada"_s},
        {u"ml"_s, u"Malayalam"_s, u"മലയാളം"_s, u"Malayalam"_s},
        {u"pa"_s, u"Punjabi"_s, u"ਪੰਜਾਬੀ"_s, u"Gurmukhi"_s},
        {u"ur"_s, u"Urdu"_s, u"اردو"_s, u"Nastaliq"_s},
    };
    return languages;
}

// The three target tables are indexed by TargetLanguage::Value and must stay in the enum's order.
constexpr std::array<QStringView, 5> kTargetRawValues{u"asTranscribed", u"asSpoken", u"english",
                                                      u"hinglish", u"hindi"};
constexpr std::array<QStringView, 5> kTargetTitles{u"same as spoken",
                                                   u"same language \u00B7 Roman script", u"English",
                                                   u"Hinglish", u"Hindi (हिन्दी)"};
constexpr std::array<QStringView, 5> kTargetShortTitles{u"same as spoken", u"as said", u"EN",
                                                        u"hinglish", u"हिं"};

} // namespace

const SpokenLanguage &SpokenLanguage::english()
{
    return builtIns().at(0);
}

const SpokenLanguage &SpokenLanguage::hindi()
{
    return builtIns().at(1);
}

const SpokenLanguage &SpokenLanguage::bengali()
{
    return builtIns().at(2);
}

const SpokenLanguage &SpokenLanguage::tamil()
{
    return builtIns().at(3);
}

const SpokenLanguage &SpokenLanguage::telugu()
{
    return builtIns().at(4);
}

const SpokenLanguage &SpokenLanguage::marathi()
{
    return builtIns().at(5);
}

const SpokenLanguage &SpokenLanguage::gujarati()
{
    return builtIns().at(6);
}

const SpokenLanguage &SpokenLanguage::kannada()
{
    return builtIns().at(7);
}

const SpokenLanguage &SpokenLanguage::malayalam()
{
    return builtIns().at(8);
}

const SpokenLanguage &SpokenLanguage::punjabi()
{
    return builtIns().at(9);
}

const SpokenLanguage &SpokenLanguage::urdu()
{
    return builtIns().at(10);
}

const QList<SpokenLanguage> &SpokenLanguage::all()
{
    return builtIns();
}

SpokenLanguage SpokenLanguage::lookup(std::optional<QStringView> code)
{
    // An absent code skips the search and ends at the same English fallback as an unknown one;
    // "HI" gives English, not Hindi.
    if (code) {
        for (const SpokenLanguage &language : builtIns()) {
            if (language.code == *code)
                return language;
        }
    }
    return english();
}

bool SpokenLanguage::isEnglish() const
{
    // Only the code counts, so a decoded language with the code "en" is English whatever its name
    // or script.
    return code == u"en"_s;
}

QStringList SpokenLanguage::recognitionLanguageCodes() const
{
    // English returns early so that "en" is not listed twice.
    if (isEnglish())
        return {u"en"_s};
    return {code, u"en"_s};
}

QString SpokenLanguage::recognitionKey() const
{
    // English gives "en" and Hindi gives "hi+en".
    return recognitionLanguageCodes().join(u'+');
}

std::optional<QString> SpokenLanguage::codeMixedHint() const
{
    if (isEnglish())
        return std::nullopt;
    // Uses the English name, so Tamil begins: Code-mixed Tamil and English speech.
    return u"Code-mixed "_s + name + u" and English speech. Keep English words in English."_s;
}

QJsonObject SpokenLanguage::toJson() const
{
    return {
        {"code"_L1, code}, {"name"_L1, name}, {"nativeName"_L1, nativeName}, {"script"_L1, script}};
}

std::optional<SpokenLanguage> SpokenLanguage::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    SpokenLanguage language{reader.string("code"_L1), reader.string("name"_L1),
                            reader.string("nativeName"_L1), reader.string("script"_L1)};
    // Fails as a whole if a read failed. The values are not compared with the built-in list, so an
    // unlisted language is kept as it was stored.
    if (!reader.ok())
        return std::nullopt;
    return language;
}

QString TargetLanguage::toRaw() const
{
    return kTargetRawValues[m_value].toString();
}

std::optional<TargetLanguage> TargetLanguage::fromRaw(QStringView text)
{
    return raw::caseOf<TargetLanguage>(kTargetRawValues, text);
}

QList<TargetLanguage> TargetLanguage::allCases()
{
    return raw::allCases<TargetLanguage, kTargetRawValues.size()>();
}

QString TargetLanguage::title() const
{
    return kTargetTitles[m_value].toString();
}

// The parameter is unnamed because the title does not vary with the spoken language.
QString TargetLanguage::title(const SpokenLanguage &) const
{
    return title();
}

QString TargetLanguage::shortTitle() const
{
    return kTargetShortTitles[m_value].toString();
}

QString TargetLanguage::shortTitle(const SpokenLanguage &spoken) const
{
    // asSpoken with Hindi reads "Roman"; with English it falls through to the table's "as said".
    if (m_value == asSpoken && !spoken.isEnglish())
        return u"Roman"_s;
    return shortTitle();
}

bool TargetLanguage::isFixedLanguage() const
{
    // Names the fixed cases one by one, so a case added to the enum counts as not fixed until it
    // is listed here.
    return m_value == english || m_value == hinglish || m_value == hindi;
}

} // namespace talmora
