#pragma once

#include <QString>

namespace talmora {

// One line of the running meeting's transcript on the stage: a final segment with its stamp.
struct MeetingStageLine
{
    // The segment's position in the meeting, from 0.
    int id = 0;
    QString stamp;
    QString text;

    friend bool operator==(const MeetingStageLine &, const MeetingStageLine &) = default;
};

} // namespace talmora
