/*
 * Stores a snippet as a JSON object and reads it back, checking the reader once after all three
 * fields so that a failed read gives nullopt, not a partly filled snippet.
 */
#include "WritingChoices/TextSnippet.h"

#include "Codec/JsonCodec.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QJsonObject TextSnippet::toJson() const
{
    return {{"id"_L1, json::uuidText(id)}, {"cue"_L1, cue}, {"text"_L1, text}};
}

std::optional<TextSnippet> TextSnippet::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    TextSnippet snippet;
    snippet.id = reader.uuid("id"_L1);
    snippet.cue = reader.string("cue"_L1);
    snippet.text = reader.string("text"_L1);
    if (!reader.ok())
        return std::nullopt;
    return snippet;
}

} // namespace talmora
