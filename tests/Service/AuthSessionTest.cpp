/*
 * Follows a signed-in session as data: an account reply decodes to MeResponse, the reply and a
 * token make an AuthSession, and AuthSessionStore keeps that as JSON in a keychain item. The
 * SessionStore fixture installs a FakeKeychain, which can be inspected and switched off. Its
 * helpers reach the stored bytes without going through AuthSessionStore, so tests can plant bad
 * content and compare the exact text.
 */
#include "Service/AuthSession.h"

#include "Codec/JsonCodec.h"

#include "fake/FakeKeychain.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Has to name the same item that AuthSessionStore uses, or the planted values would not be found.
// The last field, the access group, is left open.
const Keychain::Query kSessionItem{u"com.kelvanor.talmora.mac"_s, u"auth.session"_s, std::nullopt};

// Text that is not a JSON object and an object with a bad field both give nothing; callers cannot
// tell them apart.
std::optional<MeResponse> decodeMe(QByteArrayView text)
{
    const std::optional<QJsonObject> object = json::decodeObject(text);
    return object ? MeResponse::fromJson(*object) : std::nullopt;
}

TEST(AccountStatus, RawValuesAreExactlyTheThree)
{
    for (const AccountStatus status :
         {AccountStatus::pending, AccountStatus::active, AccountStatus::banned})
        EXPECT_EQ(AccountStatus::fromRaw(status.toRaw()), status);
    EXPECT_EQ(AccountStatus(AccountStatus::active).toRaw(), u"active"_s);
    // Raw values are compared with case, and an unknown one gives nothing instead of a default
    // status.
    EXPECT_FALSE(AccountStatus::fromRaw(u"Active"));
    EXPECT_FALSE(AccountStatus::fromRaw(u"deleted"));
}

TEST(MeResponse, AFullReplyDecodesEveryField)
{
    const std::optional<MeResponse> me =
        decodeMe(R"({"userId":"u-1","email":"ada@example.com","name":"Ada","role":"member",)"
                 R"("status":"active","approvedAt":"2024-05-01T10:00:00Z","appleLinked":true,)"
                 R"("limits":{"transform":{"used":3,"cap":50}},"plan":"unknown to us"})");
    // The unknown plan key in the text above does not stop the decoding.
    ASSERT_TRUE(me);
    EXPECT_EQ(me->userId, u"u-1"_s);
    EXPECT_EQ(me->email, u"ada@example.com"_s);
    EXPECT_EQ(me->name, u"Ada"_s);
    EXPECT_EQ(me->role, u"member"_s);
    EXPECT_EQ(me->status, AccountStatus::active);
    // Kept as the text that was sent, not turned into a date.
    EXPECT_EQ(me->approvedAt, u"2024-05-01T10:00:00Z"_s);
    EXPECT_EQ(me->appleLinked, true);
    ASSERT_TRUE(me->limits);
    EXPECT_EQ(me->limits->transform, (MeResponse::Usage{3, 50}));
}

