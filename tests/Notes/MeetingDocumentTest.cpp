/*
 * Checks that a meeting note kept as plain text can be read back into sections, items and timed
 * paragraphs. The round trip runs MeetingNotes::transcriptNotes to write a note,
 * MeetingDocument::parse to read it, and then writes and parses the result once more. Other tests
 * feed hand-written text to the parser to fix what counts as a meeting note, where a paragraph
 * begins and how blocks turn into sections. The rest cover ticking an item in the text and wording
 * the duration.
 */
#include "Notes/MeetingDocument.h"
#include "Notes/MeetingNotes.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace talmora {
namespace {

using Kind = MeetingDocument::Kind;

struct Written
{
    const char *name;
    // The model's reply, or null for a meeting without notes.
    const char *reply;
    // Start in seconds, then the words spoken.
    QList<MeetingSegment> segments;
    // The kinds of the sections expected from the reply, in their order.
    QList<Kind> kinds;
    // The total over all sections; prose lines don't count.
    int items;
};

// gtest finds this overload through the type's namespace and prints the row's name on failure
// instead of its bytes.
void PrintTo(const Written &written, std::ostream *out)
{
    *out << written.name;
}

class MeetingDocumentRoundTripTest : public ::testing::TestWithParam<Written>
{
};

// The writer's note text reads back as a document of the same notes and paragraphs, and that
// document written again reads back the same.
TEST_P(MeetingDocumentRoundTripTest, WrittenNotesReadBack)
{
    const Written row = GetParam();
    const std::optional<QString> reply =
        row.reply ? std::optional(QString::fromUtf8(row.reply)) : std::nullopt;
    const QDateTime started(QDate(2026, 12, 3), QTime(10, 0));
    // The rows are short enough to give a single note; the ASSERT guards the notes[0] below.
    const QList<SyncedNote> notes = MeetingNotes::transcriptNotes(reply, row.segments, started, {});
    ASSERT_EQ(notes.size(), 1);

    const std::optional<MeetingDocument> document = MeetingDocument::parse(notes[0].text);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->recorded, MeetingNotes::formatDate(started));
    QStringList paragraphs;
    // Puts the brackets back around the stamp to match the form MeetingNotes::paragraphs returns.
    for (const MeetingDocument::Paragraph &paragraph : document->transcript)
        paragraphs.append(u"["_s + paragraph.stamp + u"] "_s + paragraph.text);
    EXPECT_EQ(paragraphs, MeetingNotes::paragraphs(row.segments));
    QList<Kind> kinds;
    int items = 0;
    for (const MeetingDocument::Section &section : document->sections) {
        kinds.append(section.kind);
        items += int(section.items.size());
    }
    EXPECT_EQ(kinds, row.kinds);
    EXPECT_EQ(items, row.items);
    if (reply) {
        // splitTitle separates the title from the reply, and notesText must then put the two back
        // together with one blank line between them.
        const auto [title, body] = MeetingNotes::splitTitle(*reply, started);
        EXPECT_EQ(document->notesText(title), title + u"\n\n"_s + body);
    }

    // Rebuilds the note in the writer's order: notes if there are some, the header with its date,
    // then the transcript. The title is left empty, so the equality below has to hold without one.
    const QString again = (document->hasNotes() ? document->notesText({}) + u"\n\n"_s : QString()) +
                          MeetingDocument::headerPrefix + *document->recorded + u"\n\n"_s +
                          document->transcriptText();
    EXPECT_EQ(MeetingDocument::parse(again), document);
}

