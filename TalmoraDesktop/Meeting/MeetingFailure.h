#pragma once

#include <QString>

namespace talmora {

// Why a step of a meeting did not happen: either the result no longer applies (the run or the
// account changed, or the meeting was cancelled), which is shown nowhere, or a failure with the
// sentence the user sees.
struct MeetingFailure
{
    bool cancelled = false;
    QString message;

    QString description() const { return message; }

    static MeetingFailure cancellation() { return {true, {}}; }
    static MeetingFailure failure(QString message) { return {false, std::move(message)}; }

    friend bool operator==(const MeetingFailure &, const MeetingFailure &) = default;
};

} // namespace talmora
