/*
 * Builds the formats from one constant table and lets other code look them up by id, store them as
 * JSON and hash them. knownShapes() turns the table into OutputShape values once, and builtIns(),
 * defaultShape() and builtIn() read that list, so row order decides what is offered and which
 * format is the default. Symbol and subtitle are not kept in an OutputShape; they are looked up by
 * id at each call, with fixed values for ids that have no row.
 */
#include "WritingChoices/OutputShape.h"

#include "Codec/JsonCodec.h"
#include "WritingChoices/Prompts.h"

#include <QHashFunctions>
#include <QStringBuilder>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

struct ShapeRow
{
    QStringView id;
    QStringView name;
    QStringView chipName;
    bool usesMarkdown;
    QStringView symbolName;
    QStringView subtitle;
    // Points at the text instead of holding it: the texts are defined in another source file, so
    // only their addresses are constant expressions here, and this constexpr table needs constant
    // expressions.
    const QStringView *instructions;
};

// The offered formats in list order, then the four retired ones.
constexpr ShapeRow kShapes[] = {
    {u"message", u"message", u"message", false, u"message", u"Everyday conversations",
     &Prompts::messageShape},
    {u"note", u"note", u"note", true, u"note.text", u"Organize your thoughts", &Prompts::noteShape},
    {u"prd", u"prd", u"prd", true, u"doc.text", u"Requirements and open questions",
     &Prompts::prdShape},
    {u"todo", u"to-do list", u"to-do", true, u"checklist", u"An actionable checklist",
     &Prompts::todoShape},
    {u"prompt", u"prompt", u"prompt", true, u"text.bubble", u"Clear instructions for AI",
     &Prompts::promptShape},
    {u"coding-prompt", u"coding prompt", u"coding prompt", true,
     u"chevron.left.forwardslash.chevron.right", u"Tasks, context and constraints",
     &Prompts::codingPromptShape},
    {u"email", u"email", u"email", false, u"envelope", u"Clear email paragraphs",
     &Prompts::emailShape},
    {u"slack", u"slack message", u"slack", false, u"number", u"A concise team update",
     &Prompts::slackShape},
    {u"bullets", u"bullet list", u"bullets", true, u"list.bullet", u"One idea per bullet",
     &Prompts::bulletsShape},
    {u"steps", u"steps", u"steps", true, u"list.number", u"Actions in order", &Prompts::stepsShape},
    {u"tldr", u"tl;dr", u"tl;dr", false, u"text.alignleft", u"Just the key points",
     &Prompts::tldrShape},
    {u"post", u"post", u"post", false, u"quote.bubble", u"A short social post",
     &Prompts::postShape},
};

// Covers the rows from message to slack. A newly offered format must go before bullets and raise
// this number, or builtIns() cuts the list in the wrong place.
constexpr qsizetype kOfferedCount = 8;
constexpr QStringView kCustomSymbolName = u"doc.text";
constexpr QStringView kCustomSubtitle = u"Your custom format";

struct SuggestionRow
{
    DictationContext::Field::Value field;
    QStringView shapeID;
};

// Kinds of field that suggest a format; the others suggest none.
constexpr SuggestionRow kSuggestions[] = {
    {DictationContext::Field::message, u"message"},
    {DictationContext::Field::search, u"message"},
    {DictationContext::Field::email, u"email"},
    {DictationContext::Field::note, u"note"},
};

// Gives null for an id outside the table, such as that of a custom format, so callers must test
// the result.
const ShapeRow *rowFor(QStringView id)
{
    for (const ShapeRow &row : kShapes) {
        if (id == row.id)
            return &row;
    }
    return nullptr;
}

