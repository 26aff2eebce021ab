/*
 * Converts a dictionary entry to and from a JSON object; both directions must use the same three
 * keys.
 */
#include "WritingChoices/DictionaryEntry.h"

#include "Codec/JsonCodec.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QJsonObject DictionaryEntry::toJson() const
{
    // spokenAs is written even when empty, so the key is present in each record written.
    return {{"id"_L1, json::uuidText(id)}, {"word"_L1, word}, {"spokenAs"_L1, spokenAs}};
}

std::optional<DictionaryEntry> DictionaryEntry::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    DictionaryEntry entry;
    entry.id = reader.uuid("id"_L1);
    entry.word = reader.string("word"_L1);
    entry.spokenAs = reader.string("spokenAs"_L1);
    if (!reader.ok())
        return std::nullopt;
    return entry;
}

} // namespace talmora
