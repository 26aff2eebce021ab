/*
 * Turns one transcript segment into a JSON object and back; a missing or unusable key makes the
 * whole read return nothing, so no half-filled segment gets out.
 */
#include "Notes/MeetingSegment.h"

#include "Codec/JsonCodec.h"

using namespace Qt::StringLiterals;

namespace talmora {

QJsonObject MeetingSegment::toJson() const
{
    return QJsonObject{{u"start"_s, start}, {u"text"_s, text}};
}

std::optional<MeetingSegment> MeetingSegment::fromJson(const QJsonObject &object)
{
    json::ObjectReader reader(object);
    MeetingSegment segment{reader.number("start"_L1), reader.string("text"_L1)};
    if (!reader.ok())
        return std::nullopt;
    return segment;
}

} // namespace talmora
