#pragma once

#include "support/LocalHttpService.h"
#include "NotifyCenter.h"
#include "Paths.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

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
    QTemporaryDir folder;
    FakePaths paths{folder.path()};
    FakeNotifyCenter center;
    LocalHttpService service;
    QNetworkAccessManager session;
};

} // namespace talmora::test
