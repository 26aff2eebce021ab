/*
 * Checks how the lists of tones and output formats are read from an account's records and brought
 * up to date. A test saves a list, reads it through modes() or shapes(), and compares the result
 * with what was saved or with what the account database holds. Retired tones go, and built-ins
 * that the account has not held before may be added. The count of pending changes and the posted
 * notes show whether a read wrote anything, so they are sampled after the saves and before the
 * read.
 */
#include "Shared/StoreFixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

template <typename Item> QStringList ids(const QList<Item> &items)
{
    QStringList list;
    for (const Item &item : items)
        list.append(item.id);
    return list;
}

// The ids the account database holds live, in list order.
QStringList storedToneIDs(SharedStore &store)
{
    return ids(store.accountData().records<WritingMode>(u"mode"_s));
}

// Its id is a retired one, so the store drops this tone from a list and resolves the id through a
// replacement.
WritingMode coolTone()
{
    return WritingMode(u"cool"_s, u"cool"_s, u"😎"_s, {u"en"_s}, std::nullopt, u"be cool"_s,
                       std::nullopt);
}

class SharedStoreStyles : public StoreFixture
{
};

TEST_F(SharedStoreStyles, NewAccountListsTheBuiltInsAndWritesNothing)
{
    EXPECT_EQ(store().modes(), WritingMode::builtIns());
    EXPECT_EQ(ids(store().modes()),
              (QStringList{u"clean"_s, u"casual"_s, u"formal"_s, u"flirty"_s, u"funny"_s}));
    EXPECT_EQ(store().shapes(), OutputShape::knownShapes());
    EXPECT_EQ(store().shapes().size(), 12);
    EXPECT_EQ(store().mode(u"formal"_s), WritingMode::formal());

    // Reading the lists above must not have stored the built-ins, queued a change or posted a
    // note.
    AccountDataStore &data = store().accountData();
    EXPECT_FALSE(data.hasRecords(u"mode"_s));
    EXPECT_FALSE(data.hasRecords(u"shape"_s));
    EXPECT_EQ(data.pendingCount(), 0);
    EXPECT_EQ(takePosted(), QStringList());
}

TEST_F(SharedStoreStyles, OldListDropsRetiredTonesAndGainsOnlyTheNewBuiltIns)
{
    store().saveModes({WritingMode::clean(), WritingMode::hinglishCasual(), coolTone()});

    // Cool and the Hinglish tone are dropped, and flirty and funny are appended. Casual and formal
    // stay out although the saved list lacks them too.
    const QStringList expected{u"clean"_s, u"flirty"_s, u"funny"_s};
    EXPECT_EQ(ids(store().modes()), expected);
    EXPECT_EQ(storedToneIDs(store()), expected);
    // Retired tones read through their replacement, which the list lacks: the first tone.
    EXPECT_EQ(store().mode(u"cool"_s).id, u"clean"_s);
}

TEST_F(SharedStoreStyles, MissingCleanToneLeadsAndOthersFollowTheUsersOrder)
{
    store().saveModes({WritingMode::funny(), WritingMode::formal(), WritingMode::casual()});

    // Clean is put in front, the three saved tones keep their order, and flirty goes last.
    const QStringList expected{u"clean"_s, u"funny"_s, u"formal"_s, u"casual"_s, u"flirty"_s};
    EXPECT_EQ(ids(store().modes()), expected);
    EXPECT_EQ(storedToneIDs(store()), expected);
    EXPECT_EQ(store().mode(u"cool"_s).id, u"casual"_s);
    EXPECT_EQ(store().mode(u"hinglish-formal"_s).id, u"formal"_s);
}

TEST_F(SharedStoreStyles, DeletedBuiltInStaysDeleted)
{
    // Saving the full list first matters: flirty has then been stored once, so its absence from
    // the second list is a deletion and not a gap to fill.
    store().saveModes(WritingMode::builtIns());
    store().saveModes({WritingMode::clean(), WritingMode::funny()});
    const int pending = store().accountData().pendingCount();
    // Drains the notes of the two saves, so the check below sees just those of the read.
    takePosted();

    EXPECT_EQ(ids(store().modes()), (QStringList{u"clean"_s, u"funny"_s}));
    EXPECT_EQ(store().accountData().pendingCount(), pending);
    EXPECT_EQ(takePosted(), QStringList());
    EXPECT_EQ(store().mode(u"flirty"_s).id, u"clean"_s);
}

TEST_F(SharedStoreStyles, EmptyToneListFallsBackToTheBuiltInCasualTone)
{
    store().saveModes(WritingMode::builtIns());
    store().saveModes({});

    EXPECT_TRUE(store().modes().isEmpty());
    // With no first tone to fall back on, even the id clean gives the casual tone.
    EXPECT_EQ(store().mode(u"clean"_s), WritingMode::casual());
}

