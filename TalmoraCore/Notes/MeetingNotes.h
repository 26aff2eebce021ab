#pragma once

#include "Notes/MeetingSegment.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace talmora {

// Turns a meeting's recognised speech into timed transcript paragraphs and notes.
class MeetingNotes
{
public:
    MeetingNotes() = delete;

    // A segment starting less than this many seconds after its paragraph's start joins it.
    static constexpr double joinGap = 30.0;

    // "mm:ss" below an hour, "h:mm:ss" from then on; whole seconds, negatives count as 0.
    static QString formatStamp(double seconds);
    static QString clockStamp(double seconds) { return formatStamp(seconds); }

    // "[stamp] text" paragraphs; blank segments are skipped.
    static QStringList paragraphs(const QList<MeetingSegment> &segments);
};

} // namespace talmora
