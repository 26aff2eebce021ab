/*
 * Builds snapshots and converts them to and from JSON. The constructor settles the punctuation
 * style, so the stored member is concrete even when the caller gives none. fromJson reads the
 * fields through one reader, checks it once, and ends in the same constructor, so decoded and
 * directly built snapshots follow the same rule.
 */
#include "WritingChoices/DictationWritingSnapshot.h"

#include "Codec/JsonCodec.h"
#include "WritingChoices/DictationRoute.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// A given style wins over the casing: lowercase with standard stays standard, while lowercase with
// no style becomes minimal.
PunctuationStyle punctuationFor(Casing casing, std::optional<PunctuationStyle> punctuation)
{
    if (punctuation)
        return *punctuation;
    return casing == Casing::lowercase ? PunctuationStyle::minimal : PunctuationStyle::standard;
}

} // namespace

// Inside the initialisers' parentheses the names mean the parameters, not the members, so
// punctuationFor receives the optional argument.
DictationWritingSnapshot::DictationWritingSnapshot(
    DictationProcessingMode processing, WritingMode mode, OutputShape shape, PolishLevel polish,
    Casing casing, std::optional<PunctuationStyle> punctuation, SpokenLanguage spoken,
    TargetLanguage target, std::optional<STTEnginePreference> speechPreference)
    : processing(processing), mode(std::move(mode)), shape(std::move(shape)), polish(polish),
      casing(casing), punctuation(punctuationFor(casing, punctuation)), spoken(std::move(spoken)),
      target(target), speechPreference(speechPreference)
{
}

DictationRoute DictationWritingSnapshot::route() const
{
    return DictationRoute::resolve(processing, mode, shape, polish, spoken, target);
}

QJsonObject DictationWritingSnapshot::toJson() const
{
    QJsonObject object{
        {"processing"_L1, processing.toRaw()}, {"mode"_L1, mode.toJson()},
        {"shape"_L1, shape.toJson()},          {"polish"_L1, polish.toRaw()},
        {"casing"_L1, casing.toRaw()},         {"punctuation"_L1, punctuation.toRaw()},
        {"spoken"_L1, spoken.toJson()},        {"target"_L1, target.toRaw()}};
    // Without a preference the key is left out, which fromJson accepts because it reads it as
    // optional.
    if (speechPreference)
        object.insert("speechPreference"_L1, speechPreference->toRaw());
    return object;
}

std::optional<DictationWritingSnapshot>
DictationWritingSnapshot::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    const auto processing =
        reader.raw<DictationProcessingMode>("processing"_L1, DictationProcessingMode::fromRaw);
    auto mode = reader.record<WritingMode>("mode"_L1);
    auto shape = reader.record<OutputShape>("shape"_L1);
    const auto polish = reader.raw<PolishLevel>("polish"_L1, PolishLevel::fromRaw);
    const auto casing = reader.raw<Casing>("casing"_L1, Casing::fromRaw);
    // Optional, so a record without this key takes its style from the casing in the constructor.
    const auto punctuation =
        reader.optionalRaw<PunctuationStyle>("punctuation"_L1, PunctuationStyle::fromRaw);
    auto spoken = reader.record<SpokenLanguage>("spoken"_L1);
    const auto target = reader.raw<TargetLanguage>("target"_L1, TargetLanguage::fromRaw);
    const auto speechPreference = reader.optionalRaw<STTEnginePreference>(
        "speechPreference"_L1, STTEnginePreference::fromRaw);
    // The reads above run on without checking for failure, so none of their values may be used
    // before this test.
    if (!reader.ok())
        return std::nullopt;
    return DictationWritingSnapshot(processing, std::move(mode), std::move(shape), polish, casing,
                                    punctuation, std::move(spoken), target, speechPreference);
}

} // namespace talmora
