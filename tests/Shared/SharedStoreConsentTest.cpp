#include "Shared/StoreFixture.h"

#include "Writing/TransformClient.h"
#include "support/LocalHttpService.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

constexpr QLatin1StringView localDefaultsSuite{"com.kelvanor.talmora.mac.local"};

bool writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("\xff\xd8") == 2;
}

struct ArmedCase
{
    const char *name;
    // "{root}" stands for the pending images' root folder.
    const char *armed;
    // The file the value names, below the root folder.
    const char *file;
    bool deleted;
};

constexpr ArmedCase kArmed[] = {
    {"pendingScreenshot", "Library/Caches/pending-screenshot-abc.jpg",
     "Library/Caches/pending-screenshot-abc.jpg", true},
    {"parentFolder", "../victim.jpg", "../victim.jpg", false},
    {"absolutePath", "{root}/Library/Caches/pending-screenshot-abc.jpg",
     "Library/Caches/pending-screenshot-abc.jpg", false},
    {"throughAFolderOfThePendingName", "Library/Caches/pending-screenshot-x/../../../victim.jpg",
     "victim.jpg", false},
    {"otherFileOfTheFolder", "Library/Caches/notes.jpg", "Library/Caches/notes.jpg", false},
    {"otherExtension", "Library/Caches/pending-screenshot-abc.png",
     "Library/Caches/pending-screenshot-abc.png", false},
    {"nestedBelowThePendingName", "Library/Caches/pending-screenshot-x/abc.jpg",
     "Library/Caches/pending-screenshot-x/abc.jpg", false},
};

class ArmedReplyFile : public StoreFixture, public ::testing::WithParamInterface<ArmedCase>
{
};

// The armed path is a setting any process of the group can write: ending screenshot consent
// deletes only a pending screenshot, whatever else the setting names.
TEST_P(ArmedReplyFile, EndingScreenshotConsentDeletesOnlyAPendingScreenshot)
{
    const QString root = store().pendingImages().root();
    const QString file = QDir::cleanPath(root + u'/' + QString::fromUtf8(GetParam().file));
    ASSERT_TRUE(writeFile(file));
    ASSERT_TRUE(QDir().mkpath(root + "/Library/Caches/pending-screenshot-x"_L1));
    store().setAISharingConsent(true);
    store().setScreenshotConsent(true);
    store().setArmedReplyPath(QString::fromUtf8(GetParam().armed).replace(u"{root}"_s, root));
    store().setArmedReplyIntent(ReplyIntent::flirt);

    store().setScreenshotConsent(false);

    EXPECT_NE(QFileInfo::exists(file), GetParam().deleted);
    EXPECT_EQ(store().armedReplyPath(), std::nullopt);
    EXPECT_EQ(store().armedReplyIntent(), ReplyIntent::reply);
}

INSTANTIATE_TEST_SUITE_P(Values, ArmedReplyFile, ::testing::ValuesIn(kArmed),
                         [](const auto &info) { return std::string(info.param.name); });

class SharedStoreConsent : public StoreFixture
{
};

// The settings write consent through the desktop application's store; the rewrite client
// checks it through a store of its own on that same suite. Both read one key of one suite, so
// a withdrawal is refused by the very next request.
TEST_F(SharedStoreConsent, ConsentWrittenBySettingsIsTheConsentTheServiceClientChecks)
{
    const std::shared_ptr<SharedStore> settings = SharedStore::create(localDefaultsSuite);
    ASSERT_TRUE(settings);
    LocalHttpService service;
    ASSERT_TRUE(service.isListening());
    service.script("POST", u"/v1/transform"_s, ScriptedReply::json(200, {{"text"_L1, u"Hi."_s}}));
    QNetworkAccessManager session;
    const TransformClient client{
        {service.url(), u"token"_s}, &session, SharedStore::create(localDefaultsSuite)};
    const TransformRequest request{u"hi"_s, u"fix it"_s, {}, {}, false};
    const auto rewrite = [&] { return runTask(client.transform(request)); };

    settings->setAISharingConsent(true);
    EXPECT_EQ(Defaults::open(localDefaultsSuite)->integer(u"privacy.openAIConsentVersion"_s), 2);
    const auto allowed = rewrite();
    ASSERT_TRUE(allowed && *allowed);
    EXPECT_EQ(**allowed, u"Hi."_s);

    settings->setAISharingConsent(false);
    const auto refused = rewrite();
    ASSERT_TRUE(refused && !*refused);
    EXPECT_EQ(refused->error(),
              TransformFailure(AIConsentError{AIConsentError::Kind::sharingRequired}));
    EXPECT_EQ(service.requests().size(), 1);
}

} // namespace
