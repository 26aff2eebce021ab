/*
 * Checks how the app tells which channel it was installed from and how it reports that in a
 * request header, along with the exact raw values of Casing and the shared constants. classify
 * decides from the receipt's name, whether its file exists and a fallback flag. detectCurrent
 * takes the receipt from an Installation, and applyHeader writes the result for the installed
 * Installation into the request. The raw strings are pinned in both directions because they leave
 * the program or are read back from text.
 */
#include "Shared/ClientSource.h"
#include "Shared/TalmoraConstants.h"
#include "Vocabulary/Casing.h"
#include "fake/FakeInstallation.h"

#include <QNetworkRequest>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// The inputs of classify and its answer. A missing name is not the same as an unknown one, though
// both end in the fallback; fallbackToDirect decides whether that fallback is direct or unknown.
struct ClassifyCase
{
    const char *name;
    std::optional<QString> receiptName;
    bool receiptExists;
    bool fallbackToDirect;
    ClientSource expected;
};

// The name is judged first: sandboxReceipt means testFlight with or without its file, whereas
// receipt means appStore only if the file exists. Everything else takes the fallback, including
// Receipt with a capital, since names are compared exactly.
const ClassifyCase kClassifyCases[] = {
    {"sandboxReceiptWithFile", u"sandboxReceipt"_s, true, true, ClientSource::testFlight},
    {"sandboxReceiptWithoutFile", u"sandboxReceipt"_s, false, false, ClientSource::testFlight},
    {"receiptWithFile", u"receipt"_s, true, false, ClientSource::appStore},
    {"receiptWithoutFileFallsBackToDirect", u"receipt"_s, false, true, ClientSource::direct},
    {"receiptWithoutFileFallsBackToUnknown", u"receipt"_s, false, false, ClientSource::unknown},
    {"receiptInOtherCase", u"Receipt"_s, true, true, ClientSource::direct},
    {"otherName", u"storeReceipt"_s, true, false, ClientSource::unknown},
    {"noNameFallsBackToDirect", std::nullopt, true, true, ClientSource::direct},
    {"noNameFallsBackToUnknown", std::nullopt, false, false, ClientSource::unknown},
};

class Classify : public testing::TestWithParam<ClassifyCase>
{
};