// Trims spaces and tabs but keeps line breaks.
QString trimmedOfSpaces(const QString &text)
{
    // Separator_Space takes in the no-break space as well as the plain one. A line break stops the
    // trimming, so " a\n " becomes "a\n".
    const auto isSpace = [](QChar character) {
        return character == u'\t' || character.category() == QChar::Separator_Space;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

// The parameter name has already been moved from when chipName is set, so the fallback reads
// this->name. That works because name is declared before chipName and members are initialised in
// declaration order.
OutputShape::OutputShape(QString id, QString name, std::optional<QString> chipName,
                         QString instructions, std::optional<QString> customInstructions,
                         bool usesMarkdown)
    : id(std::move(id)), name(std::move(name)), chipName(chipName.value_or(this->name)),
      instructions(std::move(instructions)), customInstructions(std::move(customInstructions)),
      usesMarkdown(usesMarkdown)
{
}

const QList<OutputShape> &OutputShape::knownShapes()
{
    static const QList<OutputShape> shapes = [] {
        QList<OutputShape> list;
        for (const ShapeRow &row : kShapes) {
            list.append(OutputShape(row.id.toString(), row.name.toString(), row.chipName.toString(),
                                    row.instructions->toString(), std::nullopt, row.usesMarkdown));
        }
        return list;
    }();
    return shapes;
}

const QList<OutputShape> &OutputShape::builtIns()
{
    static const QList<OutputShape> shapes = knownShapes().first(kOfferedCount);
    return shapes;
}

const OutputShape &OutputShape::defaultShape()
{
    return knownShapes().first();
}

// Retired ids resolve too: "bullets" is found here although builtIns() leaves it out, while
// "Message" gives nullopt.
std::optional<OutputShape> OutputShape::builtIn(QStringView id)
{
    for (const OutputShape &shape : knownShapes()) {
        if (shape.id == id)
            return shape;
    }
    return std::nullopt;
}

std::optional<QString> OutputShape::suggestedID(DictationContext::Field field)
{
    for (const SuggestionRow &row : kSuggestions) {
        if (row.field == field)
            return row.shapeID.toString();
    }
    return std::nullopt;
}

// A description that is missing or only whitespace leaves the stored instructions in force;
// otherwise it replaces them whole. The name " Haiku " with the description "three lines" gives
// "Shape: Haiku.\nthree lines", and a blank name drops the header.
QString OutputShape::effectiveInstructions() const
{
    if (!customInstructions)
        return instructions;
    QString description = customInstructions->trimmed();
    if (description.isEmpty())
        return instructions;
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return description;
    return u"Shape: " % trimmedName % u".\n" % description;
}

QString OutputShape::chipLabel() const
{
    QString label = trimmedOfSpaces(chipName);
    return label.isEmpty() ? name : label;
}

QString OutputShape::symbolName() const
{
    const ShapeRow *row = rowFor(id);
    return (row ? row->symbolName : kCustomSymbolName).toString();
}

QString OutputShape::subtitle() const
{
    const ShapeRow *row = rowFor(id);
    return (row ? row->subtitle : kCustomSubtitle).toString();
}

// The chip name starts empty, so chipLabel() shows the name given later. No id in the table starts
// with "shape-", so symbolName() and subtitle() give their custom values.
OutputShape OutputShape::makeCustom()
{
    const QString suffix = json::uuidText(QUuid::createUuid()).left(8).toLower();
    return OutputShape(u"shape-"_s + suffix, {}, QString(), {}, std::nullopt, false);
}

QJsonObject OutputShape::toJson() const
{
    QJsonObject object{{"id"_L1, id},
                       {"name"_L1, name},
                       {"chipName"_L1, chipName},
                       {"instructions"_L1, instructions},
                       {"usesMarkdown"_L1, usesMarkdown}};
    json::insertOptional(object, "customInstructions"_L1, customInstructions);
    return object;
}

// The fields are read by key and ok() is asked only after the last read, so one check covers them
// all. The stored instructions are taken as they are, even for an id that has a row in the table.
std::optional<OutputShape> OutputShape::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    OutputShape shape(reader.string("id"_L1), reader.string("name"_L1),
                      reader.optionalString("chipName"_L1),
                      reader.optionalString("instructions"_L1).value_or(QString()),
                      reader.optionalString("customInstructions"_L1),
                      reader.optionalBoolean("usesMarkdown"_L1).value_or(false));
    if (!reader.ok())
        return std::nullopt;
    return shape;
}

// Hashes the same fields that operator== compares. The has_value() flag keeps an absent
// description apart from an empty one, which compare as different.
size_t qHash(const OutputShape &shape, size_t seed) noexcept
{
    return qHashMulti(seed, shape.id, shape.name, shape.chipName, shape.instructions,
                      shape.customInstructions.has_value(),
                      shape.customInstructions.value_or(QString()), shape.usesMarkdown);
}

} // namespace talmora
