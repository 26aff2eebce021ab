#pragma once

#include "NotifyCenter.h"
#include "Paths.h"
#include "Shared/SharedStore.h"
#include "fake/FakeDefaults.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"
#include "support/LocalHttpService.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <memory>

namespace talmora::test {

// What a test of the service client stands on: a local service, an HTTP session, and fake
// folders and notify centre installed for the test's lifetime. Fixtures derive from it.
class ServiceTestEnvironment
{
public:
    ServiceTestEnvironment()
    {
        Paths::install(&paths);
        NotifyCenter::install(&center);
    }
    ~ServiceTestEnvironment()
    {
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }
    ServiceTestEnvironment(const ServiceTestEnvironment &) = delete;
    ServiceTestEnvironment &operator=(const ServiceTestEnvironment &) = delete;

    bool environmentReady() const { return folder.isValid() && service.isListening(); }

protected:
    // A store on fresh defaults where the user has agreed to share text with the AI service.
    static std::shared_ptr<SharedStore> consentingStore()
    {
        auto store = std::make_shared<SharedStore>(std::make_shared<FakeDefaults>());
        store->setAISharingConsent(true);
        return store;
    }

    QTemporaryDir folder;
    FakePaths paths{folder.path()};
    FakeNotifyCenter center;
    LocalHttpService service;
    QNetworkAccessManager session;
};

} // namespace talmora::test