TEST_F(SharedStoreStyles, StoredBuiltInsTakeNewWordingUnlessDescribed)
{
    WritingMode formal = WritingMode::formal();
    formal.name = u"posh"_s;
    formal.emoji = u"🎩"_s;
    formal.instructions = u"an older wording"_s;
    WritingMode described = WritingMode::funny();
    // This one keeps its old wording because customInstructions is set; formal has none and gets
    // the current text.
    described.instructions = u"an older wording"_s;
    described.customInstructions = u"puns only"_s;
    store().saveModes({WritingMode::clean(), formal, WritingMode::flirty(), described});
    const int pending = store().accountData().pendingCount();

    const QList<WritingMode> tones = store().modes();
    ASSERT_EQ(tones.size(), 4);
    EXPECT_EQ(tones[1].instructions, WritingMode::formal().instructions);
    EXPECT_EQ(tones[1].name, u"posh"_s);
    EXPECT_EQ(tones[1].emoji, u"🎩"_s);
    EXPECT_EQ(tones[3].instructions, u"an older wording"_s);
    // Nothing was missing, so nothing was saved.
    EXPECT_EQ(store().accountData().pendingCount(), pending);
    // The new wording is applied to the list returned, while the stored record keeps the old one.
    EXPECT_EQ(store().accountData().records<WritingMode>(u"mode"_s)[1].instructions,
              u"an older wording"_s);
}

TEST_F(SharedStoreStyles, FormatsKeepTheUsersOrderAndGainMissingKnownOnes)
{
    OutputShape email = *OutputShape::builtIn(u"email");
    email.instructions = u"an older wording"_s;
    email.customInstructions = u"sign off with my name"_s;
    OutputShape custom = OutputShape::makeCustom();
    custom.name = u"haiku"_s;
    QList<OutputShape> saved{custom, email};
    for (const OutputShape &known : OutputShape::knownShapes()) {
        if (known.id != u"email"_s && known.id != u"tldr"_s)
            saved.append(known);
    }
    // The first save stores twelve formats and the second leaves out the last, which marks that
    // one as deleted. The read then gives the eleven left plus tldr.
    store().saveShapes(saved);
    store().saveShapes(saved.mid(0, saved.size() - 1));
    const QString dropped = saved.last().id;

    const QList<OutputShape> formats = store().shapes();
    // tldr was never stored, so it is added; the format the user deleted is not.
    EXPECT_EQ(ids(formats), ids(saved.mid(0, saved.size() - 1)) + QStringList{u"tldr"_s});
    EXPECT_EQ(formats[1].instructions, u"an older wording"_s);
    EXPECT_EQ(store().shape(custom.id).name, u"haiku"_s);
    // A deleted known format still resolves to its built-in record.
    EXPECT_EQ(store().shape(dropped), *OutputShape::builtIn(dropped));
    EXPECT_EQ(store().shape(u"nowhere"_s), OutputShape::defaultShape());
}

// The lists are kept between reads, yet every commit shows at once: this store's, another
// process's (another store on the same database) and a change of owner.
TEST_F(SharedStoreStyles, ListsFollowEveryCommitAndTheOwner)
{
    // This first read fills the kept lists, so a stale one would show up in the checks that
    // follow.
    EXPECT_EQ(store().modes(), WritingMode::builtIns());
    EXPECT_EQ(store().shapes(), OutputShape::knownShapes());

    WritingMode calm = coolTone();
    // The retired id has to be replaced, or the read would drop this tone.
    calm.id = u"calm"_s;
    calm.name = u"calm"_s;
    store().saveModes({WritingMode::clean(), calm});
    EXPECT_EQ(ids(store().modes()), (QStringList{u"clean"_s, u"calm"_s, u"flirty"_s, u"funny"_s}));

    AccountDataStore elsewhere(store().accountData().path());
    elsewhere.replaceAll({{u"calm"_s, QJsonValue(calm.toJson())},
                          {u"clean"_s, QJsonValue(WritingMode::clean().toJson())}},
                         u"mode"_s);
    // The other process's list dropped the added built-ins, which stay deleted.
    EXPECT_EQ(ids(store().modes()), (QStringList{u"calm"_s, u"clean"_s}));
    OutputShape haiku = OutputShape::makeCustom();
    haiku.name = u"haiku"_s;
    elsewhere.replaceAll({{haiku.id, QJsonValue(haiku.toJson())}}, u"shape"_s);
    EXPECT_EQ(store().shape(haiku.id).name, u"haiku"_s);
    EXPECT_EQ(store().shapes().first().id, haiku.id);

    ASSERT_TRUE(store().accountData().activate(u"someone else"_s));
    EXPECT_EQ(store().modes(), WritingMode::builtIns());
    EXPECT_EQ(store().shapes(), OutputShape::knownShapes());
}

} // namespace
