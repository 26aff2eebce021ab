/*
 * Defines the fixed tones, builds custom ones and turns a tone into prompt text, a transcription
 * key or JSON. One table feeds a list built on first use, and the named accessors and the offered
 * list are both taken from it by position. Instruction text passes through effectiveInstructions,
 * where a custom description wins over the stored instructions, before systemPrompt joins it to
 * the base text. Stored ids are replaced just by canonicalID, so fromJson keeps a retired id as it
 * was written.
 */
#include "WritingChoices/WritingMode.h"

#include "Codec/JsonCodec.h"
#include "WritingChoices/Prompts.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QStringBuilder>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

struct ToneRow
{
    QStringView id;
    QStringView name;
    QStringView emoji;
    // The retired Hinglish tones listen for Hindi and English with the Hinglish hint.
    bool hinglish;
    // A pointer, because the table is constexpr and the prompt texts are defined elsewhere: their
    // addresses are constant expressions here, their values are not.
    const QStringView *instructions;
};

// The built-in tones in list order, then the two retired ones.
constexpr ToneRow kTones[] = {
    {u"clean", u"clean", u"\u26A1\uFE0F", false, &Prompts::cleanTone},
    {u"casual", u"casual", u"\U0001F4AC", false, &Prompts::casualTone},
    {u"formal", u"formal", u"\U0001F454", false, &Prompts::formalTone},
    {u"flirty", u"flirty", u"\U0001F609", false, &Prompts::flirtyTone},
    {u"funny", u"funny", u"\U0001F604", false, &Prompts::funnyTone},
    {u"hinglish-formal", u"hinglish formal", u"\U0001FAB7", true, &Prompts::hinglishFormalTone},
    {u"hinglish-casual", u"hinglish casual", u"\U0001FAF6", true, &Prompts::hinglishCasualTone},
};

// How many leading rows builtIns offers. A new offered tone goes before the retired rows and
// raises this count.
constexpr qsizetype kOfferedCount = 5;

const QList<WritingMode> &definedTones()
{
    // Built once and never changed, so the references that the accessors return stay valid while
    // the program runs.
    static const QList<WritingMode> tones = [] {
        QList<WritingMode> list;
        for (const ToneRow &row : kTones) {
            list.append(WritingMode(
                row.id.toString(), row.name.toString(), row.emoji.toString(),
                row.hinglish ? QStringList{u"hi"_s, u"en"_s} : QStringList{u"en"_s},
                row.hinglish ? std::optional(Prompts::hinglishHint.toString()) : std::nullopt,
                row.instructions->toString(), std::nullopt));
        }
        return list;
    }();
    return tones;
}

} // namespace

WritingMode::WritingMode(QString id, QString name, QString emoji,
                         QStringList transcriptionLanguages,
                         std::optional<QString> transcriptionPrompt, QString instructions,
                         std::optional<QString> customInstructions)
    : id(std::move(id)), name(std::move(name)), emoji(std::move(emoji)),
      transcriptionLanguages(std::move(transcriptionLanguages)),
      transcriptionPrompt(std::move(transcriptionPrompt)), instructions(std::move(instructions)),
      customInstructions(std::move(customInstructions))
{
}

const WritingMode &WritingMode::clean()
{
    // This and the accessors below use fixed row positions, so inserting or moving a row in kTones
    // means renumbering them.
    return definedTones()[0];
}

const WritingMode &WritingMode::casual()
{
    return definedTones()[1];
}

const WritingMode &WritingMode::formal()
{
    return definedTones()[2];
}

const WritingMode &WritingMode::flirty()
{
    return definedTones()[3];
}

const WritingMode &WritingMode::funny()
{
    return definedTones()[4];
}

const WritingMode &WritingMode::hinglishFormal()
{
    return definedTones()[5];
}

const WritingMode &WritingMode::hinglishCasual()
{
    return definedTones()[6];
}

const QList<WritingMode> &WritingMode::builtIns()
{
    // A separate static list, since the function returns a reference and first() creates a new
    // list.
    static const QList<WritingMode> tones = definedTones().first(kOfferedCount);
    return tones;
}

QString WritingMode::canonicalID(const QString &id)
{
    // One pass with no second lookup: "cool" becomes "casual" and is returned at once, so a
    // replacement must not itself be a stored alias.
    for (const Alias &alias : aliases) {
        if (id == alias.storedID)
            return alias.replacementID.toString();
    }
    return id;
}

QString WritingMode::effectiveInstructions() const
{
    // A description of spaces alone falls through to the instructions. For a new custom tone those
    // are empty too, so the result is an empty string.
    if (customInstructions) {
        QString description = customInstructions->trimmed();
        if (!description.isEmpty())
            return description;
    }
    return instructions;
}

QString WritingMode::systemPrompt() const
{
    return Prompts::dictationBase % u"\n\n" % effectiveInstructions();
}

QString WritingMode::transcriptionKey() const
{
    // An English tone without a hint gives "en|", and a Hinglish one gives "hi+en|" plus the hint.
    // A missing hint and an empty one share the same key.
    return transcriptionLanguages.join(u'+') % u'|' % transcriptionPrompt.value_or(QString());
}

WritingMode WritingMode::makeCustom()
{
    // Eight characters of a new UUID keep the id short, and the prefix keeps it apart from the
    // built-in ids.
    const QString suffix = json::uuidText(QUuid::createUuid()).left(8).toLower();
    return WritingMode(u"tone-"_s + suffix, {}, {}, {u"en"_s}, std::nullopt, {}, std::nullopt);
}

QJsonObject WritingMode::toJson() const
{
    QJsonObject object{
        {"id"_L1, id},
        {"name"_L1, name},
        {"emoji"_L1, emoji},
        {"transcriptionLanguages"_L1, QJsonArray::fromStringList(transcriptionLanguages)},
        {"instructions"_L1, instructions}};
    json::insertOptional(object, "transcriptionPrompt"_L1, transcriptionPrompt);
    json::insertOptional(object, "customInstructions"_L1, customInstructions);
    return object;
}

std::optional<WritingMode> WritingMode::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    WritingMode mode;
    mode.id = reader.string("id"_L1);
    mode.name = reader.string("name"_L1);
    mode.emoji = reader.string("emoji"_L1);
    for (const QJsonValue &language : reader.array("transcriptionLanguages"_L1)) {
        // One entry that is not a string rejects the whole tone, rather than being dropped or read
        // as empty text.
        if (!language.isString())
            return std::nullopt;
        mode.transcriptionLanguages.append(language.toString());
    }
    mode.transcriptionPrompt = reader.optionalString("transcriptionPrompt"_L1);
    mode.instructions = reader.string("instructions"_L1);
    mode.customInstructions = reader.optionalString("customInstructions"_L1);
    // Checked after the last read, so one test covers the fields above and no partly read tone is
    // returned.
    if (!reader.ok())
        return std::nullopt;
    return mode;
}

size_t qHash(const WritingMode &mode, size_t seed) noexcept
{
    // Hashes the same seven fields that the defaulted equality compares, so equal tones hash
    // alike. The has_value flags feed in the difference between a missing optional and an empty
    // one, which equality also tells apart.
    return qHashMulti(seed, mode.id, mode.name, mode.emoji, mode.transcriptionLanguages,
                      mode.transcriptionPrompt.has_value(),
                      mode.transcriptionPrompt.value_or(QString()), mode.instructions,
                      mode.customInstructions.has_value(),
                      mode.customInstructions.value_or(QString()));
}

} // namespace talmora