// In ActionItemsOpenAndDone, a dash item and a ticked item under actions plus one question make 3
// items. "Risks:" has no kind of its own and reads as other, while "Next steps" reads as actions.
// The hour row puts starts on both sides of 3600 seconds, one of them at 3599.5, to exercise
// stamps around and beyond the hour.
INSTANTIATE_TEST_SUITE_P(
    Notes, MeetingDocumentRoundTripTest,
    ::testing::Values(
        Written{"HeadingsAndProse",
                "Weekly sync\n\nSummary\nWe reviewed the budget.\nIt ended well.\n\nDecisions\n"
                "- ship it\n- hire two people",
                {{0, u"we reviewed the budget"_s}, {12, u"and it ended well"_s}},
                {Kind::summary, Kind::decisions},
                2},
        Written{"ActionItemsOpenAndDone",
                "Planning\n\nAction items\n- Ana sends the report by Friday\n\u2713 book the "
                "room\n\nOpen questions\n- who owns the launch",
                {{5, u"Ana will send the report"_s}},
                {Kind::actions, Kind::questions},
                3},
        Written{"OtherHeadingsAndNextSteps",
                "Sync\n\nRisks:\n- vendor delay\n\nNext steps\n- call the supplier",
                {{1, u"the vendor may be late"_s}},
                {Kind::other, Kind::actions},
                2},
        Written{"TranscriptOverAnHour",
                nullptr,
                {{0, u"hello"_s},
                 {3599.5, u"almost an hour"_s},
                 {3630, u"an hour in"_s},
                 {7322.5, u"two hours in"_s},
                 {40000, u"eleven hours in"_s}},
                {},
                0},
        Written{"TranscriptWithoutWords", nullptr, {}, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeetingDocumentTest, OnlyAHeaderIsAMeetingNoteWithoutParagraphs)
{
    // The header line alone is enough for a document. With no paragraphs the duration falls to its
    // lowest wording, and with no sections the line says "transcript only".
    const auto document = MeetingDocument::parse(u"Transcript \u00B7 Dec 3, 2026 at 10:00"_s);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->sections.isEmpty());
    EXPECT_EQ(document->recorded, u"Dec 3, 2026 at 10:00"_s);
    EXPECT_TRUE(document->transcript.isEmpty());
    EXPECT_EQ(document->metaLine(), u"under a minute \u00B7 transcript only"_s);
}

struct NoteText
{
    const char *name;
    const char *text;
    // Whether parse should return a document at all.
    bool meeting;
};

void PrintTo(const NoteText &text, std::ostream *out)
{
    *out << text.name;
}

class MeetingDocumentDetectionTest : public ::testing::TestWithParam<NoteText>
{
};

TEST_P(MeetingDocumentDetectionTest, DecidesFromTheTextAlone)
{
    EXPECT_EQ(MeetingDocument::parse(QString::fromUtf8(GetParam().text)).has_value(),
              GetParam().meeting);
}

// Position in the line decides: two leading spaces stop both a stamp and the header from being
// recognised, while an empty line before the stamp does no harm. A note without a header still
// counts when it starts with a timed paragraph, as ContinuationNote does.
INSTANTIATE_TEST_SUITE_P(
    Texts, MeetingDocumentDetectionTest,
    ::testing::Values(NoteText{"PlainNote", "groceries\n- milk", false},
                      NoteText{"IndentedFirstParagraph", "  [00:05] hello", false},
                      NoteText{"Blank", " \n\t\n", false},
                      NoteText{"ContinuationNote", "\n[00:05] hello\nand more", true},
                      NoteText{"IndentedHeader", "  Transcript \u00B7 today", false}),
    [](const auto &info) { return std::string(info.param.name); });

// A reply line that begins like the transcript's header used to take it over when read back:
// the real transcript became one paragraph stamped 00:00 and the reply's line was lost.
TEST(MeetingDocumentTest, AReplyLineLikeTheHeaderLeavesTheRealHeaderToTheReader)
{
    // The line under Summary starts just like the header, so the written note holds two candidates
    // and the reader must settle on the later one, which carries the date.
    const QString reply = u"Weekly sync\n\nSummary\nTranscript \u00B7 of the call is below.\n"
                          u"We reviewed the budget."_s;
    const QList<MeetingSegment> segments{{0, u"we reviewed the budget"_s},
                                         {45, u"and hired two people"_s}};
    const QDateTime started(QDate(2026, 12, 3), QTime(10, 0));

    const QList<SyncedNote> notes = MeetingNotes::transcriptNotes(reply, segments, started, {});
    ASSERT_EQ(notes.size(), 1);
    const std::optional<MeetingDocument> document = MeetingDocument::parse(notes[0].text);

    ASSERT_TRUE(document);
    EXPECT_EQ(document->recorded, MeetingNotes::formatDate(started));
    QStringList paragraphs;
    for (const MeetingDocument::Paragraph &paragraph : document->transcript)
        paragraphs.append(u"["_s + paragraph.stamp + u"] "_s + paragraph.text);
    EXPECT_EQ(paragraphs, MeetingNotes::paragraphs(segments));
    // Looks only for the end of the line, leaving open how its opening words are kept.
    EXPECT_TRUE(document->notesText(u"Weekly sync"_s).contains(u"of the call is below."_s));
}

TEST(MeetingDocumentTest, LinesThatAreNotTimedContinueTheParagraph)
{
    // A bracket with four parts, four digits before the colon, letters or no seconds is not a
    // stamp, so those lines join the open paragraph with single spaces. [99:99] does count: 99 *
    // 60 + 99 = 6039 seconds.
    const auto document = MeetingDocument::parse(
        u"[00:05] hello\nand more\n[5:3:2:1] x\n[1234:00] x\n[ab:cd] x\n[12:] x\n[99:99] late"_s);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->transcript.size(), 2);
    EXPECT_EQ(document->transcript[0].text,
              u"hello and more [5:3:2:1] x [1234:00] x [ab:cd] x [12:] x"_s);
    EXPECT_EQ(document->transcript[1].seconds, 6039);
    // The id is the line's index in the text, counted from zero: six lines come before "[99:99]
    // late".
    EXPECT_EQ(document->transcript[1].id, 6);

    const auto headless = MeetingDocument::parse(u"Transcript \u00B7 x\nfirst words\n[00:10] b"_s);
    ASSERT_TRUE(headless);
    EXPECT_EQ(headless->transcript[0],
              (MeetingDocument::Paragraph{0, u"00:00"_s, u"first words"_s, 1}));
}

