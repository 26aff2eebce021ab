#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talmora {

// What the model's account half needs of the meeting session: close or discard it when the
// account changes, reload it for a new account, and save unsaved work before a switch. The
// meeting session implements it.
class AppModelMeeting
{
public:
    virtual ~AppModelMeeting() = default;

    virtual void close() = 0;
    virtual void discard() = 0;
    virtual void reloadForAccount() = 0;
    virtual void sharingChanged() = 0;
    virtual bool hasUnsavedWork() const = 0;
    // Saves the transcript for the current account; whether it was saved.
    virtual QCoro::Task<bool> saveForExit() = 0;
    // The meeting's own problem text, when it has one.
    virtual std::optional<QString> problem() const = 0;
};

} // namespace talmora
