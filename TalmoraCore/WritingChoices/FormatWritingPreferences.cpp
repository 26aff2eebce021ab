/*
 * Supplies the default writing preferences for a format and their JSON form. The defaults differ
 * between formats in the tone alone; casing, punctuation and the missing language override are the
 * same for all.
 */
#include "WritingChoices/FormatWritingPreferences.h"

#include "Codec/JsonCodec.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

struct DefaultToneRow
{
    QStringView formatID;
    QStringView toneID;
};

// Formats whose default tone is not "clean".
constexpr DefaultToneRow kDefaultTones[] = {
    {u"email", u"formal"},
    {u"prd", u"formal"},
    {u"slack", u"casual"},
};

constexpr QStringView kFallbackToneID = u"clean";

} // namespace

FormatWritingPreferences FormatWritingPreferences::defaults(QStringView formatID)
{
    QStringView toneID = kFallbackToneID;
    // Ids are compared exactly: "email" gives "formal", while "Email" or an unknown id keeps
    // "clean".
    for (const DefaultToneRow &row : kDefaultTones) {
        if (row.formatID == formatID)
            toneID = row.toneID;
    }
    return {toneID.toString(), Casing::normal, PunctuationStyle::standard, std::nullopt};
}

QJsonObject FormatWritingPreferences::toJson() const
{
    QJsonObject object{{"toneID"_L1, toneID},
                       {"casing"_L1, casing.toRaw()},
                       {"punctuation"_L1, punctuation.toRaw()}};
    // With no override the key is omitted, and fromJson reads it as optional.
    if (outputLanguageOverride)
        object.insert("outputLanguageOverride"_L1, outputLanguageOverride->toRaw());
    return object;
}

std::optional<FormatWritingPreferences>
FormatWritingPreferences::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    // The values fill the members by position, so the reads must stay in the order in which the
    // struct declares its fields.
    FormatWritingPreferences preferences{
        reader.string("toneID"_L1), reader.raw<Casing>("casing"_L1, Casing::fromRaw),
        reader.raw<PunctuationStyle>("punctuation"_L1, PunctuationStyle::fromRaw),
        reader.optionalRaw<TargetLanguage>("outputLanguageOverride"_L1, TargetLanguage::fromRaw)};
    if (!reader.ok())
        return std::nullopt;
    return preferences;
}

} // namespace talmora
