/*
 * Checks the two consents kept in SharedStore, one for AI sharing and one for screenshots, each
 * stored as the version of the disclosure that was accepted. A consent counts only when its number
 * equals the current version, 2, and screenshot consent also needs the sharing consent. The table
 * tests plant raw numbers in the fake defaults and read the store's verdicts; the later ones go
 * through the setters and look at the stored values, the armed reply and the posted notifications.
 * The last tests pin the refusal messages and the disclosure texts.
 */
#include "Shared/AISharingConsent.h"
#include "Shared/SharedStore.h"

#include "fake/FakeDefaults.h"
#include "fake/FakeNotifyCenter.h"
#include "fake/FakePaths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

using Refusal = std::optional<AIConsentError::Kind>;
constexpr auto sharingRequired = AIConsentError::Kind::sharingRequired;
constexpr auto screenshotRequired = AIConsentError::Kind::screenshotRequired;

// Keys and notification name are spelled out here, so renaming one in the store fails a test; a
// renamed key would no longer find consents that are already saved.
const QString aiKey = u"privacy.openAIConsentVersion"_s;
const QString screenshotKey = u"privacy.screenshotConsentVersion"_s;
const QString privacyChanged = u"com.kelvanor.talmora.note.privacyChanged"_s;

class ConsentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        Paths::install(&m_paths);
        NotifyCenter::install(&m_center);
        // Fixture and store share one FakeDefaults object, so a test can plant raw values beneath
        // the store and read back what it wrote.
        m_store = std::make_shared<SharedStore>(m_defaults);
    }

    void TearDown() override
    {
        NotifyCenter::install(nullptr);
        Paths::install(nullptr);
    }

    // Folds a result into one comparable value: empty when the request is allowed, otherwise the
    // kind of refusal.
    static Refusal refusal(const std::expected<void, AIConsentError> &result)
    {
        return result ? Refusal() : Refusal(result.error().kind);
    }

    // Must stay above m_paths, which is initialised from its path.
    QTemporaryDir m_base;
    FakePaths m_paths{m_base.path()};
    FakeNotifyCenter m_center;
    std::shared_ptr<FakeDefaults> m_defaults = std::make_shared<FakeDefaults>();
    std::shared_ptr<SharedStore> m_store;
};

// One combination of stored versions and the answers it must give. An empty version means the key
// is not written at all; text and image are the refusals expected from requireAIConsent(false) and
// requireAIConsent(true), empty when allowed.
struct VersionCase
{
    const char *name;
    std::optional<qint64> ai;
    std::optional<qint64> screenshot;
    bool hasAI;
    bool hasScreenshot;
    Refusal text;
    Refusal image;
};

// Versions are compared for equality, not as a minimum: 3 and 3 are refused just like 1 and 2.
// Sharing is judged before screenshots, so 0 and 2 gives sharingRequired even for an image, and
// screenshotRequired appears only when sharing stands at 2.
constexpr VersionCase kVersionCases[] = {
    {"freshInstallation", {}, {}, false, false, sharingRequired, sharingRequired},
    {"sharingOnly", 2, {}, true, false, {}, screenshotRequired},
    {"both", 2, 2, true, true, {}, {}},
    {"screenshotWithoutSharing", 0, 2, false, false, sharingRequired, sharingRequired},
    {"earlierDisclosure", 1, 2, false, false, sharingRequired, sharingRequired},
    {"laterDisclosure", 3, 3, false, false, sharingRequired, sharingRequired},
    {"earlierScreenshotDisclosure", 2, 1, true, false, {}, screenshotRequired},
};

class ConsentVersions : public ConsentTest, public testing::WithParamInterface<VersionCase>
{
};

TEST_P(ConsentVersions, CountOnlyAtTheCurrentVersion)
{
    const VersionCase &row = GetParam();
    // A missing key and a stored 0 are different inputs, and both must count as no consent.
    if (row.ai)
        m_defaults->setValue(aiKey, *row.ai);
    if (row.screenshot)
        m_defaults->setValue(screenshotKey, *row.screenshot);

    EXPECT_EQ(m_store->hasAISharingConsent(), row.hasAI);
    EXPECT_EQ(m_store->hasScreenshotConsent(), row.hasScreenshot);
    EXPECT_EQ(refusal(m_store->requireAIConsent(false)), row.text);
    // The flag adds the screenshot check: with 2 and 1 stored, the call above passes while this
    // one is refused with screenshotRequired.
    EXPECT_EQ(refusal(m_store->requireAIConsent(true)), row.image);
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Consent, ConsentVersions, testing::ValuesIn(kVersionCases),
                         [](const auto &info) { return info.param.name; });

TEST_F(ConsentTest, GrantingSharingLeavesScreenshotsOffAndAnnouncesIt)
{
    m_store->setAISharingConsent(true);

    // Granting stores the disclosure version, 2, and not a plain yes; a 1 here would count as an
    // outdated consent.
    EXPECT_EQ(m_defaults->integer(aiKey), 2);
    EXPECT_FALSE(m_store->hasScreenshotConsent());
    EXPECT_EQ(m_center.posted(), QStringList{privacyChanged});
}

TEST_F(ConsentTest, ScreenshotConsentNeedsSharingFirst)
{
    // Arms a reply with an intent other than the default, so that clearing it shows: the path must
    // vanish and flirt must fall back to reply.
    m_store->setArmedReplyPath(u"Library/Caches/pending-screenshot-abc.jpg"_s);
    m_store->setArmedReplyIntent(ReplyIntent::flirt);

    m_store->setScreenshotConsent(true);

    EXPECT_EQ(m_defaults->integer(screenshotKey), 0);
    EXPECT_FALSE(m_store->hasScreenshotConsent());
    EXPECT_FALSE(m_store->armedReplyPath());
    EXPECT_EQ(m_store->armedReplyIntent(), ReplyIntent::reply);
    // The change is announced once even though the consent was not granted.
    EXPECT_EQ(m_center.posted(), QStringList{privacyChanged});
}

