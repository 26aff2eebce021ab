#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace talmora {

// One final stretch of a meeting's transcript.
struct MeetingSegment
{
    // Seconds from the start of the recording.
    double start = 0;
    QString text;

    // {"start": number, "text": string}.
    QJsonObject toJson() const;
    // Both keys are required; any other key is ignored.
    static std::optional<MeetingSegment> fromJson(const QJsonObject &object);

    friend bool operator==(const MeetingSegment &, const MeetingSegment &) = default;
};

} // namespace talmora
