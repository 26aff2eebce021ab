#pragma once

#include "Notes/MeetingSegment.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talmora {

// One recorded meeting as the recovery keeps it, until its notes are written.
struct MeetingHeard
{
    // A UUID text made when the meeting starts; the recovery holds one entry per id.
    QString id;
    QDateTime started;
    QList<MeetingSegment> segments;
    // The ids of the notes written for the meeting, the main note first.
    QStringList ids;
    bool transcriptSaved = false;
    std::optional<QString> summary;
    // Unfinished words at the last checkpoint, and where they start (seconds).
    QString partial;
    double partialTime = 0;

    // Transcript paragraphs, or unfinished words.
    bool hasText() const;

    QJsonObject toJson() const;
    // Lenient: only "started" and "segments" are required.
    static std::optional<MeetingHeard> fromJson(const QJsonObject &object);

    friend bool operator==(const MeetingHeard &, const MeetingHeard &) = default;
};

// The kept meetings, the most recently kept last; the JSON form of the recovery record.
struct MeetingRecovery
{
    QList<MeetingHeard> meetings;

    QByteArray encoded() const;
    // The stored text: a recovery, or a single meeting read as a list of one. Absent when it
    // cannot be read.
    static std::optional<MeetingRecovery> decode(const QByteArray &data);

    friend bool operator==(const MeetingRecovery &, const MeetingRecovery &) = default;
};

} // namespace talmora