TEST_F(ConsentTest, ScreenshotConsentOnTopOfSharingKeepsTheArmedReply)
{
    m_store->setAISharingConsent(true);
    m_store->setArmedReplyPath(u"Library/Caches/pending-screenshot-abc.jpg"_s);
    m_store->setArmedReplyIntent(ReplyIntent::flirt);
    // Granting sharing has already posted a notification; clearing the list leaves only what the
    // next call posts.
    m_center.clearPosted();

    m_store->setScreenshotConsent(true);

    EXPECT_EQ(m_defaults->integer(screenshotKey), 2);
    EXPECT_TRUE(m_store->hasScreenshotConsent());
    EXPECT_EQ(m_store->armedReplyPath(), u"Library/Caches/pending-screenshot-abc.jpg"_s);
    EXPECT_EQ(m_store->armedReplyIntent(), ReplyIntent::flirt);
    EXPECT_EQ(m_center.posted(), QStringList{privacyChanged});
}

TEST_F(ConsentTest, WithdrawingSharingEndsScreenshotConsentAndDisarmsTheReply)
{
    m_store->setAISharingConsent(true);
    m_store->setScreenshotConsent(true);
    const std::expected<QString, PendingImageStore::Error> armed =
        m_store->pendingImages().save(QByteArray("\xff\xd8"), u"abc"_s);
    ASSERT_TRUE(armed);
    // A second image is saved but never armed. Withdrawing must delete the armed file alone, so
    // this one has to load afterwards.
    const std::expected<QString, PendingImageStore::Error> other =
        m_store->pendingImages().save(QByteArray("\xff\xd8"), u"other"_s);
    ASSERT_TRUE(other);
    m_store->setArmedReplyPath(*armed);
    m_store->setArmedReplyIntent(ReplyIntent::decline);
    m_center.clearPosted();

    m_store->setAISharingConsent(false);

    EXPECT_EQ(m_defaults->integer(aiKey), 0);
    // The sharing version reads 0, while the screenshot key must have no value at all.
    EXPECT_FALSE(m_defaults->value(screenshotKey));
    EXPECT_FALSE(m_store->armedReplyPath());
    EXPECT_FALSE(m_store->pendingImages().load(*armed));
    EXPECT_TRUE(m_store->pendingImages().load(*other));
    EXPECT_EQ(m_store->armedReplyIntent(), ReplyIntent::reply);
    EXPECT_EQ(m_center.posted(), QStringList{privacyChanged});
    EXPECT_EQ(refusal(m_store->requireAIConsent(true)), sharingRequired);
}

TEST_F(ConsentTest, WithdrawingWithNothingArmedStillResetsTheIntent)
{
    m_store->setAISharingConsent(false);

    // Reads the raw stored text, because the store's getter could return reply as a default
    // without anything having been written.
    EXPECT_EQ(m_defaults->text(u"keyboard.armedReplyIntent"_s), u"reply"_s);
    EXPECT_EQ(m_center.posted(), QStringList{privacyChanged});
}

TEST_F(ConsentTest, ConsentIsSharedByEveryAccount)
{
    m_store->setAISharingConsent(true);
    ASSERT_TRUE(m_store->accountData().activate(u"https://service.test|user-1"_s));

    EXPECT_TRUE(m_store->hasAISharingConsent());
    // The key must appear under its plain name after an account is activated; if it were stored
    // per account, switching accounts would lose the consent.
    EXPECT_TRUE(m_defaults->keys().contains(aiKey));
}

struct MessageCase
{
    const char *name;
    AIConsentError::Kind kind;
    const char16_t *message;
};

constexpr MessageCase kMessageCases[] = {
    {"sharingRequired", sharingRequired,
     u"allow OpenAI sharing in talmora \u2192 Settings \u2192 privacy first."},
    {"screenshotRequired", screenshotRequired,
     u"allow screenshot replies in talmora \u2192 Settings \u2192 privacy first."},
};

class ConsentMessages : public testing::TestWithParam<MessageCase>
{
};

TEST_P(ConsentMessages, SayWhereToAllowIt)
{
    const MessageCase &row = GetParam();
    // The expected text is UTF-16 because it contains an arrow; fromUtf16 without a length reads
    // up to the terminating null.
    EXPECT_EQ(message(AIConsentError{row.kind}), QString::fromUtf16(row.message));
}

INSTANTIATE_TEST_SUITE_P(Consent, ConsentMessages, testing::ValuesIn(kMessageCases),
                         [](const auto &info) { return info.param.name; });

// Pins the disclosure texts by length, so adding or dropping a character fails here until the
// count is updated too. Because consents are tied to a disclosure version, a change of wording is
// worth noticing.
TEST(AISharingConsent, DisclosureTextsHaveTheirLengths)
{
    EXPECT_EQ(AISharingConsent::summary.size(), 201);
    EXPECT_EQ(AISharingConsent::screenshotSummary.size(), 131);
    EXPECT_EQ(AISharingConsent::details.size(), 445);
    EXPECT_EQ(AISharingConsent::screenshotDetails.size(), 299);
    EXPECT_EQ(AISharingConsent::syncDetails.size(), 416);
    EXPECT_TRUE(AISharingConsent::summary.startsWith("talmora sends"_L1));
    EXPECT_TRUE(AISharingConsent::privacyURL().isValid());
    EXPECT_TRUE(AISharingConsent::termsURL().isValid());
}

} // namespace
