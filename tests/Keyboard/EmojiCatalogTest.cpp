/*
 * Pins the contents and order of the emoji lists and the lookup from an emoji to its category.
 * Fixed counts and a few sample entries catch an accidental edit, and a comparison with the
 * Unicode data installed on the machine catches malformed entries. The table of cases then looks
 * emoji up by their exact sequence of code points. A deliberate change to the lists means updating
 * the numbers here as well.
 */
#include "Keyboard/EmojiCatalog.h"
#include "Vocabulary/TextCharacters.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

// Unicode's own list of fully-qualified emoji sequences, from Debian's unicode-data.
QSet<QString> fullyQualifiedEmoji()
{
    QFile file(u"/usr/share/unicode/emoji/emoji-test.txt"_s);
    // A file that cannot be opened gives an empty set, which the size check in
    // EveryEntryIsOneWholeEmoji turns into a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> set;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.contains("; fully-qualified"))
            continue;
        QString sequence;
        // The hex codes before the semicolon are joined into one string: "1F636 200D 1F32B FE0F"
        // becomes a single four-code-point emoji.
        for (const QByteArray &code : line.left(line.indexOf(';')).simplified().split(' '))
            sequence += QString::fromUcs4(std::array{char32_t(code.toUInt(nullptr, 16))}.data(), 1);
        set.insert(sequence);
    }
    return set;
}

TEST(EmojiCatalog, CategoriesAndCounts)
{
    const QList<EmojiCategory> &categories = EmojiCatalog::categories();
    QStringList ids;
    QList<qsizetype> sizes;
    for (const EmojiCategory &category : categories) {
        ids.append(category.id);
        sizes.append(category.emoji.size());
    }
    EXPECT_EQ(ids, (QStringList{u"smileys"_s, u"people"_s, u"animals"_s, u"food"_s, u"activities"_s,
                                u"travel"_s, u"objects"_s, u"symbols"_s, u"flags"_s}));
    // These add up to the 1533 entries of all(), so an emoji held by two categories is counted
    // twice there.
    EXPECT_EQ(sizes, (QList<qsizetype>{167, 203, 205, 130, 122, 167, 194, 279, 66}));
    EXPECT_EQ(categories[2].name, u"animals & nature"_s);
    EXPECT_EQ(categories[5].systemImage, u"car.fill"_s);

    const QList<QString> all = EmojiCatalog::all();
    ASSERT_EQ(all.size(), 1533);
    EXPECT_EQ(all.mid(0, 3), (QList<QString>{u"😀"_s, u"😃"_s, u"😄"_s}));
    EXPECT_EQ(all.last(), u"🇺🇳"_s);
    EXPECT_EQ(std::count_if(all.cbegin(), all.cend(),
                            [](const QString &e) { return e.contains(u'\uFE0F'); }),
              249);
}

TEST(EmojiCatalog, EveryEntryIsOneWholeEmoji)
{
    const QSet<QString> qualified = fullyQualifiedEmoji();
    // Stops here with one clear message; otherwise an empty set would fail every emoji in the
    // loop.
    ASSERT_GT(qualified.size(), 3000) << "emoji-test.txt of the unicode-data package is missing";
    for (const QString &emoji : EmojiCatalog::all()) {
        // One character as a reader counts it, however many code points it is made of.
        EXPECT_EQ(characters::count(emoji), 1) << emoji.toStdString();
        EXPECT_TRUE(qualified.contains(emoji)) << emoji.toStdString();
    }
    // The joined sequences keep their joiners.
    EXPECT_TRUE(EmojiCatalog::all().contains(u"🏳\uFE0F\u200D🌈"_s));
    EXPECT_TRUE(EmojiCatalog::all().contains(u"😶\u200D🌫\uFE0F"_s));
}

struct ContainingCase
{
    const char *name;
    const char16_t *emoji;
    // The id of the expected category, or null where no category may be found.
    const char *category;
};

const ContainingCase kContainingCases[] = {
    {"heartInTwoListsFirstWins", u"\u2764\uFE0F", "smileys"},
    {"clockFace", u"🕐", "travel"},
    {"fireworks", u"🎆", "activities"},
    {"unitedNations", u"🇺🇳", "flags"},
    {"joinedSequence", u"🏋\uFE0F\u200D\u2640\uFE0F", "activities"},
    {"heartWithoutSelector", u"\u2764", nullptr},
    {"joinerLost", u"🏳\uFE0F🌈", nullptr},
    {"empty", u"", nullptr},
    {"letter", u"a", nullptr},
};

class EmojiCatalogContaining : public testing::TestWithParam<ContainingCase>
{
};

TEST_P(EmojiCatalogContaining, FirstCategoryHoldingIt)
{
    // The comparison is exact: the red heart is found with U+FE0F and not without it.
    const std::optional<EmojiCategory> found =
        EmojiCatalog::category(QString::fromUtf16(GetParam().emoji));
    if (!GetParam().category) {
        EXPECT_FALSE(found.has_value());
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, QString::fromLatin1(GetParam().category));
}

INSTANTIATE_TEST_SUITE_P(Cases, EmojiCatalogContaining, testing::ValuesIn(kContainingCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