TEST(MeetingDocumentTest, BlocksBecomeSections)
{
    const QString heading48 = QString(48, u'h');
    const QString text = u"We met to review the budget.\n\nDecisions\n\n- ship it\n\nNext steps:\n"
                         u"- call the supplier\n\u2713 send invoice\n\n"_s +
                         heading48 + u"\nprose\n\n"_s + heading48 +
                         u"h\nmore\n\nOpen questions\n\n"
                         u"Transcript \u00B7 now"_s;
    const auto document = MeetingDocument::parse(text);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->sections.size(), 4);
    // Prose with no heading above it is gathered under a "Summary" heading.
    EXPECT_EQ(document->sections[0].heading, u"Summary"_s);
    EXPECT_EQ(document->sections[0].prose, QStringList{u"We met to review the budget."_s});
    EXPECT_EQ(document->sections[1].kind, Kind::decisions);
    // Id 4 is again the zero-based line: prose, blank, "Decisions" and blank come first. The blank
    // line between heading and item doesn't end the section.
    EXPECT_EQ(document->sections[1].items,
              (QList<MeetingDocument::Item>{{4, u"ship it"_s, false}}));
    EXPECT_EQ(document->sections[2].kind, Kind::actions);
    // Of the two actions, the ticked "send invoice" is not open, while itemCount below counts
    // both.
    EXPECT_EQ(document->openActionCount(), 1);
    // A 48-character line can head a block; one of 49 is prose and joins the last section,
    // and a heading with nothing under it disappears.
    EXPECT_EQ(document->sections[3].heading, heading48);
    EXPECT_EQ(document->sections[3].prose,
              (QStringList{u"prose"_s, heading48 + u"h"_s, u"more"_s}));
    EXPECT_EQ(document->itemCount(Kind::actions), 2);
    EXPECT_EQ(document->summaryText(), u"We met to review the budget."_s);
}

TEST(MeetingDocumentTest, TogglingSwapsOneMarkerAndBack)
{
    // toggleItem takes a zero-based line index, the same numbering as an item's id, and returns
    // the new text. Only the marker changes, so the indentation of "- x" survives.
    const QString text = u"Action items\n\u2713 done thing\n    - x\nplain"_s;
    EXPECT_EQ(MeetingDocument::toggleItem(1, text),
              u"Action items\n- done thing\n    - x\nplain"_s);
    EXPECT_EQ(MeetingDocument::toggleItem(2, text),
              u"Action items\n\u2713 done thing\n    \u2713 x\nplain"_s);
    EXPECT_EQ(MeetingDocument::toggleItem(2, MeetingDocument::toggleItem(2, text)), text);
    // A line without a marker, or an index outside the text on either side, gives the text back
    // unchanged.
    EXPECT_EQ(MeetingDocument::toggleItem(3, text), text);
    EXPECT_EQ(MeetingDocument::toggleItem(999, text), text);
    EXPECT_EQ(MeetingDocument::toggleItem(-1, text), text);
}

struct Duration
{
    double seconds;
    const char *text;
};

class MeetingDurationTest : public ::testing::TestWithParam<Duration>
{
};

TEST_P(MeetingDurationTest, RoundsToMinutes)
{
    MeetingDocument document;
    // Filled by hand rather than parsed, so a value no stamp could spell, such as NaN, can be
    // tried. One paragraph's start is enough to give a duration.
    document.transcript = {{GetParam().seconds, {}, {}, 0}};
    EXPECT_EQ(document.durationText(), QString::fromUtf8(GetParam().text));
}

// Half a minute rounds up: 89 seconds is 1 min and 90 is 2. Rounding comes before the split into
// hours, so 3570 seconds, 59.5 minutes, becomes 60 and reads "1 h 00 min", with the minutes padded
// to two digits. NaN gets the lowest wording.
INSTANTIATE_TEST_SUITE_P(
    Seconds, MeetingDurationTest,
    ::testing::Values(Duration{29, "under a minute"}, Duration{30, "1 min"}, Duration{89, "1 min"},
                      Duration{90, "2 min"}, Duration{2700, "45 min"}, Duration{3570, "1 h 00 min"},
                      Duration{3900, "1 h 05 min"}, Duration{7200, "2 h 00 min"},
                      Duration{std::numeric_limits<double>::quiet_NaN(), "under a minute"}));

} // namespace
} // namespace talmora
