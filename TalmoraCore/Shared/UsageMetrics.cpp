#include "Shared/UsageMetrics.h"

#include "Shared/TextCharacters.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

bool isApostrophe(QStringView character)
{
    return character == u"'" || character == u"\u2019";
}

bool isWordCharacter(QStringView character)
{
    return characters::isLetter(character) || characters::isNumber(character) ||
           isApostrophe(character);
}

void appendTrimmed(QStringList &words, QStringView word)
{
    while (!word.isEmpty() && (word.front() == u'\'' || word.front() == u'\u2019'))
        word = word.sliced(1);
    while (!word.isEmpty() && (word.back() == u'\'' || word.back() == u'\u2019'))
        word.chop(1);
    if (!word.isEmpty())
        words.append(word.toString());
}

} // namespace

QStringList UsageMetrics::words(QStringView text)
{
    const QString lowered = text.toString().toLower();
    QStringList found;
    qsizetype start = 0;
    qsizetype end = 0;
    for (const QStringView character : characters::split(lowered)) {
        if (isWordCharacter(character)) {
            end += character.size();
            continue;
        }
        appendTrimmed(found, QStringView(lowered).sliced(start, end - start));
        end += character.size();
        start = end;
    }
    appendTrimmed(found, QStringView(lowered).sliced(start, end - start));
    return found;
}

namespace RealtimeTranscriptionUsage {

std::optional<double> seconds(const QJsonObject &event)
{
    const QJsonValue usage = event.value("usage"_L1);
    if (!usage.isObject())
        return std::nullopt;
    const QJsonObject object = usage.toObject();
    if (object.value("type"_L1) != QJsonValue("duration"_L1))
        return std::nullopt;
    // JSON numbers arrive as doubles, whole or not.
    const QJsonValue value = object.value("seconds"_L1);
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        return std::nullopt;
    return value.toDouble();
}

} // namespace RealtimeTranscriptionUsage

} // namespace talmora
