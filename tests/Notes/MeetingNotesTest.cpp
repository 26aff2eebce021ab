#include "Notes/MeetingNotes.h"

#include "support/RunTask.h"

#include <QDateTime>
#include <QLocale>
#include <QScopeGuard>
#include <QUuid>

#include <unicode/udat.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace talmora {
namespace {

// One row of the stamp table. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct Stamp
{
    const char *name;
    double seconds;
    const char *stamp;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as Stamp; a
// failing row is then printed by its name.
void PrintTo(const Stamp &stamp, std::ostream *out)
{
    *out << stamp.name;
}

class MeetingStampTest : public ::testing::TestWithParam<Stamp>
{
};

TEST_P(MeetingStampTest, FormatsTheStamp)
{
    EXPECT_EQ(MeetingNotes::formatStamp(GetParam().seconds), QString::fromUtf8(GetParam().stamp));
    EXPECT_EQ(MeetingNotes::clockStamp(GetParam().seconds), QString::fromUtf8(GetParam().stamp));
}

// Fractions are cut, not rounded: 425.9 gives 7 * 60 + 5, "07:05", and 3599.99 stays below the
// hour. Hours appear from 3600 on, without a leading zero: 4000 is 3600 + 6 * 60 + 40, "1:06:40".
// Negative and non-finite values fall back to "00:00".
INSTANTIATE_TEST_SUITE_P(
    Seconds, MeetingStampTest,
    ::testing::Values(Stamp{"Start", 0, "00:00"}, Stamp{"Truncated", 425.9, "07:05"},
                      Stamp{"LastBeforeAnHour", 3599.99, "59:59"}, Stamp{"AnHour", 3600, "1:00:00"},
                      Stamp{"OverAnHour", 4000, "1:06:40"}, Stamp{"Negative", -5, "00:00"},
                      Stamp{"NotANumber", std::numeric_limits<double>::quiet_NaN(), "00:00"},
                      Stamp{"Infinite", std::numeric_limits<double>::infinity(), "00:00"},
                      Stamp{"NegativeInfinite", -std::numeric_limits<double>::infinity(), "00:00"}),
    [](const auto &info) { return std::string(info.param.name); });

// What ICU itself makes of a time in a locale with the abbreviated date and short time.
QString icuMediumDateShortTime(const char *locale, const QDateTime &date)
{
    // ICU calls do nothing when the status already holds an error, so it must start as success,
    // and one check after both calls covers them.
    UErrorCode status = U_ZERO_ERROR;
    // The time style comes before the date style. A null zone means the default one, which matches
    // the local time of the dates passed in.
    UDateFormat *format =
        udat_open(UDAT_SHORT, UDAT_MEDIUM, locale, nullptr, -1, nullptr, -1, &status);
    const auto close = qScopeGuard([&] { udat_close(format); });
    UChar text[200];
    const int32_t length =
        udat_format(format, UDate(date.toMSecsSinceEpoch()), text, 200, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // UChar and QChar are both 16 bits wide, which allows the cast; the QString copies the text
    // out of the local buffer.
    return QString(reinterpret_cast<const QChar *>(text), length);
}

struct DateCase
{
    const char *name;
    const char *locale;
    // Must not appear: what the fixed English pattern made of it.
    const char *foreign;
};

// The English row guards the opposite way: December must not come out as the German "Dez". In the
// last row a start at 10:00 would contain ":00:00" if seconds were shown.
const DateCase kDates[] = {
    {"english", "en_US", "Dez"},
    {"german", "de_DE", " at "},
    {"japanese", "ja_JP", " at "},
    {"cLocaleWithoutSeconds", "C", ":00:00"},
};

class MeetingDateTest : public ::testing::TestWithParam<DateCase>
{
};

// Titles and transcript headers carry the locale's own date, not an English pattern.
TEST_P(MeetingDateTest, FollowsTheLocale)
{
    const DateCase &row = GetParam();
    // The default locale belongs to the whole process, so it is put back by a guard, which also
    // runs when an ASSERT leaves the test early.
    const QLocale before;
    QLocale::setDefault(QLocale(QString::fromLatin1(row.locale)));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const QDateTime started(QDate(2026, 12, 3), QTime(10, 0));

    const QString expected = icuMediumDateShortTime(row.locale, started);
    const QString formatted = MeetingNotes::formatDate(started);
    EXPECT_EQ(formatted, expected);
    EXPECT_FALSE(formatted.contains(QString::fromLatin1(row.foreign))) << formatted.toStdString();
    // Without written notes the title is made from the start date, so title and transcript header
    // must both carry the same formatted date.
    const QList<SyncedNote> notes =
        MeetingNotes::transcriptNotes(std::nullopt, {{0, u"we met"_s}}, started, {});
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].title, u"meeting \u00B7 "_s + expected);
    EXPECT_TRUE(notes[0].text.startsWith(MeetingNotes::transcriptPrefix + expected + u"\n\n"_s));
}

INSTANTIATE_TEST_SUITE_P(Notes, MeetingDateTest, ::testing::ValuesIn(kDates),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MeetingNotesTest, ParagraphsJoinWithinThirtySecondsOfTheirStart)
{
    // The thirty seconds count from the paragraph's start, not from the previous segment: 29.9
    // still joins the one begun at 0, while 31 opens a new one only 1.1 seconds later. The blank
    // segment vanishes, and texts are trimmed.
    EXPECT_EQ(
        MeetingNotes::paragraphs({{0, u"Hello"_s},
                                  {10, u"everyone"_s},
                                  {12, u"  "_s},
                                  {29.9, u"still"_s},
                                  {31, u"next"_s},
                                  {4000, u" late \n"_s}}),
        (QStringList{u"[00:00] Hello everyone still"_s, u"[00:31] next"_s, u"[1:06:40] late"_s}));
}

TEST(MeetingNotesTest, PiecesKeepWholeParagraphsAndNeverSplitACharacter)
{
    // The limit is inclusive and counts the blank line between paragraphs: 3 + 2 + 3 is 8, which
    // fits 8 but not 7.
    EXPECT_EQ(MeetingNotes::splitIntoPieces({u"aaa"_s, u"bbb"_s}, 8), QStringList{u"aaa\n\nbbb"_s});
    EXPECT_EQ(MeetingNotes::splitIntoPieces({u"aaa"_s, u"bbb"_s}, 7),
              (QStringList{u"aaa"_s, u"bbb"_s}));

    // A surrogate pair straddles the limit: the cut moves back before it.
    const QString face = u"\U0001F600"_s;
    // The face takes two UTF-16 units, so the paragraph has 17999 + 2 + 21999 = 40000. A cut at
    // 18000 would fall between its halves; cutting at 17999 leaves 22001 units, which need two
    // more pieces.
    const QString paragraph = QString(17999, u'x') + face + QString(21999, u'y');
    const QStringList pieces = MeetingNotes::splitIntoPieces({paragraph}, 18000);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].size(), 17999);
    EXPECT_TRUE(pieces[1].startsWith(face));
    // Joined without a separator, the pieces give the paragraph back, so a cut loses and adds
    // nothing.
    EXPECT_EQ(pieces.join(QString()), paragraph);
}