struct MeCase
{
    const char *name;
    const char *json;
    bool decodes;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// contents.
void PrintTo(const MeCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// An optional key may be missing or null, but one with a wrong value fails the whole reply, as
// "yes" for appleLinked does. Usage numbers must be whole, so 1.5 is refused.
constexpr MeCase kMeCases[] = {
    {"requiredKeysOnly", R"({"userId":"u","email":"e","name":"n","role":"r","status":"pending"})",
     true},
    {"nullOptionals",
     R"({"userId":"u","email":"e","name":"n","role":"r","status":"banned",)"
     R"("approvedAt":null,"appleLinked":null,"limits":null})",
     true},
    {"withoutName", R"({"userId":"u","email":"e","role":"r","status":"active"})", false},
    {"withoutRole", R"({"userId":"u","email":"e","name":"n","status":"active"})", false},
    {"unknownStatus", R"({"userId":"u","email":"e","name":"n","role":"r","status":"deleted"})",
     false},
    {"userIdNotText", R"({"userId":7,"email":"e","name":"n","role":"r","status":"active"})", false},
    {"appleLinkedNotBoolean",
     R"({"userId":"u","email":"e","name":"n","role":"r","status":"active","appleLinked":"yes"})",
     false},
    {"limitsWithoutTransform",
     R"({"userId":"u","email":"e","name":"n","role":"r","status":"active","limits":{}})", false},
    {"usageWithoutCap",
     R"({"userId":"u","email":"e","name":"n","role":"r","status":"active",)"
     R"("limits":{"transform":{"used":1}}})",
     false},
    {"fractionalUsage",
     R"({"userId":"u","email":"e","name":"n","role":"r","status":"active",)"
     R"("limits":{"transform":{"used":1.5,"cap":2}}})",
     false},
};

class MeResponseDecoding : public testing::TestWithParam<MeCase>
{
};

TEST_P(MeResponseDecoding, FailsAsAWholeOnAMissingOrWrongField)
{
    EXPECT_EQ(decodeMe(GetParam().json).has_value(), GetParam().decodes);
}

INSTANTIATE_TEST_SUITE_P(MeResponse, MeResponseDecoding, testing::ValuesIn(kMeCases),
                         [](const auto &info) { return info.param.name; });

TEST(AuthSession, TakesIdentityStatusAndAppleLinkFromTheReply)
{
    MeResponse me;
    me.userId = u"u-1"_s;
    me.email = u"ada@example.com"_s;
    me.name = u"Ada"_s;
    me.status = AccountStatus::pending;
    // Absent and false both have to arrive unchanged. The name is set above but has no place in
    // the session it is compared with.
    for (const std::optional<bool> linked : {std::optional<bool>(), std::optional(false)}) {
        me.appleLinked = linked;
        const AuthSession session(me, u"tok"_s);
        EXPECT_EQ(session, AuthSession(u"u-1"_s, u"tok"_s, u"ada@example.com"_s,
                                       AccountStatus::pending, linked));
    }
}

TEST(AuthSession, AppleLinkedFalseIsNotAbsent)
{
    const AuthSession absent(u"u"_s, u"t"_s, u"e"_s, AccountStatus::active, std::nullopt);
    EXPECT_NE(absent, AuthSession(u"u"_s, u"t"_s, u"e"_s, AccountStatus::active, false));
    EXPECT_NE(absent,
              AuthSession(std::nullopt, u"t"_s, u"e"_s, AccountStatus::active, std::nullopt));
}

TEST(AuthSession, EncodesKeysInFieldOrderLeavingAbsentOptionalsOut)
{
    const AuthSession full(u"u-1"_s, u"tok"_s, u"ada@example.com"_s, AccountStatus::banned, false);
    // Compares bytes, so the key order is part of the format. QJsonObject sorts its keys and would
    // put appleLinked first, so the order cannot be left to it.
    EXPECT_EQ(full.encoded(),
              QByteArray(R"({"userId":"u-1","token":"tok","email":"ada@example.com",)"
                         R"("status":"banned","appleLinked":false})"));
    // The quote in the email checks escaping: a"b must be written as a\"b.
    const AuthSession bare(std::nullopt, u"tok"_s, u"a\"b"_s, AccountStatus::active, std::nullopt);
    EXPECT_EQ(bare.encoded(), QByteArray(R"({"token":"tok","email":"a\"b","status":"active"})"));

    for (const AuthSession &session : {full, bare}) {
        const std::optional<QJsonObject> object = json::decodeObject(*session.encoded());
        ASSERT_TRUE(object);
        EXPECT_EQ(AuthSession::fromJson(*object), session);
    }
}

TEST(AuthSession, ATokenUtf8CannotCarryIsNotEncoded)
{
    // Half of a surrogate pair has no UTF-8 form. The encoder gives nothing rather than store a
    // replacement character as part of a token.
    const QString loneSurrogate(QChar(0xD800));
    EXPECT_FALSE(
        AuthSession(std::nullopt, loneSurrogate, u"e"_s, AccountStatus::active, std::nullopt)
            .encoded());
}

class SessionStore : public testing::Test
{
protected:
    void SetUp() override { Keychain::install(&keychain); }
    void TearDown() override { Keychain::install(nullptr); }

    // Writes raw bytes past the store's own encoding. A failed ASSERT leaves this helper only, not
    // the test that called it.
    void putItem(const QByteArray &value)
    {
        ASSERT_EQ(keychain.add(kSessionItem, value), Keychain::Status::success);
    }
    std::optional<QByteArray> item()
    {
        const auto value = keychain.read(kSessionItem);
        return value ? std::optional(*value) : std::nullopt;
    }

    FakeKeychain keychain;
    const AuthSession session{u"u-1"_s, u"tok"_s, u"ada@example.com"_s, AccountStatus::active,
                              true};
};

TEST_F(SessionStore, StoresTheJsonInTheSessionItemAndLoadsItBack)
{
    AuthSessionStore::storeSession(session);
    EXPECT_EQ(item(), session.encoded());
    EXPECT_EQ(AuthSessionStore::loadStoredSession(), session);

    AuthSession rotated = session;
    rotated.token = u"tok-2"_s;
    AuthSessionStore::storeSession(rotated);
    // The second store replaces the item instead of adding another beside it.
    EXPECT_EQ(keychain.itemCount(), 1);
    EXPECT_EQ(AuthSessionStore::loadStoredSession(), rotated);
}

TEST_F(SessionStore, AStoredSessionWithoutOptionalsKeepsThemAbsent)
{
    putItem(R"({"token":"tok","email":"e","status":"pending"})");
    const std::optional<AuthSession> loaded = AuthSessionStore::loadStoredSession();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->userId);
    EXPECT_FALSE(loaded->appleLinked);

    // Storing the loaded value again must give the same bytes, so absent optionals are not written
    // out as null.
    AuthSessionStore::storeSession(loaded);
    EXPECT_EQ(item(), QByteArray(R"({"token":"tok","email":"e","status":"pending"})"));
}

TEST_F(SessionStore, StoringNothingOrAnUnencodableSessionDeletesTheItem)
{
    AuthSessionStore::storeSession(session);
    AuthSessionStore::storeSession(std::nullopt);
    EXPECT_EQ(keychain.itemCount(), 0);

    // Stored anew so that there is an item to lose. An unencodable session must not leave the
    // previous one in place, where it would load as if it were current.
    AuthSessionStore::storeSession(session);
    AuthSession mangled = session;
    mangled.email = QString(QChar(0xDC00));
    AuthSessionStore::storeSession(mangled);
    EXPECT_EQ(keychain.itemCount(), 0);
}

TEST_F(SessionStore, WritingAnEmptyTextDeletesAndEveryAccessGroupGoes)
{
    putItem("old");
    // Same service and account in another access group. The write below names no group and must
    // take the count from 2 to 0.
    ASSERT_EQ(keychain.add({kSessionItem.service, kSessionItem.account, u"group.other"_s}, "x"),
              Keychain::Status::success);
    AuthSessionStore::write(u""_s, u"auth.session"_s);
    EXPECT_EQ(keychain.itemCount(), 0);
    EXPECT_FALSE(AuthSessionStore::read(u"auth.session"_s));
}

TEST_F(SessionStore, ReadGivesNothingForBytesThatAreNotUtf8)
{
    // The bytes 0xFF and 0xFE cannot occur in UTF-8 text.
    putItem("\xff\xfe");
    EXPECT_FALSE(AuthSessionStore::read(u"auth.session"_s));
}

struct StoredCase
{
    const char *name;
    const char *value;
};

void PrintTo(const StoredCase &row, std::ostream *stream)
{
    *stream << row.name;
}

// The last row is complete JSON with all its required keys, yet an empty token still counts as no
// session.
constexpr StoredCase kUnloadable[] = {
    {"notJson", "token=tok"},
    {"jsonArray", R"([{"token":"tok","email":"e","status":"active"}])"},
    {"withoutToken", R"({"email":"e","status":"active"})"},
    {"withoutEmail", R"({"token":"tok","status":"active"})"},
    {"withoutStatus", R"({"token":"tok","email":"e"})"},
    {"unknownStatus", R"({"token":"tok","email":"e","status":"gone"})"},
    {"emptyToken", R"({"token":"","email":"e","status":"active"})"},
};

class UnloadableSession : public SessionStore, public testing::WithParamInterface<StoredCase>
{
};

TEST_P(UnloadableSession, LoadsAsNoSessionAndStaysInPlace)
{
    putItem(GetParam().value);
    EXPECT_FALSE(AuthSessionStore::loadStoredSession());
    // Loading does not clean up: an item that cannot be used keeps its bytes until the next store.
    EXPECT_EQ(item(), QByteArray(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(SessionStore, UnloadableSession, testing::ValuesIn(kUnloadable),
                         [](const auto &info) { return info.param.name; });

TEST_F(SessionStore, AnUnreachableKeychainReadsAsSignedOut)
{
    AuthSessionStore::storeSession(session);
    keychain.setAvailable(false);
    EXPECT_FALSE(AuthSessionStore::loadStoredSession());
    // This delete cannot reach the keychain and is lost without a report, so the old session is
    // there again once the keychain is back.
    AuthSessionStore::storeSession(std::nullopt);
    keychain.setAvailable(true);
    EXPECT_EQ(AuthSessionStore::loadStoredSession(), session);
}

} // namespace
