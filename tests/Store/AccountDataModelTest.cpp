/*
 * Checks the JSON form of the account and sync records: the exact key names, which keys may be
 * missing and which input is refused. Records are encoded to text and decoded again, while the
 * table of refused input runs several record types through one function signature. The remaining
 * tests cover how contexts compare, how an account key is built and what id a new mutation gets.
 * No database is opened.
 */
#include "Codec/JsonCodec.h"
#include "Store/AccountContext.h"
#include "Store/AccountData.h"
#include "Store/AccountDataStore.h"
#include "Store/SyncRecords.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Throws if the text is not a JSON object, so a malformed table row cannot be mistaken for a
// record that was refused.
QJsonObject parse(const char *text)
{
    return json::decodeObject(QByteArrayView(text)).value();
}

// Goes through encoded text rather than handing the object straight back, so that number formats,
// nulls and escapes are exercised too.
template <typename Record> void expectRoundTrip(const Record &record)
{
    const std::optional<Record> decoded =
        Record::fromJson(json::decodeObject(json::encode(record.toJson())).value());
    // Leaves only this helper when it fails; the calling test goes on with its next record.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, record);
}

TEST(AccountDataModel, RecordsRoundTripWithTheirKeyNames)
{
    // The expected text has the generation in upper case without braces, while QUuid's default
    // form is lower case with braces, so the encoding needs its own conversion.
    const QUuid generation = QUuid::fromString(u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
    const AccountContext context(u"guest"_s, generation, true);
    EXPECT_EQ(
        json::encode(context.toJson()),
        R"({"account":"guest","generation":"0F8FAD5B-D9CB-469F-A165-70867728950E","requiresActivationFence":true})");
    expectRoundTrip(context);

    // QJsonObject keeps its keys sorted, so the expected text runs id, text, title although the
    // fields are given as id, title, text.
    const SyncedNote note{u"n1"_s, u"title"_s, u"body"_s};
    EXPECT_EQ(json::encode(note.toJson()), R"({"id":"n1","text":"body","title":"title"})");
    expectRoundTrip(note);

    const SyncRecord record{u"note"_s, u"n1"_s, u"{}"_s, u"2026-01-02T03:04:05Z"_s, 7, u"m1"_s};
    EXPECT_EQ(
        json::encode(record.toJson()),
        R"({"createdAt":"2026-01-02T03:04:05Z","id":"n1","kind":"note","mutationId":"m1","payload":"{}","revision":7})");
    expectRoundTrip(record);

    // The absent payload still gets its key, written as null.
    const SyncMutation mutation(u"m2"_s, 3, 1, u"history"_s, u"all"_s, 0, std::nullopt,
                                u"2026-01-02T03:04:05Z"_s, true);
    EXPECT_EQ(
        json::encode(mutation.toJson()),
        R"({"baseRevision":0,"clearHistory":true,"createdAt":"2026-01-02T03:04:05Z","expectedRevision":3,"historyGeneration":1,"id":"all","kind":"history","mutationId":"m2","payload":null})");
    expectRoundTrip(mutation);

    // Here the absent third field gets no key at all, unlike the payload of a mutation.
    const SyncRejection rejection{u"note"_s, u"n1"_s, std::nullopt, u"too large"_s};
    EXPECT_EQ(json::encode(rejection.toJson()),
              R"({"id":"n1","kind":"note","message":"too large"})");
    expectRoundTrip(rejection);

    const SyncSnapshot snapshot{9, 2, {record}, std::nullopt, std::nullopt, false};
    const QJsonObject snapshotJson = snapshot.toJson();
    // A missing key would read as undefined, for which isNull is false. These two checks therefore
    // prove that the keys are written, with null as their value.
    EXPECT_TRUE(snapshotJson.value("cursor"_L1).isNull());
    EXPECT_TRUE(snapshotJson.value("clearMutationId"_L1).isNull());
    EXPECT_EQ(snapshotJson.value("incremental"_L1), QJsonValue(false));
    expectRoundTrip(snapshot);

    AccountData data;
    data.records.insert(record.key(), record);
    data.pending = {mutation};
    data.revision = 4;
    data.historyGeneration = 1;
    // The length has to be given because the first byte is 0, where a plain C string would end.
    data.local.insert(u"recovery"_s, QByteArray("\x00\xffwords", 7));
    data.inFlight = u"m2"_s;
    // Decoding adds the id in flight to the attempted ones, so it must be listed here for the
    // decoded account to equal this one.
    data.attempted = {u"m2"_s};
    data.rejections = {rejection};
    const QJsonObject dataJson = data.toJson();
    EXPECT_EQ(dataJson.keys(),
              (QStringList{u"attempted"_s, u"historyGeneration"_s, u"inFlight"_s, u"local"_s,
                           u"pending"_s, u"records"_s, u"rejections"_s, u"revision"_s}));
    // Local values are raw bytes that JSON text cannot hold directly, hence base64.
    EXPECT_EQ(dataJson.value("local"_L1).toObject().value("recovery"_L1), u"AP93b3Jkcw=="_s);
    expectRoundTrip(data);
}

TEST(AccountDataModel, OptionalKeysDecodeAsTheirDefaults)
{
    // Every key of an account may be missing, so an empty object is a valid new account.
    const std::optional<AccountData> empty = AccountData::fromJson(parse("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, AccountData{});

    // An id in flight counts as attempted even when the JSON has no list of attempted ids.
    const std::optional<AccountData> inFlight =
        AccountData::fromJson(parse(R"({"inFlight":"m1"})"));
    ASSERT_TRUE(inFlight);
    EXPECT_EQ(inFlight->attempted, QSet<QString>{u"m1"_s});

    const std::optional<SyncSnapshot> snapshot =
        SyncSnapshot::fromJson(parse(R"({"revision":1,"historyGeneration":0,"records":[]})"));
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(snapshot->incremental);
    EXPECT_FALSE(snapshot->cursor);
    EXPECT_FALSE(snapshot->clearMutationId);

    // The generation is the one key a context cannot do without.
    const std::optional<AccountContext> onlyGeneration =
        AccountContext::fromJson(parse(R"({"generation":"0F8FAD5B-D9CB-469F-A165-70867728950E"})"));
    ASSERT_TRUE(onlyGeneration);
    EXPECT_FALSE(onlyGeneration->account);
    EXPECT_FALSE(onlyGeneration->requiresActivationFence);

    const std::optional<SyncMutation> nullPayload = SyncMutation::fromJson(parse(
        R"({"mutationId":"m","expectedRevision":0,"historyGeneration":0,"kind":"note","id":"a","baseRevision":0,"payload":null,"createdAt":"t","clearHistory":false})"));
    ASSERT_TRUE(nullPayload);
    EXPECT_FALSE(nullPayload->payload);
}

struct RefusedCase
{
    const char *name;
    std::optional<int> (*decode)(const QJsonObject &);
    const char *json;
};

// Reduces the outcome to a value or nothing, because the decoders return different optional types
// and could not share the function pointer in the table.
template <typename Record> std::optional<int> decodes(const QJsonObject &object)
{
    return Record::fromJson(object) ? std::optional(1) : std::nullopt;
}

// A bad item spoils what contains it: one broken record refuses the snapshot, and one broken
// pending change refuses the account. The revision 9223372036854775807 is the largest signed
// 64-bit number and is refused like the one after it, so a snapshot's revision must stay below
// that limit. Revisions given as text and a generation in braces are refused, not converted.
const RefusedCase kRefusedCases[] = {
    {"contextWithoutGeneration", decodes<AccountContext>, R"({"account":"guest"})"},
    {"contextWithBracedGeneration", decodes<AccountContext>,
     R"({"generation":"{0F8FAD5B-D9CB-469F-A165-70867728950E}"})"},
    {"noteWithoutTitle", decodes<SyncedNote>, R"({"id":"n","text":""})"},
    {"recordWithoutRevision", decodes<SyncRecord>, R"({"kind":"note","id":"n","createdAt":"t"})"},
    {"recordWithTextRevision", decodes<SyncRecord>,
     R"({"kind":"note","id":"n","createdAt":"t","revision":"1"})"},
    {"mutationWithoutClearHistory", decodes<SyncMutation>,
     R"({"mutationId":"m","expectedRevision":0,"historyGeneration":0,"kind":"note","id":"a","baseRevision":0,"createdAt":"t"})"},
    {"mutationWithoutBaseRevision", decodes<SyncMutation>,
     R"({"mutationId":"m","expectedRevision":0,"historyGeneration":0,"kind":"note","id":"a","createdAt":"t","clearHistory":false})"},
    {"rejectionWithoutMessage", decodes<SyncRejection>, R"({"kind":"note","id":"n"})"},
    {"snapshotWithoutRecords", decodes<SyncSnapshot>, R"({"revision":1,"historyGeneration":0})"},
    {"snapshotWithBadRecord", decodes<SyncSnapshot>,
     R"({"revision":1,"historyGeneration":0,"records":[{"kind":"note"}]})"},
    {"snapshotAtTheRevisionLimit", decodes<SyncSnapshot>,
     R"({"revision":9223372036854775807,"historyGeneration":0,"records":[]})"},
    {"snapshotBeyondTheRevisionLimit", decodes<SyncSnapshot>,
     R"({"revision":9223372036854775808,"historyGeneration":0,"records":[]})"},
    {"accountWithBadPending", decodes<AccountData>, R"({"pending":[{}]})"},
    {"accountWithNonBase64Local", decodes<AccountData>, R"({"local":{"recovery":"%%"}})"},
    {"accountWithTextRevision", decodes<AccountData>, R"({"revision":"3"})"},
};

class RefusedRecords : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedRecords, AreUndecodable)
{
    EXPECT_FALSE(GetParam().decode(parse(GetParam().json)));
}

INSTANTIATE_TEST_SUITE_P(AccountDataModel, RefusedRecords, testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return info.param.name; });

TEST(AccountDataModel, ContextsCompareAllThreeFields)
{
    const QUuid generation = QUuid::createUuid();
    EXPECT_EQ(AccountContext(u"a"_s, generation, std::nullopt),
              AccountContext(u"a"_s, generation, std::nullopt));
    // An absent flag is not equal to a set one, even with the same account and generation.
    EXPECT_NE(AccountContext(u"a"_s, generation, true),
              AccountContext(u"a"_s, generation, std::nullopt));
    // Each default context gets a generation of its own, so two of them differ although neither
    // has an account.
    EXPECT_NE(AccountContext(), AccountContext());
    EXPECT_FALSE(AccountContext().account);
}

TEST(AccountDataModel, AccountKeyTrimsSlashesFromTheBaseUrl)
{
    // The key is the base URL without its final slash, a bar and the user id. Slashes inside the
    // path stay, as the second case shows.
    EXPECT_EQ(AccountDataStore::accountKey(QUrl(u"https://api.example.test/"_s), u"u1"_s),
              u"https://api.example.test|u1"_s);
    EXPECT_EQ(AccountDataStore::accountKey(QUrl(u"https://api.example.test/v2/"_s), u"u1"_s),
              u"https://api.example.test/v2|u1"_s);
}

TEST(AccountDataModel, NewMutationsGetAFreshCanonicalId)
{
    const SyncMutation first;
    // The length of 36 is 32 hex digits and 4 hyphens; braces would make it 38.
    EXPECT_EQ(first.mutationId.size(), 36);
    EXPECT_EQ(first.mutationId, first.mutationId.toUpper());
    EXPECT_NE(first.mutationId, SyncMutation().mutationId);
}

} // namespace
