/*
 * Compares and serialises the text around a cursor. Two comparisons exist: the defaulted equality
 * is exact, while matches treats absent and empty surrounding text alike but demands that both
 * sides carry some text.
 */
#include "Shared/KeyboardTextTarget.h"

#include "Codec/JsonCodec.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// Tests presence, not content: an empty string that is present counts as text.
bool carriesText(const KeyboardTextTarget &target)
{
    return target.before || target.after || target.selection;
}

} // namespace

KeyboardTextTarget::KeyboardTextTarget(QUuid documentID, std::optional<QString> before,
                                       std::optional<QString> after,
                                       std::optional<QString> selection)
    : documentID(documentID), before(std::move(before)), after(std::move(after))
{
    if (selection && !selection->isEmpty())
        this->selection = std::move(selection);
}

bool KeyboardTextTarget::matches(const KeyboardTextTarget &other) const
{
    // An absent before equals an empty one, but selections must agree exactly. Two targets of the
    // same document with all three texts absent do not match, because nothing confirms the place.
    return documentID == other.documentID && selection == other.selection &&
           before.value_or(QString()) == other.before.value_or(QString()) &&
           after.value_or(QString()) == other.after.value_or(QString()) && carriesText(*this) &&
           carriesText(other);
}

QJsonObject KeyboardTextTarget::toJson() const
{
    QJsonObject object{{"documentID"_L1, json::uuidText(documentID)}};
    json::insertOptional(object, "before"_L1, before);
    json::insertOptional(object, "after"_L1, after);
    json::insertOptional(object, "selection"_L1, selection);
    return object;
}

std::optional<KeyboardTextTarget> KeyboardTextTarget::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    const QUuid documentID = reader.uuid("documentID"_L1);
    KeyboardTextTarget target(documentID, reader.optionalString("before"_L1),
                              reader.optionalString("after"_L1), std::nullopt);
    // Stored fields are taken as they are: only the initializer drops an empty selection.
    target.selection = reader.optionalString("selection"_L1);
    // The reader gathers failures from all the reads above, so one check at the end covers them.
    if (!reader.ok())
        return std::nullopt;
    return target;
}

} // namespace talmora
