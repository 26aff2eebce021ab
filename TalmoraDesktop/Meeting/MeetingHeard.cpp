/*
 * Writes kept meetings as JSON and reads them back. MeetingRecovery wraps a list of MeetingHeard
 * records, and both directions go through toJson and fromJson, with dates held as seconds counted
 * from the start of 2001. Reading is all or nothing: one date, segment or note id that cannot be
 * used refuses the meeting, and one refused meeting refuses the whole recovery.
 */
#include "Meeting/MeetingHeard.h"

#include "Codec/JsonCodec.h"
#include "Notes/MeetingNotes.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// Dates are seconds since 2001-01-01 00:00:00 UTC.
constexpr double referenceOffset = 978'307'200.0;

double referenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceOffset;
}

// The years the program writes and shows dates in: 1 to 9999.
const QDateTime earliestDate(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
const QDateTime latestDate(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());

// Absent for a time outside those years: rounding it to milliseconds would overflow into a
// date that was never meant.
std::optional<QDateTime> fromReferenceSeconds(double seconds)
{
    // For example, 86400.5 becomes 978393600500 milliseconds since 1970, which is half a second
    // into 2 January 2001 UTC.
    const double milliseconds = (seconds + referenceOffset) * 1000.0;
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(milliseconds >= double(earliestDate.toMSecsSinceEpoch()) &&
          milliseconds <= double(latestDate.toMSecsSinceEpoch())))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(milliseconds), QTimeZone::utc());
}

// JSON has no form for a number that is not finite: such a value would make the whole record
// unreadable, so it is kept as the start of the meeting.
double finite(double seconds)
{
    return std::isfinite(seconds) ? seconds : 0.0;
}

} // namespace

bool MeetingHeard::hasText() const
{
    // The segments are turned into paragraphs rather than counted, so segments that yield no
    // paragraph are not taken for text.
    return !MeetingNotes::paragraphs(segments).isEmpty() || !partial.isEmpty();
}

QJsonObject MeetingHeard::toJson() const
{
    QJsonArray segmentArray;
    for (const MeetingSegment &segment : segments)
        segmentArray.append(MeetingSegment{finite(segment.start), segment.text}.toJson());
    QJsonObject object{
        {u"id"_s, id},
        {u"started"_s, finite(referenceSeconds(started))},
        {u"segments"_s, segmentArray},
        {u"ids"_s, QJsonArray::fromStringList(ids)},
        {u"transcriptSaved"_s, transcriptSaved},
        {u"partial"_s, partial},
        {u"partialTime"_s, finite(partialTime)},
    };
    // The key is left out when there is no summary, so reading gives back an absent summary and
    // not an empty one.
    if (summary)
        object.insert(u"summary"_s, *summary);
    return object;
}

std::optional<MeetingHeard> MeetingHeard::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    MeetingHeard heard;
    const std::optional<QDateTime> started = fromReferenceSeconds(reader.number("started"_L1));
    if (!started)
        return std::nullopt;
    heard.started = *started;
    for (const QJsonValue &value : reader.array("segments"_L1)) {
        std::optional<MeetingSegment> segment = MeetingSegment::fromJson(value.toObject());
        // toObject gives an empty object for a value of another kind, so the kind is checked as
        // well.
        if (!value.isObject() || !segment)
            return std::nullopt;
        heard.segments.append(std::move(*segment));
    }
    if (const std::optional<QJsonArray> ids = reader.optionalArray("ids"_L1)) {
        for (const QJsonValue &value : *ids) {
            if (!value.isString())
                return std::nullopt;
            heard.ids.append(value.toString());
        }
    }
    const std::optional<QString> id = reader.optionalString("id"_L1);
    heard.transcriptSaved = reader.optionalBoolean("transcriptSaved"_L1).value_or(false);
    heard.summary = reader.optionalString("summary"_L1);
    heard.partial = reader.optionalString("partial"_L1).value_or(QString());
    heard.partialTime = reader.optionalNumber("partialTime"_L1).value_or(0.0);
    // Settles the reads made through the reader together, before an id is chosen.
    if (!reader.ok())
        return std::nullopt;
    // A record without an id takes the first of its note ids, so "a" and "b" give "a". With no
    // note ids either it gets a fresh UUID, and reading the same text twice then gives two
    // different ids.
    if (id)
        heard.id = *id;
    else if (!heard.ids.isEmpty())
        heard.id = heard.ids.front();
    else
        heard.id = json::uuidText(QUuid::createUuid());
    return heard;
}

QByteArray MeetingRecovery::encoded() const
{
    QJsonArray array;
    for (const MeetingHeard &heard : meetings)
        array.append(heard.toJson());
    // Even one meeting is written as a list; the form without "meetings" is only read.
    return json::encode(QJsonObject{{u"meetings"_s, array}});
}

std::optional<MeetingRecovery> MeetingRecovery::decode(const QByteArray &data)
{
    const std::optional<QJsonObject> object = json::decodeObject(data);
    if (!object)
        return std::nullopt;
    if (!object->contains(u"meetings"_s)) {
        std::optional<MeetingHeard> single = MeetingHeard::fromJson(*object);
        if (!single)
            return std::nullopt;
        return MeetingRecovery{{std::move(*single)}};
    }
    const QJsonValue meetings = object->value(u"meetings"_s);
    if (!meetings.isArray())
        return std::nullopt;
    // An empty list reads as a recovery with no meetings, which differs from the absent result for
    // text that cannot be read.
    MeetingRecovery recovery;
    for (const QJsonValue &value : meetings.toArray()) {
        std::optional<MeetingHeard> heard = MeetingHeard::fromJson(value.toObject());
        if (!value.isObject() || !heard)
            return std::nullopt;
        recovery.meetings.append(std::move(*heard));
    }
    return recovery;
}

} // namespace talmora
