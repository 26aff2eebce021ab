/*
 * Covers the credential a keyboard uses to reach a service: when it may be used, how it survives
 * JSON, and how it is kept in the keychain. The usability table compares the context stored with a
 * credential to the active one. The store tests run against a fake keychain installed for the
 * length of each test, so saving, loading and refusals can be seen without the system's own.
 */
#include "Shared/KeyboardCredential.h"
#include "Codec/JsonCodec.h"
#include "fake/FakeKeychain.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

const QUuid generation = QUuid::fromString(u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
const QUuid otherGeneration = QUuid::fromString(u"7C9E6679-7425-40DE-944B-E07FC1F90AE7"_s);

// The account string joins a service address and a user with a bar. Calls with the default id give
// equal contexts, so a row differs only in what it names.
AccountContext signedIn(QUuid id = generation)
{
    return AccountContext(u"https://api.talmora.example|user-1"_s, id, std::nullopt);
}

struct UsableCase
{
    const char *name;
    const char *baseURL;
    const char *token;
    std::optional<AccountContext> stored;
    AccountContext active;
    bool usable;
};

const UsableCase kUsableCases[] = {
    {"sameAccount", "https://api.talmora.example", "t", signedIn(), signedIn(), true},
    {"trailingSlashOnAddress", "https://api.talmora.example/", "t", signedIn(), signedIn(), true},
    {"emptyToken", "https://api.talmora.example", "", signedIn(), signedIn(), false},
    {"noContext", "https://api.talmora.example", "t", std::nullopt, signedIn(), false},
    {"otherGeneration", "https://api.talmora.example", "t", signedIn(), signedIn(otherGeneration),
     false},
    {"guest", "https://api.talmora.example", "t",
     AccountContext(u"guest"_s, generation, std::nullopt),
     AccountContext(u"guest"_s, generation, std::nullopt), false},
    {"noAccount", "https://api.talmora.example", "t",
     AccountContext(std::nullopt, generation, std::nullopt),
     AccountContext(std::nullopt, generation, std::nullopt), false},
    {"otherService", "https://other.example", "t", signedIn(), signedIn(), false},
    {"serviceIsOnlyAPrefix", "https://api.talmora", "t", signedIn(), signedIn(), false},
    {"fenceFlagDiffers", "https://api.talmora.example", "t", signedIn(),
     AccountContext(u"https://api.talmora.example|user-1"_s, generation, true), false},
};

class UsableCredentials : public testing::TestWithParam<UsableCase>
{
};

TEST_P(UsableCredentials, BelongToTheActiveAccountOfTheirService)
{
    const KeyboardCredential credential(QUrl(QString::fromUtf8(GetParam().baseURL)),
                                        QString::fromUtf8(GetParam().token), GetParam().stored);
    EXPECT_EQ(credential.isUsable(GetParam().active), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(KeyboardCredential, UsableCredentials, testing::ValuesIn(kUsableCases),
                         [](const auto &info) { return info.param.name; });

TEST(KeyboardCredential, JsonKeepsTheAddressTokenAndContext)
{
    const KeyboardCredential credential(QUrl(u"https://api.talmora.example/"_s), u"tok"_s,
                                        signedIn());
    const QJsonObject object = credential.toJson();
    EXPECT_EQ(object.value("baseURL"_L1), u"https://api.talmora.example/"_s);
    EXPECT_EQ(KeyboardCredential::fromJson(object), credential);

    const KeyboardCredential withoutContext(QUrl(u"https://a.example"_s), u"tok"_s, std::nullopt);
    // An absent context is left out of the object altogether, and reading that object back gives
    // an absent context again.
    EXPECT_FALSE(withoutContext.toJson().contains("context"_L1));
    EXPECT_EQ(KeyboardCredential::fromJson(withoutContext.toJson()), withoutContext);

    // Each text is valid JSON, so the refusal comes from fromJson: first for a missing token, then
    // for an empty address.
    EXPECT_FALSE(
        KeyboardCredential::fromJson(json::decodeObject(R"({"baseURL":"https://a"})").value()));
    EXPECT_FALSE(
        KeyboardCredential::fromJson(json::decodeObject(R"({"baseURL":"","token":"t"})").value()));
    // A context that is present but incomplete fails the whole credential. It is not read as a
    // credential without a context.
    EXPECT_FALSE(KeyboardCredential::fromJson(
        json::decodeObject(R"({"baseURL":"https://a","token":"t","context":{"account":"x"}})")
            .value()));
}

class KeyboardCredentialStoreTest : public testing::Test
{
protected:
    void SetUp() override { Keychain::install(&m_keychain); }
    // Runs before the fixture's members are destroyed, so the installed pointer never outlives
    // m_keychain.
    void TearDown() override { Keychain::install(nullptr); }

    // Has to name the same entry the store uses. With another service or account name, the test
    // that plants unreadable data would pass merely because load found nothing.
    static Keychain::Query item(const QString &group)
    {
        return {u"com.kelvanor.talmora.keyboard-proxy"_s, u"session"_s, group};
    }

    const QString m_group = u"TEAM.com.kelvanor.talmora.shared"_s;
    const KeyboardCredential m_credential{QUrl(u"https://api.talmora.example"_s), u"tok-1"_s,
                                          signedIn()};
    FakeKeychain m_keychain;
};

TEST_F(KeyboardCredentialStoreTest, SaveAddsThenReplacesTheOneItem)
{
    KeyboardCredentialStore::save(m_credential, m_group);
    EXPECT_EQ(KeyboardCredentialStore::load(m_group), m_credential);

    KeyboardCredential replaced = m_credential;
    replaced.token = u"tok-2"_s;
    KeyboardCredentialStore::save(replaced, m_group);
    EXPECT_EQ(KeyboardCredentialStore::load(m_group), replaced);
    // A count of one shows that the second save replaced the item and did not add another beside
    // it.
    EXPECT_EQ(m_keychain.itemCount(), 1);
    // Items belong to their access group, so a different group sees none.
    EXPECT_FALSE(KeyboardCredentialStore::load(u"another.group"_s));
}

TEST_F(KeyboardCredentialStoreTest, SavingNothingOrAnEmptyTokenDeletesTheItem)
{
    KeyboardCredentialStore::save(m_credential, m_group);
    // Only the token is cleared; address and context stay valid, so the deletion is due to the
    // token alone.
    KeyboardCredential empty = m_credential;
    empty.token.clear();
    KeyboardCredentialStore::save(empty, m_group);
    EXPECT_EQ(m_keychain.itemCount(), 0);

    // The item is saved again first, so that the count of zero below proves a deletion by the
    // nullopt save.
    KeyboardCredentialStore::save(m_credential, m_group);
    KeyboardCredentialStore::save(std::nullopt, m_group);
    EXPECT_EQ(m_keychain.itemCount(), 0);
    EXPECT_FALSE(KeyboardCredentialStore::load(m_group));
}

TEST_F(KeyboardCredentialStoreTest, UnreadableItemsLoadAsNothingAndStay)
{
    m_keychain.add(item(m_group), "not json");
    EXPECT_FALSE(KeyboardCredentialStore::load(m_group));
    // This text parses, but its token is empty, so it reaches a later check than "not json" does.
    m_keychain.update(item(m_group), R"({"baseURL":"https://a.example","token":""})");
    EXPECT_FALSE(KeyboardCredentialStore::load(m_group));
    // A failed load leaves the item in place; reading never deletes.
    EXPECT_EQ(m_keychain.itemCount(), 1);
}

TEST_F(KeyboardCredentialStoreTest, RefusedKeychainReadsAsNothingAndKeepsTheItem)
{
    KeyboardCredentialStore::save(m_credential, m_group);
    // While the keychain refuses, one load, one deletion and one replacement are tried. None of
    // them may report a credential or change what is stored.
    m_keychain.setAvailable(false);
    EXPECT_FALSE(KeyboardCredentialStore::load(m_group));
    KeyboardCredentialStore::save(std::nullopt, m_group);
    KeyboardCredential replaced = m_credential;
    replaced.token = u"tok-2"_s;
    KeyboardCredentialStore::save(replaced, m_group);

    // Once access is back, the first credential is still there with "tok-1", so neither refused
    // save was kept for later or half applied.
    m_keychain.setAvailable(true);
    EXPECT_EQ(KeyboardCredentialStore::load(m_group), m_credential);
    EXPECT_EQ(m_keychain.itemCount(), 1);
}

} // namespace
