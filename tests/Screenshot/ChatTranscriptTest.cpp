/*
 * Checks how recognised text lines turn into a chat transcript, and how the transcript turns into
 * a readout that is either text or an image with a reason. No picture or recogniser is involved:
 * each case builds its OCRLine values or messages by hand, hands them to ChatTranscriber and
 * compares the outcome. Tables hold the cases, and a TEST_P body runs once for each row. The order
 * follows the data: first which lines are noise, then how the rest group into bubbles and get a
 * side, then what the finished transcript is good for. Many rows sit in pairs just on either side
 * of a threshold, so changing a limit in ChatTranscriber shows up here.
 */
#include "Screenshot/ChatTranscript.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace talmora {
namespace {

using Speaker = ChatTranscript::Speaker;
using Reason = ScreenshotReadout::ImageReason;

// The box is in fractions of the page, with y growing downwards, so y = 0.94 is near the bottom
// edge. The default confidence of 0.9 is well above the 0.5 a readout needs, so a line counts as
// doubtful only where a case says so.
OCRLine line(const char *text, double x, double y, double width, double height = 0.02,
             float confidence = 0.9F)
{
    return OCRLine{QString::fromUtf8(text), QRectF(x, y, width, height), confidence};
}

// Lines on the left (them) and on the right (me).
OCRLine left(const char *text, double y, double height = 0.02)
{
    // The box runs from 0.05 to 0.55, which leaves a margin of 0.05 on the left and 0.45 on the
    // right. That difference is what puts the line on their side.
    return line(text, 0.05, y, 0.5, height);
}
OCRLine right(const char *text, double y, double height = 0.02)
{
    // The mirror image of left(): from 0.45 to 0.95, so the small margin is on the right.
    return line(text, 0.45, y, 0.5, height);
}

template <typename Case> std::string caseName(const testing::TestParamInfo<Case> &info)
{
    // GoogleTest accepts only letters, digits and underscores in these names and wants them unique
    // within a suite, so a new row needs a name of that form.
    return info.param.name;
}

// --- Noise lines ---

struct NoiseCase
{
    const char *name;
    const char *text;
    bool noise;
};

// Rows marked true have nothing after the status word except a day, date or time. One more word
// makes the line a message: "Seen Yesterday" is noise, while "Sent Friday afternoon" is not.
const NoiseCase kNoiseCases[] = {
    {"timeWithMeridiem", "10:42 PM", true},
    {"timeWithDots", "9.41 a.m.", true},
    {"delivered", "Delivered", true},
    {"notDelivered", "Not Delivered", true},
    {"readAtTime", "Read 9:41", true},
    {"seenYesterday", "Seen Yesterday", true},
    {"seenDayWithTime", "Seen Tuesday at 10:15 PM", true},
    {"readDayWithDateAndTime", "Read Mon, Mar 3 at 10:15", true},
    {"readDayWithComma", "Read Friday, 9:41 AM", true},
    {"deliveredLowerCase", "delivered", true},
    {"editedShortDay", "Edited Sun", true},
    {"todayWithTime", "Today 9:41 AM", true},
    {"yesterday", "YESTERDAY", true},
    {"monthDayYearTime", "Mar 3, 2024 at 10:15", true},
    {"numericDate", "3/14/24", true},
    {"serviceLabel", "Text Message \u2022 SMS", true},
    {"serviceLabelMiddleDot", "RCS \u00b7 Chat", true},
    {"iMessage", "iMessage", true},
    // Messages that merely start like a status line stay.
    {"readItLater", "Read it later", false},
    {"readDaysPaper", "Read Sunday's paper first", false},
    {"sentDayQuestion", "Sent Monday, did you get it?", false},
    {"seenTodayStory", "Seen today's story?", false},
    {"deliveredTodayThanks", "Delivered today, thanks", false},
    {"sentFridayAfternoon", "Sent Friday afternoon", false},
    {"dayInSentence", "Monday works for me", false},
    {"plainMessage", "See you at 9:41", false},
};

class ChatNoiseTest : public testing::TestWithParam<NoiseCase>
{
};

TEST_P(ChatNoiseTest, TellsStatusLinesFromMessages)
{
    EXPECT_EQ(ChatTranscriber::isChatNoise(QString::fromUtf8(GetParam().text)), GetParam().noise);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChatNoiseTest, testing::ValuesIn(kNoiseCases), caseName<NoiseCase>);

TEST(ChatTranscriptTest, NoiseLinesAreTrimmedAndDropped)
{
    // Each noise line would leave a trace if it were kept. "10:42 PM" spans 0.4 to 0.6 and would
    // count as an unplaced bubble, and "Delivered" ends at 0.95 and would become a message of
    // mine. The aspect of 1.5 is below the tall-screen range, so nothing here is dropped for its
    // position.
    const ChatTranscript transcript = ChatTranscriber::transcribe(
        {line("  10:42 PM  ", 0.4, 0.1, 0.2), left("Read Sunday's paper first", 0.2),
         line("Delivered", 0.8, 0.3, 0.15), right("Sent Monday, did you get it?", 0.4),
         line("   ", 0.4, 0.5, 0.2, 0.02, 0.1F)},
        1.5);
    EXPECT_EQ(transcript.plainText(),
              u"them: Read Sunday's paper first\nme: Sent Monday, did you get it?");
    EXPECT_EQ(transcript.unplacedCount, 0);
}

// --- Geometry ---

struct LayoutCase
{
    const char *name;
    std::vector<OCRLine> lines;
    // Page height over width. At 1.8 a line at y = 0.04 is kept and at 1.9 it is dropped, so rows
    // that test something else use 1.5 or keep their lines away from the edges.
    double aspect;
    // One line per bubble from top to bottom, each starting with the speaker. Unplaced bubbles do
    // not appear in it, only in the count below.
    const char16_t *plainText;
    int unplaced;
};

const LayoutCase kLayoutCases[] = {
    {"topLineKeptBelowTallAspect", {left("hello there", 0.04)}, 1.8, u"them: hello there", 0},
    {"topLineDroppedOnTallAspect",
     {left("hello there", 0.04), left("still here", 0.5)},
     1.9,
     u"them: still here",
     0},
    {"bottomLineDroppedOnTallAspect",
     {left("still here", 0.5), left("way down", 0.94)},
     2.16,
     u"them: still here",
     0},
    {"composerCutsBelowItsTop",
     {left("above the composer", 0.8), line("iMessage", 0.1, 0.86, 0.6),
      right("inside the cut", 0.855)},
     2.16,
     u"them: above the composer",
     0},
    {"composerWithLeadingSymbol",
     {left("above the composer", 0.8), line("+ iMessage", 0.1, 0.86, 0.6),
      right("inside the cut", 0.855)},
     2.16,
     u"them: above the composer",
     0},
    {"keyboardRowCutsAboveIt",
     {left("well above", 0.54), right("just above the keys", 0.61),
      line("Q W E R T Y U I O P", 0.02, 0.7, 0.96)},
     2.16,
     u"them: well above",
     0},
    {"keyWordCutsAboveIt",
     {left("well above", 0.54), right("just above the keys", 0.61), line("space", 0.3, 0.7, 0.3)},
     2.16,
     u"them: well above",
     0},
    {"composerWordInUpperHalfIsAMessage",
     {left("Message", 0.3), right("sure thing", 0.4)},
     2.16,
     u"them: Message\nme: sure thing",
     0},
    {"linesCloseAndAlignedFormOneBubble",
     {left("first half", 0.3), left("second half", 0.33)},
     1.5,
     u"them: first half second half",
     0},
    {"wideGapStartsANewBubble",
     {left("one", 0.3), left("two", 0.34)},
     1.5,
     u"them: one\nthem: two",
     0},
    {"shiftedLeftEdgeStartsANewBubble",
     {line("first half", 0.05, 0.3, 0.5), line("second half", 0.08, 0.33, 0.47)},
     1.5,
     u"them: first half\nthem: second half",
     0},
    {"sortedTopToBottom",
     {right("later", 0.6), left("earlier", 0.2)},
     1.5,
     u"them: earlier\nme: later",
     0},
    {"centredBubbleIsUnplaced",
     {left("hello", 0.2), line("centred", 0.1, 0.4, 0.75), right("hi", 0.6)},
     1.5,
     u"them: hello\nme: hi",
     1},
    {"marginJustInsideIsUnplaced", {line("edge", 0.125, 0.4, 0.828125)}, 1.5, u"", 1},
    {"marginJustOutsideIsPlaced", {line("edge", 0.125, 0.4, 0.8359375)}, 1.5, u"me: edge", 0},
};

class ChatLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(ChatLayoutTest, PlacesBubblesBySide)
{
    const LayoutCase &row = GetParam();
    const ChatTranscript transcript =
        ChatTranscriber::transcribe(QList<OCRLine>(row.lines.begin(), row.lines.end()), row.aspect);
    EXPECT_EQ(transcript.plainText(), QString::fromUtf16(row.plainText));
    EXPECT_EQ(transcript.unplacedCount, row.unplaced);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChatLayoutTest, testing::ValuesIn(kLayoutCases),
                         caseName<LayoutCase>);

TEST(ChatTranscriptTest, ComposerCutoffFollowsTheHighestComposerOrKeyboardLine)
{
    // A composer line cuts at its own top edge.
    EXPECT_DOUBLE_EQ(ChatTranscriber::composerCutoff({line("iMessage", 0.1, 0.86, 0.6)}), 0.86);
    // A keyboard line cuts 0.09 above its top, because the row found need not be the topmost part
    // of the keyboard area.
    EXPECT_DOUBLE_EQ(ChatTranscriber::composerCutoff({line("Q W E R T Y U I O P", 0, 0.7, 1)}),
                     0.7 - 0.09);
    // The smallest cutoff wins, not the highest line: "return" gives 0.8 - 0.09 = 0.71, which is
    // above the composer's 0.75.
    EXPECT_DOUBLE_EQ(ChatTranscriber::composerCutoff(
                         {line("return", 0.7, 0.8, 0.2), line("Type a message", 0, 0.75, 1)}),
                     0.71);
    // In the upper half the same word is taken for a message. The result 1.0 is the bottom of the
    // page, so nothing is cut.
    EXPECT_DOUBLE_EQ(ChatTranscriber::composerCutoff({line("iMessage", 0.1, 0.3, 0.6)}), 1.0);
}

TEST(ChatTranscriptTest, KeyboardRowsAndKeyWords)
{
    EXPECT_TRUE(ChatTranscriber::looksLikeKeyboardRow(u"q w e r t y u i o p"));
    EXPECT_TRUE(ChatTranscriber::looksLikeKeyboardRow(u"A Z E R T Y"));
    EXPECT_TRUE(ChatTranscriber::looksLikeKeyboardRow(u"Space"));
    // Key words match in any case but not with spaces around them, so callers have to pass trimmed
    // text.
    EXPECT_FALSE(ChatTranscriber::looksLikeKeyboardRow(u" space "));
    EXPECT_FALSE(ChatTranscriber::looksLikeKeyboardRow(u"quite a message"));
    // The plus sign, the digit and the exclamation mark go. The spaces beside them stay, and so
    // does the combining accent, which belongs to the letter before it.
    EXPECT_EQ(ChatTranscriber::lettersAndSpaces(u"+ iMessage 2\u00e9\u0301!"),
              u" iMessage \u00e9\u0301");
}

TEST(ChatTranscriptTest, ConfidenceIsTheLowestOfTheGroupedLines)
{
    // "centred" gets no side, yet its 0.6 still sets the confidence. The time line is noise, so
    // its 0.1 does not count.
    const ChatTranscript transcript = ChatTranscriber::transcribe(
        {line("hello there", 0.05, 0.2, 0.5, 0.02, 0.8F),
         line("centred", 0.1, 0.4, 0.75, 0.02, 0.6F), line("10:41", 0.4, 0.5, 0.1, 0.02, 0.1F)},
        1.5);
    EXPECT_FLOAT_EQ(transcript.confidence, 0.6F);
    // No lines at all give a default transcript, equal in every field.
    EXPECT_EQ(ChatTranscriber::transcribe({}, 2.0), ChatTranscript{});
}

struct UnreadableLineCase
{
    const char *name;
    OCRLine line;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Each row spoils exactly one value of a line that would otherwise be a good message of mine, so a
// failure points to the check for that value.
const UnreadableLineCase kUnreadableLineCases[] = {
    {"confidenceNotANumber",
     line("fine thanks", 0.45, 0.4, 0.5, 0.02, std::numeric_limits<float>::quiet_NaN())},
    {"confidenceInfinite",
     line("fine thanks", 0.45, 0.4, 0.5, 0.02, std::numeric_limits<float>::infinity())},
    {"widthInfinite", line("fine thanks", 0.45, 0.4, kInfinity)},
    {"widthNotANumber", line("fine thanks", 0.45, 0.4, kNotANumber)},
    {"heightInfinite", line("fine thanks", 0.45, 0.4, 0.5, kInfinity)},
    {"leftInfinite", line("fine thanks", kInfinity, 0.4, 0.5)},
    {"leftBelowEveryNumber", line("fine thanks", -kInfinity, 0.4, 0.5)},
    {"topNotANumber", line("fine thanks", 0.45, kNotANumber, 0.5)},
};

class UnreadableLineTest : public testing::TestWithParam<UnreadableLineCase>
{
};

TEST_P(UnreadableLineTest, IsLeftOutLikeAnEmptyLine)
{
    // The spoiled line stands between two good ones. The confidence must stay 0.9, which a NaN or
    // infinity taking part in the minimum could upset.
    const ChatTranscript transcript = ChatTranscriber::transcribe(
        {left("how are you doing today", 0.2, 0.02), GetParam().line, right("and you?", 0.6)}, 1.5);
    EXPECT_EQ(transcript.plainText(), u"them: how are you doing today\nme: and you?");
    EXPECT_EQ(transcript.unplacedCount, 0);
    EXPECT_FLOAT_EQ(transcript.confidence, 0.9F);
    // On its own the spoiled line leaves an empty transcript, which reads out as too little text.
    EXPECT_EQ(ChatTranscriber::readout(ChatTranscriber::transcribe({GetParam().line}, 1.5),
                                       ReplyIntent::reply),
              ScreenshotReadout::image(Reason::tooLittleText));
}

INSTANTIATE_TEST_SUITE_P(Lines, UnreadableLineTest, testing::ValuesIn(kUnreadableLineCases),
                         caseName<UnreadableLineCase>);

// --- Readout ---

ChatTranscript chat(std::vector<ChatTranscript::Message> messages, float confidence = 0.9F,
                    int unplaced = 0)
{
    // The defaults pass the confidence and unplaced checks, so a row that leaves them alone is
    // decided by its text and its speakers.
    return ChatTranscript{QList<ChatTranscript::Message>(messages.begin(), messages.end()),
                          confidence, unplaced};
}

struct ReadoutCase
{
    const char *name;
    ChatTranscript transcript;
    ReplyIntent intent;
    // Empty means that the transcript itself is sent.
    std::optional<Reason> reason;
};

// The text limit lies between five and six characters over all messages. Three thumbs with a skin
// tone count as three, so with "ok" they make five and are refused; counted by code point they
// would make eight and pass. Confidence passes at exactly 0.5 and fails at 0.49. Three unplaced
// bubbles against two messages are too many, while two against two are not. A chat with one
// speaker is refused only for an opener.
const ReadoutCase kReadoutCases[] = {
    {"noMessages", chat({}), ReplyIntent::reply, Reason::tooLittleText},
    {"fourCharacters", chat({{Speaker::me, u"hi"_s}, {Speaker::them, u"yo"_s}}), ReplyIntent::reply,
     Reason::tooLittleText},
    {"emojiCountAsOneCharacterEach",
     chat({{Speaker::me, u"\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD"_s},
           {Speaker::them, u"ok"_s}}),
     ReplyIntent::reply, Reason::tooLittleText},
    {"sixCharacters", chat({{Speaker::me, u"hey"_s}, {Speaker::them, u"you"_s}}),
     ReplyIntent::reply, std::nullopt},
    {"eightCharacters", chat({{Speaker::me, u"hello"_s}, {Speaker::them, u"hey"_s}}),
     ReplyIntent::reply, std::nullopt},
    {"lowConfidence", chat({{Speaker::me, u"hello"_s}, {Speaker::them, u"hey"_s}}, 0.49F),
     ReplyIntent::reply, Reason::lowConfidence},
    {"confidenceAtTheLimit", chat({{Speaker::me, u"hello"_s}, {Speaker::them, u"hey"_s}}, 0.5F),
     ReplyIntent::reply, std::nullopt},
    {"moreUnplacedThanPlaced",
     chat({{Speaker::me, u"hello"_s}, {Speaker::them, u"hey"_s}}, 0.9F, 3), ReplyIntent::reply,
     Reason::notAChat},
    {"asManyUnplacedAsPlaced",
     chat({{Speaker::me, u"hello"_s}, {Speaker::them, u"hey"_s}}, 0.9F, 2), ReplyIntent::reply,
     std::nullopt},
    {"openerWithOneSide", chat({{Speaker::them, u"hello"_s}, {Speaker::them, u"hey"_s}}),
     ReplyIntent::opener, Reason::profile},
    {"replyWithOneSide", chat({{Speaker::them, u"hello"_s}, {Speaker::them, u"hey"_s}}),
     ReplyIntent::reply, std::nullopt},
};

class ChatReadoutTest : public testing::TestWithParam<ReadoutCase>
{
};

TEST_P(ChatReadoutTest, SendsTextOnlyWhenTrustworthy)
{
    const ReadoutCase &row = GetParam();
    const ScreenshotReadout readout = ChatTranscriber::readout(row.transcript, row.intent);
    if (row.reason) {
        EXPECT_EQ(readout, ScreenshotReadout::image(*row.reason));
    } else {
        EXPECT_EQ(readout, ScreenshotReadout::transcript(row.transcript));
    }
}

INSTANTIATE_TEST_SUITE_P(Transcripts, ChatReadoutTest, testing::ValuesIn(kReadoutCases),
                         caseName<ReadoutCase>);

TEST(ChatTranscriptTest, PlainTextIsOneLinePerMessage)
{
    EXPECT_EQ(chat({{Speaker::me, u"hi"_s}, {Speaker::them, u"hello"_s}}).plainText(),
              u"me: hi\nthem: hello");
    // QString treats null and empty as equal, so this asks only that there is no text.
    EXPECT_EQ(chat({}).plainText(), QString());
}

TEST(ChatTranscriptTest, RawValues)
{
    // Every reason has to survive the trip to its raw string and back; a new reason belongs in
    // this list too.
    for (const Reason reason : {Reason::unreadable, Reason::tooLittleText, Reason::lowConfidence,
                                Reason::notAChat, Reason::profile})
        EXPECT_EQ(Reason::fromRaw(reason.toRaw()), reason);
    EXPECT_EQ(Reason(Reason::tooLittleText).toRaw(), u"tooLittleText");
    // Raw values are case-sensitive, and an unknown one gives nullopt instead of a default.
    EXPECT_EQ(Reason::fromRaw(u"TooLittleText"), std::nullopt);
    EXPECT_EQ(Speaker::fromRaw(u"them"), Speaker::them);
    EXPECT_EQ(Speaker::fromRaw(u"you"), std::nullopt);
}

} // namespace
} // namespace talmora
