#pragma once

#include "Meeting/AppModelMeeting.h"

#include <functional>

namespace talmora::test {

// The meeting session as the model sees it: unsaved work and the save's outcome are set by
// the test; duringSave runs inside the save, where the real one waits.
class FakeMeeting : public AppModelMeeting
{
public:
    void close() override { ++closes; }
    void discard() override { ++discards; }
    void reloadForAccount() override
    {
        if (onReload)
            onReload();
    }
    void sharingChanged() override {}
    bool hasUnsavedWork() const override { return unsaved; }
    QCoro::Task<bool> saveForExit() override
    {
        ++saves;
        if (duringSave)
            duringSave();
        if (saveSucceeds)
            unsaved = false;
        co_return saveSucceeds;
    }
    std::optional<QString> problem() const override { return problemText; }

    bool unsaved = false;
    bool saveSucceeds = true;
    std::optional<QString> problemText;
    std::function<void()> duringSave;
    // Runs as each account finishes loading.
    std::function<void()> onReload;
    int closes = 0;
    int discards = 0;
    int saves = 0;
};

} // namespace talmora::test
