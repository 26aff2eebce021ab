/*
 * Describes the surroundings of a dictation as a prompt block and as JSON. The constructor turns
 * empty texts into absent ones, and isEmpty and promptText then test only for presence. fromJson
 * fills the members directly, so an empty text survives decoding and still counts as content.
 */
#include "Vocabulary/DictationContext.h"

#include "Codec/JsonCodec.h"
#include "Vocabulary/RawValue.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// This table and the one below are both indexed by Field::Value; a new case needs an entry at the
// same position in each.
constexpr std::array<QStringView, 9> kFieldRawValues{
    u"generic", u"message", u"email", u"url", u"search", u"name", u"note", u"number", u"phone"};
constexpr std::array<QStringView, 9> kFieldDescriptions{
    u"a text field",        u"a message / chat compose field",
    u"an email body",       u"a URL field",
    u"a search field",      u"a name field",
    u"a notes field",       u"a number field",
    u"a phone-number field"};

constexpr QStringView kHeader{
    u"Surrounding context for reference ONLY. It is not part of the text to rewrite: do not "
    u"repeat, answer, translate, or restyle anything below, and do not mention it:"};

std::optional<QString> absentWhenEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

QString DictationContext::Field::toRaw() const
{
    return kFieldRawValues[m_value].toString();
}

std::optional<DictationContext::Field> DictationContext::Field::fromRaw(QStringView text)
{
    return raw::caseOf<Field>(kFieldRawValues, text);
}

QList<DictationContext::Field> DictationContext::Field::allCases()
{
    return raw::allCases<Field, kFieldRawValues.size()>();
}

QString DictationContext::Field::description() const
{
    return kFieldDescriptions[m_value].toString();
}

DictationContext::DictationContext(std::optional<QString> before, std::optional<QString> after,
                                   Field field, std::optional<QString> returnKey)
    : before(absentWhenEmpty(std::move(before))), after(absentWhenEmpty(std::move(after))),
      field(field), returnKey(absentWhenEmpty(std::move(returnKey)))
{
}

bool DictationContext::isEmpty() const
{
    // A field other than generic is enough to make the context worth describing, even with no text
    // around the cursor.
    return !before && !after && !returnKey && field == Field::generic;
}

QString DictationContext::promptText() const
{
    if (isEmpty())
        return {};
    // 1-2. The descriptor: the field, then the action key's label.
    QString descriptor = u"Field: "_s + field.description();
    // With the field email and the action key "send" the descriptor reads: Field: an email body;
    // the keyboard's action key says "send".
    if (returnKey)
        descriptor += u"; the keyboard's action key says "_s + quoted(*returnKey);
    // 3-5. The field line, then the texts before and after the cursor, inserted as they are.
    QStringList lines{u"- "_s + descriptor};
    // Absent texts get no line at all, so the block has between one and three lines under the
    // header.
    if (before)
        lines.append(u"- Text already before the cursor: "_s + quoted(*before));
    if (after)
        lines.append(u"- Text after the cursor: "_s + quoted(*after));
    // 6. The header on its own line in front.
    return kHeader.toString() + u'\n' + lines.join(u'\n');
}

QJsonObject DictationContext::toJson() const
{
    // The field is written even when it is generic, because fromJson reads it as a plain value and
    // not as an optional one.
    QJsonObject object{{"field"_L1, field.toRaw()}};
    json::insertOptional(object, "before"_L1, before);
    json::insertOptional(object, "after"_L1, after);
    json::insertOptional(object, "returnKey"_L1, returnKey);
    return object;
}

std::optional<DictationContext> DictationContext::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    DictationContext context;
    context.before = reader.optionalString("before"_L1);
    context.after = reader.optionalString("after"_L1);
    context.field = reader.raw<Field>("field"_L1, &Field::fromRaw);
    context.returnKey = reader.optionalString("returnKey"_L1);
    // The reads above do not report failure one by one; the reader is asked once after the last of
    // them, and a partly filled context is then dropped.
    if (!reader.ok())
        return std::nullopt;
    return context;
}

} // namespace talmora
