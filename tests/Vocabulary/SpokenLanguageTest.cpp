/*
 * Covers the list of languages a user can speak and the choices for the language of the written
 * result. Built-in languages are compared whole with a reference list, then found by code through
 * lookup(), which answers with English when nothing matches. The recognition tests go through that
 * lookup and check the codes, the key and the hint derived from a language. Decoding from JSON is
 * separate from lookup and keeps unknown languages as they come. TargetLanguage is tested last,
 * with labels that may depend on the spoken language.
 */
#include "Vocabulary/SpokenLanguage.h"
#include "Codec/JsonCodec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace talmora {

// Lives in the namespace of the type so that GoogleTest finds it. Just the code and the name are
// printed: two values that differ in native name or script look alike in a failure message.
void PrintTo(const SpokenLanguage &language, std::ostream *out)
{
    *out << language.code.toStdString() << " " << language.name.toStdString();
}

} // namespace talmora

namespace {

// The reference list, built on the first call and kept until the program ends, so returning a
// reference is fine. QList compares by position, so the order here is part of what is tested.
const QList<SpokenLanguage> &expectedBuiltIns()
{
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

TEST(SpokenLanguage, BuiltInsInListOrderWithTheirNativeNames)
{
    EXPECT_EQ(SpokenLanguage::all(), expectedBuiltIns());
    // The named functions are listed in the order of the reference, which ties each one to its own
    // entry and not just to some built-in.
    const QList<SpokenLanguage> named{
        SpokenLanguage::english(),  SpokenLanguage::hindi(),   SpokenLanguage::bengali(),
        SpokenLanguage::tamil(),    SpokenLanguage::telugu(),  SpokenLanguage::marathi(),
        SpokenLanguage::gujarati(), SpokenLanguage::kannada(), SpokenLanguage::malayalam(),
        SpokenLanguage::punjabi(),  SpokenLanguage::urdu()};
    EXPECT_EQ(named, expectedBuiltIns());
    EXPECT_EQ(SpokenLanguage::defaultCode, u"en"_s);
}

struct LookupCase
{
    const char *name;
    // An absent code is a valid argument to lookup() and gives English, as an empty one does.
    std::optional<QString> code;
    QString expectedCode;
};

// The English-like rows alone would not prove exact matching, since "EN" or "en-US" gives English
// through the fallback anyway. "HI" and "ur " do prove it: they end up as "en" instead of the
// language they resemble. There is no trimming, case folding or cutting at a region suffix.
const LookupCase kLookupCases[] = {
    {"english", u"en"_s, u"en"_s},
    {"englishUpperCase", u"EN"_s, u"en"_s},
    {"englishMixedCase", u"En"_s, u"en"_s},
    {"englishLeadingSpace", u" en"_s, u"en"_s},
    {"englishRegionSuffix", u"en-US"_s, u"en"_s},
    {"emptyCode", u""_s, u"en"_s},
    {"absentCode", std::nullopt, u"en"_s},
    {"unknownCode", u"fr"_s, u"en"_s},
    {"hindi", u"hi"_s, u"hi"_s},
    {"hindiUpperCaseIsNotHindi", u"HI"_s, u"en"_s},
    {"hindiCapitalisedIsNotHindi", u"Hi"_s, u"en"_s},
    {"urdu", u"ur"_s, u"ur"_s},
    {"urduTrailingSpace", u"ur "_s, u"en"_s},
    {"punjabi", u"pa"_s, u"pa"_s},
    {"punjabiUpperCase", u"PA"_s, u"en"_s},
};

class LanguageLookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P(LanguageLookup, MatchesTheCodeExactlyOrGivesEnglish)
{
    const LookupCase &row = GetParam();
    const SpokenLanguage language = SpokenLanguage::lookup(row.code);
    EXPECT_EQ(language.code, row.expectedCode);
    // Compares the whole value, so the fallback must be the built-in English itself and not a copy
    // that carries the requested code.
    EXPECT_TRUE(SpokenLanguage::all().contains(language));
}

INSTANTIATE_TEST_SUITE_P(SpokenLanguage, LanguageLookup, testing::ValuesIn(kLookupCases),
                         [](const auto &info) { return info.param.name; });

TEST(SpokenLanguage, LookupOfUrduKeepsItsScript)
{
    const SpokenLanguage urdu = SpokenLanguage::lookup(u"ur");
    // Spelled as escapes so that the four code points are plain to see whatever the editor does
    // with right-to-left text. The size of 4 rules out extra invisible marks.
    EXPECT_EQ(urdu.nativeName, u"\u0627\u0631\u062F\u0648"_s);
    EXPECT_EQ(urdu.nativeName.size(), 4);
    EXPECT_EQ(urdu.script, u"Nastaliq"_s);
    for (const SpokenLanguage &language : SpokenLanguage::all())
        EXPECT_EQ(SpokenLanguage::lookup(language.code), language);
}

struct RecognitionCase
{
    const char *name;
    QString code;
    QStringList recognitionCodes;
    QString recognitionKey;
    std::optional<QString> hint;
    // Zero stands for no hint, which is the case for English alone.
    qsizetype hintLength;
};

// The hint differs just in the language name, so its length is 62 plus that of the name: Hindi
// gives 62 + 5 = 67 and Malayalam 62 + 9 = 71. Other languages list their own code first and "en"
// second, and the key joins these with a plus sign; English has its single code and no plus.
const RecognitionCase kRecognitionCases[] = {
    {"english", u"en"_s, {u"en"_s}, u"en"_s, std::nullopt, 0},
    {"hindi",
     u"hi"_s,
     {u"hi"_s, u"en"_s},
     u"hi+en"_s,
     u"Code-mixed Hindi and English speech. Keep English words in English."_s,
     67},
    {"bengali",
     u"bn"_s,
     {u"bn"_s, u"en"_s},
     u"bn+en"_s,
     u"Code-mixed Bengali and English speech. Keep English words in English."_s,
     69},
    {"tamil",
     u"ta"_s,
     {u"ta"_s, u"en"_s},
     u"ta+en"_s,
     u"Code-mixed Tamil and English speech. Keep English words in English."_s,
     67},
    {"telugu",
     u"te"_s,
     {u"te"_s, u"en"_s},
     u"te+en"_s,
     u"Code-mixed Telugu and English speech. Keep English words in English."_s,
     68},
    {"marathi",
     u"mr"_s,
     {u"mr"_s, u"en"_s},
     u"mr+en"_s,
     u"Code-mixed Marathi and English speech. Keep English words in English."_s,
     69},
    {"gujarati",
     u"gu"_s,
     {u"gu"_s, u"en"_s},
     u"gu+en"_s,
     u"Code-mixed Gujarati and English speech. Keep English words in English."_s,
     70},
    {"kannada",
     u"kn"_s,
     {u"kn"_s, u"en"_s},
     u"kn+en"_s,
     u"Code-mixed Kannada and English speech. Keep English words in English."_s,
     69},
    {"malayalam",
     u"ml"_s,
     {u"ml"_s, u"en"_s},
     u"ml+en"_s,
     u"Code-mixed Malayalam and English speech. Keep English words in English."_s,
     71},
    {"punjabi",
     u"pa"_s,
     {u"pa"_s, u"en"_s},
     u"pa+en"_s,
     u"Code-mixed Punjabi and English speech. Keep English words in English."_s,
     69},
    {"urdu",
     u"ur"_s,
     {u"ur"_s, u"en"_s},
     u"ur+en"_s,
     u"Code-mixed Urdu and English speech. Keep English words in English."_s,
     66},
};

class Recognition : public testing::TestWithParam<RecognitionCase>
{
};

TEST_P(Recognition, CodesKeyAndCodeMixedHint)
{
    const RecognitionCase &row = GetParam();
    const SpokenLanguage language = SpokenLanguage::lookup(row.code);
    // Must stop the test: a code that lookup() does not know would come back as English, and the
    // checks below would then describe the wrong language.
    ASSERT_EQ(language.code, row.code);
    EXPECT_EQ(language.isEnglish(), row.code == u"en"_s);
    EXPECT_EQ(language.recognitionLanguageCodes(), row.recognitionCodes);
    EXPECT_EQ(language.recognitionKey(), row.recognitionKey);
    EXPECT_EQ(language.codeMixedHint(), row.hint);
    // An absent hint and an empty one both count as zero here; the comparison above is what tells
    // them apart.
    EXPECT_EQ(language.codeMixedHint().value_or(QString()).size(), row.hintLength);
}

INSTANTIATE_TEST_SUITE_P(SpokenLanguage, Recognition, testing::ValuesIn(kRecognitionCases),
                         [](const auto &info) { return info.param.name; });

// Decoding takes the four texts as they stand, without matching them to a built-in. The code "EN"
// is therefore not English, and encoding gives back the same object.
TEST(SpokenLanguage, DecodedLanguageStaysAsDecoded)
{
    const std::optional<QJsonObject> object = json::decodeObject(QByteArrayView(
        R"({"code":"EN","name":"Elvish","nativeName":"Quenya","script":"Tengwar"})"));
    const std::optional<SpokenLanguage> language = SpokenLanguage::fromJson(object.value());
    ASSERT_TRUE(language);
    EXPECT_EQ(*language, (SpokenLanguage{u"EN"_s, u"Elvish"_s, u"Quenya"_s, u"Tengwar"_s}));
    EXPECT_FALSE(language->isEnglish());
    EXPECT_EQ(language->toJson(), object.value());

    // The four keys are required: a missing native name is refused, not filled in from the
    // built-in with the same code.
    EXPECT_FALSE(SpokenLanguage::fromJson(
        json::decodeObject(QByteArrayView(R"({"code":"en","name":"English","script":"Latin"})"))
            .value()));
    // A native name that is a number is refused and not converted to text.
    EXPECT_FALSE(SpokenLanguage::fromJson(
        json::decodeObject(
            QByteArrayView(R"({"code":"en","name":"English","nativeName":1,"script":"Latin"})"))
            .value()));
}

struct TargetCase
{
    const char *name;
    TargetLanguage target;
    QString raw;
    QString title;
    QString shortTitle;
    // Differs from shortTitle for asSpoken alone, where Hindi speech gives "Roman" in place of "as
    // said".
    QString shortTitleForHindi;
    // True for targets that name their own language; false for the two that follow what was
    // spoken.
    bool fixed;
};

const TargetCase kTargetCases[] = {
    {"asTranscribed", TargetLanguage::asTranscribed, u"asTranscribed"_s, u"same as spoken"_s,
     u"same as spoken"_s, u"same as spoken"_s, false},
    {"asSpoken", TargetLanguage::asSpoken, u"asSpoken"_s, u"same language \u00B7 Roman script"_s,
     u"as said"_s, u"Roman"_s, false},
    {"english", TargetLanguage::english, u"english"_s, u"English"_s, u"EN"_s, u"EN"_s, true},
    {"hinglish", TargetLanguage::hinglish, u"hinglish"_s, u"Hinglish"_s, u"hinglish"_s,
     u"hinglish"_s, true},
    {"hindi", TargetLanguage::hindi, u"hindi"_s, u"Hindi (\u0939\u093F\u0928\u094D\u0926\u0940)"_s,
     u"\u0939\u093F\u0902"_s, u"\u0939\u093F\u0902"_s, true},
};

class TargetLanguages : public testing::TestWithParam<TargetCase>
{
};

TEST_P(TargetLanguages, RawValueAndLabels)
{
    const TargetCase &row = GetParam();
    EXPECT_EQ(row.target.toRaw(), row.raw);
    EXPECT_EQ(TargetLanguage::fromRaw(row.raw), row.target);
    EXPECT_EQ(row.target.title(), row.title);
    // The full title stays the same when a spoken language is passed, unlike the short one.
    EXPECT_EQ(row.target.title(SpokenLanguage::hindi()), row.title);
    EXPECT_EQ(row.target.shortTitle(), row.shortTitle);
    // Passing English gives the same label as passing no language.
    EXPECT_EQ(row.target.shortTitle(SpokenLanguage::english()), row.shortTitle);
    EXPECT_EQ(row.target.shortTitle(SpokenLanguage::hindi()), row.shortTitleForHindi);
    EXPECT_EQ(row.target.isFixedLanguage(), row.fixed);
}

INSTANTIATE_TEST_SUITE_P(SpokenLanguage, TargetLanguages, testing::ValuesIn(kTargetCases),
                         [](const auto &info) { return info.param.name; });

TEST(SpokenLanguage, TargetLanguagesInCaseOrderAndNoOtherRawValue)
{
    QStringList raws;
    for (const TargetLanguage target : TargetLanguage::allCases())
        raws.append(target.toRaw());
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(raws, (QStringList{u"asTranscribed"_s, u"asSpoken"_s, u"english"_s, u"hinglish"_s,
                                 u"hindi"_s}));
    // Raw values are matched with their case, so the title "English" does not stand in for
    // "english".
    EXPECT_FALSE(TargetLanguage::fromRaw(u"English"));
    EXPECT_FALSE(TargetLanguage::fromRaw(u"as_spoken"));
    // 13 units for "same language", 3 for the middle dot with its spaces and 12 for "Roman
    // script". A dot stored in a wrong encoding would change the sum.
    EXPECT_EQ(TargetLanguage(TargetLanguage::asSpoken).title().size(), 28);
}

} // namespace
