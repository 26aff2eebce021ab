/*
 * Checks the model's helpers apart from the model itself. RecoveryGate is a small state machine:
 * begin() claims an address, finish() settles it, and addressChanged() decides whether an earlier
 * mail still counts. The archive tests write to a fresh in-memory store and expect a refused write
 * to come back as an error with its text. The remaining tests cover choosing a valid tone or
 * format ID and editing a writing choice.
 */
#include "Model/AppModelSupport.h"

#include "Shared/SharedStore.h"
#include "support/ServiceTestEnvironment.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

TEST(RecoveryGate, OneMailPerAddressUntilTheAddressChanges)
{
    RecoveryGate gate;
    // begin() returns the trimmed address when a mail may be sent and nothing when it may not, so
    // the caller goes on with the cleaned form.
    EXPECT_EQ(gate.begin(u" ada@example.com\n"_s), u"ada@example.com"_s);
    // A request runs: a second one waits.
    EXPECT_FALSE(gate.begin(u"ada@example.com"_s));
    EXPECT_TRUE(gate.finish(u"ada@example.com"_s, true));
    EXPECT_TRUE(gate.sentToCurrent());
    EXPECT_FALSE(gate.begin(u"ada@example.com"_s));

    // Addresses are compared after trimming, so extra spaces are no change and the sent mail still
    // counts.
    gate.addressChanged(u"  ada@example.com  "_s);
    EXPECT_TRUE(gate.sentToCurrent());
    gate.addressChanged(u"bob@example.com"_s);
    EXPECT_FALSE(gate.sentToCurrent());
    // The change to bob has already dropped the sent mark. Coming back to ada does not restore it,
    // so a new mail may be sent.
    gate.addressChanged(u"ada@example.com"_s);
    EXPECT_EQ(gate.begin(u"ada@example.com"_s), u"ada@example.com"_s);
    EXPECT_FALSE(gate.begin(u""_s));
}

TEST(RecoveryGate, AStaleReplyChangesNothing)
{
    RecoveryGate gate;
    ASSERT_TRUE(gate.begin(u"ada@example.com"_s));
    gate.addressChanged(u"bob@example.com"_s);

    // No request runs for carl, so this is refused and ada's request stays in flight, as the next
    // line needs.
    EXPECT_FALSE(gate.finish(u"carl@example.com"_s, true));
    // Ends the running request, but the current address is bob, so no mail is recorded as sent to
    // it.
    EXPECT_TRUE(gate.finish(u"ada@example.com"_s, true));
    EXPECT_FALSE(gate.sentEmail);
    EXPECT_FALSE(gate.inFlightEmail);
}

class Archive : public testing::Test, protected test::ServiceTestEnvironment
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environmentReady());
        store = SharedStore::ephemeral();
        ASSERT_TRUE(store);
    }

    std::shared_ptr<SharedStore> store;
};

TEST_F(Archive, TextsEnterTheHistoryOnce)
{
    // All three calls report success, though only the first adds an entry: a repeated text and an
    // empty one count as done.
    ASSERT_TRUE(archiveDictationResult(u"first"_s, u"clean"_s, *store));
    ASSERT_TRUE(archiveDictationResult(u"first"_s, u"clean"_s, *store));
    ASSERT_TRUE(archiveDictationResult(QString(), u"clean"_s, *store));

    const QList<DictationResult> history = store->history();
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().text, u"first"_s);
    EXPECT_EQ(history.first().modeID, u"clean"_s);
    EXPECT_EQ(history.first().originPlatform, u"mac"_s);
    EXPECT_EQ(history.first().rawTranscript, QString());
}

// A text the history cannot hold is not kept: reported, so that the caller keeps it.
TEST_F(Archive, ATextOverTheLimitIsReportedNotKept)
{
    const std::expected<void, HistoryWriteError> archived =
        archiveDictationResult(QString(maxDraftLength + 1, u'x'), u"clean"_s, *store);

    ASSERT_FALSE(archived);
    EXPECT_EQ(archived.error().message, QString(tooLongForHistoryText));
    EXPECT_TRUE(store->history().isEmpty());
}

TEST_F(Archive, AWriteTheStoreRefusesIsReported)
{
    // With no account active the store has nowhere to write, so the save fails.
    store->accountData().activate(std::nullopt);

    const std::expected<void, HistoryWriteError> archived =
        archiveDictationResult(u"words"_s, u"clean"_s, *store);

    ASSERT_FALSE(archived);
    EXPECT_EQ(archived.error().message, QString(AccountDataStore::saveFailedText));
}

TEST_F(Archive, ARecordTooLargeForTheStoreIsReportedWithTheStoresText)
{
    // Control characters take six bytes each in the stored JSON.
    const QString escaped(maxDraftLength, QChar(1));
    // The string is within the length limit but is passed for both texts, so the record needs
    // about 2 × 6 = 12 bytes for each allowed character. That exceeds the store's size limit and
    // not the draft's.
    DictationResult record(u"id-1"_s, u"clean"_s, escaped, escaped, QDateTime::currentDateTimeUtc(),
                           DictationResult::Source::app);

    const std::expected<void, HistoryWriteError> saved = saveHistoryRecord(*store, record);

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, QString(AccountDataStore::tooLargeText));
}

TEST(ValidIDs, FallBackToTheDefaultsOrTheFirstEntry)
{
    const QList<WritingMode> tones = WritingMode::builtIns();
    EXPECT_EQ(validStyleID(u"formal"_s, tones), u"formal"_s);
    EXPECT_EQ(validStyleID(u"nope"_s, tones), u"clean"_s);
    EXPECT_EQ(validStyleID(u"nope"_s, {}), u"clean"_s);
    // The default "clean" is not in this list, so the first entry is taken. An empty list still
    // gives the default.
    EXPECT_EQ(validStyleID(u"nope"_s, {WritingMode::formal()}), u"formal"_s);

    const QList<OutputShape> formats = OutputShape::builtIns();
    EXPECT_EQ(validFormatID(u"email"_s, formats), u"email"_s);
    EXPECT_EQ(validFormatID(u"gone"_s, formats), u"message"_s);
    EXPECT_EQ(validFormatID(u"gone"_s, {}), u"message"_s);
    EXPECT_EQ(validFormatID(u"gone"_s, {*OutputShape::builtIn(u"email")}), u"email"_s);
}

TEST(ValidIDs, ARetiredToneMapsToItsReplacement)
{
    for (const WritingMode::Alias &alias : WritingMode::aliases)
        EXPECT_EQ(validStyleID(alias.storedID.toString(), WritingMode::builtIns()),
                  alias.replacementID.toString());
}

TEST(MakeWritingChoice, KeepsTheChipNameUnlessTheNameReallyChanged)
{
    const OutputShape email = *OutputShape::builtIn(u"email");

    // Trimmed and compared without regard to case, "  Email " is the same name, so the chip name
    // stays. "Letter" below is a new name and gets its lowercase form as chip name.
    const OutputShape recased = makeWritingChoice(email, u"  Email "_s, u"be brief"_s);
    EXPECT_EQ(recased.name, u"Email"_s);
    EXPECT_EQ(recased.chipName, email.chipName);
    EXPECT_EQ(recased.customInstructions, u"be brief"_s);
    EXPECT_EQ(recased.instructions, email.instructions);

    const OutputShape renamed = makeWritingChoice(email, u"Letter"_s, QString());
    EXPECT_EQ(renamed.chipName, u"letter"_s);
    // Empty instructions are stored as none, not as an empty string.
    EXPECT_FALSE(renamed.customInstructions);
    EXPECT_EQ(renamed.id, email.id);
}

} // namespace