TEST(MeetingNotesTest, PromptsHaveTheirLengths)
{
    // Lengths count UTF-16 units. A prompt reworded to another length needs its new number here.
    EXPECT_EQ(MeetingNotes::wholeMeetingPrompt().size(), 917);
    EXPECT_EQ(MeetingNotes::partPrompt().size(), 690);
    EXPECT_EQ(MeetingNotes::mergePrompt().size(), 732);
}

TEST(MeetingNotesTest, ALongMeetingIsWrittenPartByPartAndMerged)
{
    QList<MeetingSegment> segments;
    // Starts 100 seconds apart keep the segments in separate paragraphs of 17000 characters and a
    // stamp; the three part prompts expected below show that each is sent alone.
    for (int index = 0; index < 3; ++index)
        segments.append({index * 100.0, QString(17000, QChar(u'a' + index))});
    QStringList instructions;
    // Text and prompt are taken by value, so the coroutine keeps its own copies. The captured list
    // is safe to refer to because the task is run to its end inside this test.
    const auto transform =
        [&](QString text,
            QString prompt) -> QCoro::Task<std::expected<QString, MeetingNotes::WriteError>> {
        instructions.append(prompt);
        co_return u"notes on "_s + text.left(12);
    };
    const auto written = test::runTask(MeetingNotes::write(segments, transform));
    // The first test asks whether the task gave a result at all, the second whether writing
    // succeeded.
    ASSERT_TRUE(written && written->has_value());
    EXPECT_EQ(instructions, (QStringList{MeetingNotes::partPrompt(), MeetingNotes::partPrompt(),
                                         MeetingNotes::partPrompt(), MeetingNotes::mergePrompt()}));
}