TEST_P(Classify, DecidesByTheReceiptsName)
{
    const ClassifyCase &row = GetParam();
    EXPECT_EQ(ClientSource::classify(row.receiptName, row.receiptExists, row.fallbackToDirect),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(ClientSource, Classify, testing::ValuesIn(kClassifyCases),
                         [](const auto &info) { return info.param.name; });

struct DetectCase
{
    const char *name;
    // Absence has two levels: no receipt at all, or a receipt without a name. Both must lead to
    // direct.
    std::optional<Installation::Receipt> receipt;
    ClientSource expected;
};

const DetectCase kDetectCases[] = {
    {"withoutReceipt", std::nullopt, ClientSource::direct},
    {"storeReceipt", Installation::Receipt{u"receipt"_s, true}, ClientSource::appStore},
    {"sandboxReceiptWithoutFile", Installation::Receipt{u"sandboxReceipt"_s, false},
     ClientSource::testFlight},
    {"receiptWithoutFile", Installation::Receipt{u"receipt"_s, false}, ClientSource::direct},
    {"receiptWithoutName", Installation::Receipt{std::nullopt, true}, ClientSource::direct},
};

class Detect : public testing::TestWithParam<DetectCase>
{
};

// A receipt without its file gives direct here, where classify would say unknown with the flag
// off, so detection has to run with the fallback to direct.
TEST_P(Detect, FallsBackToDirect)
{
    // Passed in directly, so this test has no need to install it globally as the header test does.
    FakeInstallation installation;
    installation.receipt = GetParam().receipt;
    EXPECT_EQ(ClientSource::detectCurrent(installation), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ClientSource, Detect, testing::ValuesIn(kDetectCases),
                         [](const auto &info) { return info.param.name; });

TEST(ClientSource, HeaderCarriesTheCurrentSourceReadAnewEachTime)
{
    FakeInstallation installation;
    Installation::install(&installation);
    // Declared after installation and therefore destroyed before it, so the global pointer is
    // cleared while the object still exists, even if the test leaves early.
    const auto restore = qScopeGuard([] { Installation::install(nullptr); });

    QNetworkRequest request;
    // An old value is already in place, so applying the header has to replace it.
    request.setRawHeader("X-Talmora-Source", "stale");
    ClientSource::applyHeader(request);
    EXPECT_EQ(request.rawHeader("X-Talmora-Source"), "direct");

    // The receipt changes between two calls on the same request; a source cached from the first
    // call would still say direct.
    installation.receipt = Installation::Receipt{u"sandboxReceipt"_s, false};
    ClientSource::applyHeader(request);
    EXPECT_EQ(request.rawHeader("X-Talmora-Source"), "testflight");
    // Setting the header again must not leave a second entry with the same name.
    EXPECT_EQ(request.rawHeaderList().count("X-Talmora-Source"), 1);
}

TEST(ClientSource, WireFormsAreExact)
{
    // The raw form is not simply the enumerator's name: appStore is written app_store, and
    // testFlight is all lower case.
    const QList<std::pair<ClientSource, QString>> forms{
        {ClientSource::appStore, u"app_store"_s},
        {ClientSource::testFlight, u"testflight"_s},
        {ClientSource::development, u"development"_s},
        {ClientSource::direct, u"direct"_s},
        {ClientSource::unknown, u"unknown"_s}};
    for (const auto &[source, raw] : forms) {
        EXPECT_EQ(source.toRaw(), raw);
        EXPECT_EQ(ClientSource::fromRaw(raw), source);
    }
    // Parsing neither folds case nor trims spaces, and the enumerator's own spelling is not
    // accepted.
    EXPECT_FALSE(ClientSource::fromRaw(u"appStore"));
    EXPECT_FALSE(ClientSource::fromRaw(u"TestFlight"));
    EXPECT_FALSE(ClientSource::fromRaw(u" direct"));
}

TEST(Casing, CasesRawValuesAndDetails)
{
    const QList<Casing> all = Casing::allCases();
    // Stops the test on a mismatch, because the loop below uses positions in this list to index
    // raws and details, which have three entries each.
    ASSERT_EQ(all, (QList<Casing>{Casing::normal, Casing::lowercase, Casing::uppercase}));
    const QStringList raws{u"normal"_s, u"lowercase"_s, u"uppercase"_s};
    const QStringList details{u"normal case. capitals where they belong."_s,
                              u"lowercase. no capitals."_s, u"uppercase. all capitals."_s};
    for (qsizetype index = 0; index < all.size(); ++index) {
        EXPECT_EQ(all[index].toRaw(), raws[index]);
        EXPECT_EQ(Casing::fromRaw(raws[index]), all[index]);
        EXPECT_EQ(all[index].detail(), details[index]);
        // Only the first case, normal, counts as normal.
        EXPECT_EQ(all[index].isNormal(), index == 0);
    }
    EXPECT_FALSE(Casing::fromRaw(u"Normal"));
    // A prefix is not enough: upper does not match uppercase.
    EXPECT_FALSE(Casing::fromRaw(u"upper"));
    EXPECT_EQ(Casing::sampleText, u"aa"_s);
}

TEST(TalmoraConstants, IdentifiersAndLimits)
{
    // The identifiers build on one another: the keyboard's is the bundle prefix plus .keyboard,
    // and the app group is the prefix with group. in front, so changing the prefix affects all
    // three.
    EXPECT_EQ(TalmoraConstants::urlScheme, "talmora"_L1);
    EXPECT_EQ(TalmoraConstants::appGroup, "group.com.kelvanor.talmora"_L1);
    EXPECT_EQ(TalmoraConstants::bundlePrefix, "com.kelvanor.talmora"_L1);
    EXPECT_EQ(TalmoraConstants::keyboardBundleID, "com.kelvanor.talmora.keyboard"_L1);
    EXPECT_EQ(TalmoraConstants::engineHeartbeatFreshness, std::chrono::seconds(5));
    EXPECT_EQ(TalmoraConstants::defaultIdleTimeoutMinutes, 15);
    EXPECT_EQ(TalmoraConstants::commandFreshness, std::chrono::seconds(15));
    EXPECT_EQ(TalmoraConstants::pendingCommandLifetime, std::chrono::minutes(30));
    EXPECT_EQ(TalmoraConstants::historyLimit, 200);
}

} // namespace