TEST(MeetingNotesTest, NothingToWriteFromIsAnError)
{
    const auto transform =
        [](QString, QString) -> QCoro::Task<std::expected<QString, MeetingNotes::WriteError>> {
        co_return u""_s;
    };
    // The only segment is blank and leaves no paragraph. The transform itself returns no error, so
    // the error must come from write().
    const auto written = test::runTask(MeetingNotes::write({{0, u"  "_s}}, transform));
    ASSERT_TRUE(written);
    ASSERT_FALSE(written->has_value());
    EXPECT_EQ(written->error().message, u"there's nothing to rewrite."_s);
}

TEST(MeetingNotesTest, TheTitleComesFromTheFirstLineWhenItIsOne)
{
    // Taken once, because the default title depends on it and a second reading of the clock could
    // give another.
    const QDateTime date = QDateTime::currentDateTime();
    // The heading mark, the curly quotes and the blank line after the title are all removed.
    EXPECT_EQ(MeetingNotes::splitTitle(u"# \u201CWeekly sync\u201D\n\nSummary\nWe met."_s, date),
              std::make_pair(u"Weekly sync"_s, u"Summary\nWe met."_s));
    EXPECT_EQ(MeetingNotes::splitTitle(u"Summary\nWe met."_s, date),
              std::make_pair(MeetingNotes::defaultTitle(date), u"Summary\nWe met."_s));
    // A lone line stays the body, so the note is not left with a title and no text.
    EXPECT_EQ(MeetingNotes::splitTitle(u"one line"_s, date),
              std::make_pair(MeetingNotes::defaultTitle(date), u"one line"_s));
}

TEST(MeetingNotesTest, ALongTranscriptContinuesInNumberedNotesReusingIds)
{
    QList<MeetingSegment> segments;
    // The segments are too far apart to share a paragraph, and at 60000 characters each fills a
    // note of its own, giving three.
    for (int index = 0; index < 3; ++index)
        segments.append({index * 100.0, QString(60000, u'w')});
    const QString longTitle = QString(250, u't');
    const QList<SyncedNote> notes =
        MeetingNotes::transcriptNotes(longTitle.left(150) + u"\n\nSummary\nWe met."_s, segments,
                                      QDateTime::currentDateTime(), {u"first"_s, u"second"_s});
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].id, u"first"_s);
    EXPECT_EQ(notes[1].id, u"second"_s);
    // Two ids are handed in for three notes: they are reused in order, and the third note gets a
    // fresh UUID.
    EXPECT_FALSE(QUuid::fromString(notes[2].id).isNull());
    EXPECT_TRUE(notes[1].title.endsWith(u" \u00B7 transcript 2"_s));
    EXPECT_TRUE(notes[2].title.endsWith(u" \u00B7 transcript 3"_s));
    EXPECT_LE(notes[1].title.size(), 200);
    EXPECT_TRUE(notes[0].text.startsWith(u"Summary\nWe met.\n\nTranscript \u00B7 "_s));
    // A continuation begins directly with a stamped paragraph; the summary and transcript header
    // stand in the first note only.
    EXPECT_TRUE(notes[1].text.startsWith(u"["_s));

    // Even with no segments and no written notes, one note with the header is made.
    const QList<SyncedNote> bare =
        MeetingNotes::transcriptNotes(std::nullopt, {}, QDateTime::currentDateTime(), {});
    ASSERT_EQ(bare.size(), 1);
    EXPECT_TRUE(bare[0].text.startsWith(MeetingNotes::transcriptPrefix));
}

} // namespace
} // namespace talmora
