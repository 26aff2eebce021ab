/*
 * Rebuilds a conversation from the text lines recognised in a chat screenshot, using only their
 * boxes, and decides whether that text is good enough to send instead of the image. Lines are
 * trimmed, stripped of screen bars, keyboard and time stamps, sorted top to bottom and grouped
 * into bubbles, and each bubble goes to the side whose screen edge it sits closer to. The
 * resulting transcript carries its lowest confidence and its count of unplaced bubbles, which the
 * final decision weighs. The stages depend on that order, since grouping expects sorted lines
 * without noise.
 */
#include "Screenshot/ChatTranscript.h"

#include "Vocabulary/TextCharacters.h"
#include "WritingChoices/TextPattern.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace talmora {

namespace {

// Indexed by the enumerator's value, so the order must match Speaker::Value; plainText prints
// these words too.
constexpr QStringView kSpeakerRawValues[] = {u"me", u"them"};
// The order must match ImageReason::Value, because toRaw indexes with the enumerator and fromRaw
// casts the index back.
constexpr QStringView kImageReasonRawValues[] = {
    u"unreadable", u"tooLittleText", u"lowConfidence", u"notAChat", u"profile",
};

// In capitals, because looksLikeKeyboardRow upper-cases the recognised text before it searches for
// them.
constexpr std::array<QStringView, 5> kKeyboardRows = {u"QWERTY", u"ASDFGH", u"ZXCVBN", u"AZERTY",
                                                      u"QWERTZ"};

// Lines in a tall screenshot count as chat only between these two heights.
constexpr double kTopBarLimit = 0.12;
constexpr double kBottomLimit = 0.9;
// Height divided by width: a 1170 x 2532 phone screen gives 2.16 and loses its bars, while a crop
// at 1.5 keeps the lines near its edges.
constexpr double kTallAspect = 1.9;
// A keyboard row sits this far below the top of the keyboard.
constexpr double kKeyboardRowOffset = 0.09;
// The largest gap inside a bubble, as a share of the median line height.
constexpr double kBubbleGapFactor = 0.6;
// A fraction of the image's width, compared between neighbouring lines.
constexpr double kSameLeftEdge = 0.03;
// How much the two side gaps of a bubble must differ before it is given to a speaker.
constexpr double kSideMargin = 0.08;
constexpr qsizetype kLeastCharacters = 6;
constexpr float kLeastConfidence = 0.5F;

// Compared as whole keys with the output of lettersAndSpaces, so entries must be lower case and
// hold letters and spaces only. A message such as "message me later" does not match.
const QSet<QString> &composerWords()
{
    static const QSet<QString> words = {
        QStringLiteral("imessage"),
        QStringLiteral("text message"),
        QStringLiteral("rcs message"),
        QStringLiteral("message"),
        QStringLiteral("type a message"),
        QStringLiteral("send a message"),
        QStringLiteral("start a message"),
        QStringLiteral("write a message"),
        QStringLiteral("aa"),
    };
    return words;
}

// The day names and the time of day as chat apps print them.
#define TALMORA_DAY                                                                                \
    u"(Today|Yesterday|Mon(day)?|Tue(sday)?|Wed(nesday)?|Thu(rsday)?|Fri(day)?|Sat(urday)?|"       \
    u"Sun(day)?)"
// Short names only; the patterns add [a-z]* behind them, which lets "January" match as well as
// "Jan".
#define TALMORA_MONTH u"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)"
// Matches "9:41", "21.05" and "9:41 p.m."; the digits are not checked for range.
#define TALMORA_TIME u"\\d{1,2}[:.]\\d{2}(\\s?[AaPp]\\.?[Mm]\\.?)?"
// What may follow a day name, both parts optional: in "Monday, Jan 5 at 9:41 AM" the first group
// takes " Jan 5" and the second " at 9:41 AM".
#define TALMORA_DATE_AND_TIME_TAIL                                                                 \
    u"(\\s+" TALMORA_MONTH u"[a-z]*\\s+\\d{1,2})?(,?\\s+(at\\s+)?" TALMORA_TIME u")?"

// The six noise expressions, in their order. A delivery status may carry a day only as the
// status line prints it (a date and a time at most): anything else after the day name is a
// message that happens to start with a status word ("Read Sunday's paper first").
const std::array<const TextPattern *, 6> &chatNoiseExpressions()
{
    // Like the others, anchored at both ends, so the whole line must be a time: "See you at 9:41"
    // stays a message.
    static const TextPattern time(u"^" TALMORA_TIME u"$", TextPattern::Case::insensitive);
    static const TextPattern day(u"^" TALMORA_DAY u",?" TALMORA_DATE_AND_TIME_TAIL u"$",
                                 TextPattern::Case::insensitive);
    // Year and time are both optional: "Jan 5" and "Jan 5, 2024 at 9:41 AM" both match.
    static const TextPattern monthDay(
        u"^" TALMORA_MONTH u"[a-z]*\\s+\\d{1,2}(,\\s*\\d{4})?(,?\\s+(at\\s+)?" TALMORA_TIME u")?$",
        TextPattern::Case::insensitive);
    static const TextPattern numericDate(u"^\\d{1,2}/\\d{1,2}/\\d{2,4}$",
                                         TextPattern::Case::insensitive);
    // After the status word comes nothing, a time alone ("Read 9:41 PM"), or a day with its
    // optional date and time ("Seen Yesterday at 21.05").
    static const TextPattern delivery(
        u"^(Delivered|Read|Seen|Sent|Edited|Not "
        u"Delivered)("
        u"\\s+" TALMORA_TIME u"|\\s+" TALMORA_DAY u",?" TALMORA_DATE_AND_TIME_TAIL u")?$",
        TextPattern::Case::insensitive);
    // A label may carry a single word after a bullet or a middle dot; a longer text leaves the
    // line a message.
    static const TextPattern service(u"^(Text Message|iMessage|RCS)(\\s*[\u2022\u00B7]\\s*\\w+)?$",
                                     TextPattern::Case::insensitive);
    // The pointers stay valid because the patterns are function statics, built once on the first
    // call.
    static const std::array<const TextPattern *, 6> expressions = {
        &time, &day, &monthDay, &numericDate, &delivery, &service,
    };
    return expressions;
}

#undef TALMORA_DAY
#undef TALMORA_MONTH
#undef TALMORA_TIME
#undef TALMORA_DATE_AND_TIME_TAIL

// Letters as the platform's letter set has them: the letter and the mark categories.
bool isLetter(char32_t scalar)
{
    // Marks count as letters so that an accent stored as a separate code point stays with its base
    // letter.
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// The list must not be empty, as the first line seeds the edges; the groups made by
// groupIntoBubbles hold at least one line.
QRectF unitedBox(const QList<OCRLine> &lines)
{
    double minX = lines.first().box.left();
    double minY = lines.first().box.top();
    double maxX = lines.first().box.right();
    double maxY = lines.first().box.bottom();
    for (const OCRLine &line : lines) {
        minX = std::min(minX, line.box.left());
        minY = std::min(minY, line.box.top());
        maxX = std::max(maxX, line.box.right());
        maxY = std::max(maxY, line.box.bottom());
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

QString joinedText(const QList<OCRLine> &lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const OCRLine &line : lines)
        texts.append(line.text);
    return texts.join(u' ');
}

// A box or confidence that is not a finite number would place a message anywhere and pass
// every threshold: such a line is as unreadable as an empty one.
bool isFinite(const OCRLine &line)
{
    return std::isfinite(line.box.x()) && std::isfinite(line.box.y()) &&
           std::isfinite(line.box.width()) && std::isfinite(line.box.height()) &&
           std::isfinite(line.confidence);
}

// Trimming comes first so that a line of blanks counts as empty, and so that the anchored noise
// patterns and the exact keyboard words see no stray spaces.
QList<OCRLine> readableLines(const QList<OCRLine> &lines)
{
    QList<OCRLine> kept;
    kept.reserve(lines.size());
    for (const OCRLine &line : lines) {
        OCRLine trimmed = line;
        trimmed.text = line.text.trimmed();
        if (!trimmed.text.isEmpty() && isFinite(trimmed))
            kept.append(std::move(trimmed));
    }
    return kept;
}

QList<OCRLine> withoutBarsAndKeyboard(const QList<OCRLine> &lines)
{
    // The cutoff is 1.0 when no composer or keyboard is found, so the fixed bottom limit then
    // applies. A composer with its top at 0.8 lowers the limit to 0.8.
    const double limit = std::min(ChatTranscriber::composerCutoff(lines), kBottomLimit);
    QList<OCRLine> kept;
    for (const OCRLine &line : lines) {
        // The middle of the line decides, so a line that merely touches a limit is judged by where
        // most of it lies.
        const double midY = line.box.center().y();
        if (midY > kTopBarLimit && midY < limit)
            kept.append(line);
    }
    return kept;
}

} // namespace

QString ChatTranscript::Speaker::toRaw() const
{
    return kSpeakerRawValues[m_value].toString();
}

std::optional<ChatTranscript::Speaker> ChatTranscript::Speaker::fromRaw(QStringView text)
{
    for (const Value value : {me, them}) {
        if (kSpeakerRawValues[value] == text)
            return Speaker(value);
    }
    return std::nullopt;
}

QString ChatTranscript::plainText() const
{
    QStringList lines;
    lines.reserve(messages.size());
    for (const Message &message : messages)
        lines.append(message.speaker.toRaw() + QStringLiteral(": ") + message.text);
    return lines.join(u'\n');
}

QString ScreenshotReadout::ImageReason::toRaw() const
{
    return kImageReasonRawValues[m_value].toString();
}

std::optional<ScreenshotReadout::ImageReason>
ScreenshotReadout::ImageReason::fromRaw(QStringView text)
{
    for (std::size_t index = 0; index < std::size(kImageReasonRawValues); ++index) {
        if (kImageReasonRawValues[index] == text)
            return ImageReason(static_cast<Value>(index));
    }
    return std::nullopt;
}

ScreenshotReadout::ScreenshotReadout(std::variant<ChatTranscript, ImageReason> value)
    : m_value(std::move(value))
{
}

ScreenshotReadout ScreenshotReadout::transcript(ChatTranscript transcript)
{
    return ScreenshotReadout(std::move(transcript));
}

ScreenshotReadout ScreenshotReadout::image(ImageReason reason)
{
    return ScreenshotReadout(reason);
}

// Points into this object's variant, so it must not be used after the readout is destroyed or
// assigned to.
const ChatTranscript *ScreenshotReadout::chatTranscript() const
{
    return std::get_if<ChatTranscript>(&m_value);
}

std::optional<ScreenshotReadout::ImageReason> ScreenshotReadout::imageReason() const
{
    if (const ImageReason *reason = std::get_if<ImageReason>(&m_value))
        return *reason;
    return std::nullopt;
}

namespace ChatTranscriber {

// Works on code points rather than UTF-16 units, so a letter outside the basic plane is not split.
// Other white space, such as a tab, is dropped.
QString lettersAndSpaces(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const char32_t scalar : text.toUcs4()) {
        if (isLetter(scalar) || scalar == U' ')
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    return kept;
}

// Spaces are removed before the search because recognition may read keys apart: "q w e r t y"
// becomes "QWERTY". The key names "space" and "return" must be the entire text, otherwise ordinary
// sentences containing them would match.
bool looksLikeKeyboardRow(QStringView text)
{
    QString squeezed;
    squeezed.reserve(text.size());
    for (const char32_t scalar : text.toUcs4()) {
        if (!QChar::isSpace(scalar))
            squeezed.append(QString::fromUcs4(&scalar, 1));
    }
    squeezed = squeezed.toUpper();
    for (const QStringView row : kKeyboardRows) {
        if (squeezed.contains(row))
            return true;
    }
    const QString lower = text.toString().toLower();
    return lower == u"space" || lower == u"return";
}

double composerCutoff(const QList<OCRLine> &lines)
{
    double cut = 1.0;
    for (const OCRLine &line : lines) {
        // Only the lower half can hold the composer or keyboard; a message reading "Message"
        // higher up must not cut off the chat below it.
        if (line.box.center().y() <= 0.5)
            continue;
        const QString key = lettersAndSpaces(line.text.toLower());
        // The second lookup forgives one leading character left by an icon: "+ iMessage" gives the
        // key " imessage", and dropping its first character gives "imessage".
        if (composerWords().contains(key) ||
            (!key.isEmpty() && composerWords().contains(key.mid(1))))
            cut = std::min(cut, line.box.top());
        else if (looksLikeKeyboardRow(line.text))
            cut = std::min(cut, line.box.top() - kKeyboardRowOffset);
    }
    return cut;
}

// Expects lines sorted by top edge, since each line is compared only with the one before it. It
// joins that line's bubble when the gap is small and the left edges agree; otherwise it starts a
// new bubble.
QList<QList<OCRLine>> groupIntoBubbles(const QList<OCRLine> &sortedLines)
{
    if (sortedLines.isEmpty())
        return {};
    QList<double> heights;
    heights.reserve(sortedLines.size());
    for (const OCRLine &line : sortedLines)
        heights.append(line.box.height());
    std::sort(heights.begin(), heights.end());
    // The median keeps one oversized line from stretching the threshold; with an even count it is
    // the upper of the middle two. Heights 0.02, 0.02 and 0.05 give 0.6 * 0.02 = 0.012.
    const double threshold = kBubbleGapFactor * heights.at(heights.size() / 2);

    QList<QList<OCRLine>> groups{{sortedLines.first()}};
    for (qsizetype index = 1; index < sortedLines.size(); ++index) {
        const OCRLine &line = sortedLines.at(index);
        const OCRLine &previous = groups.last().last();
        // Overlapping boxes give a negative gap, which counts as close.
        const bool close = line.box.top() - previous.box.bottom() < threshold;
        const bool aligned = std::abs(line.box.left() - previous.box.left()) < kSameLeftEdge;
        if (close && aligned)
            groups.last().append(line);
        else
            groups.append({line});
    }
    return groups;
}

bool isChatNoise(QStringView text)
{
    for (const TextPattern *expression : chatNoiseExpressions()) {
        if (!expression->findAll(text).isEmpty())
            return true;
    }
    return false;
}

ChatTranscript transcribe(const QList<OCRLine> &lines, double aspect)
{
    QList<OCRLine> kept = readableLines(lines);
    if (aspect >= kTallAspect)
        kept = withoutBarsAndKeyboard(kept);
    // Noise goes before grouping, so that a centred time stamp neither counts as an unplaced
    // bubble nor lowers the transcript's confidence.
    kept.removeIf([](const OCRLine &line) { return isChatNoise(line.text); });
    // Stable, so lines with equal tops keep the order in which they came in.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const OCRLine &a, const OCRLine &b) { return a.box.top() < b.box.top(); });

    ChatTranscript transcript;
    for (const QList<OCRLine> &group : groupIntoBubbles(kept)) {
        const QRectF box = unitedBox(group);
        // The left gap minus the right gap. A bubble from 0.40 to 0.95 gives 0.40 - 0.05 = 0.35
        // and is mine; one from 0.05 to 0.60 gives -0.35 and is theirs; one from 0.3 to 0.7 gives
        // about 0 and stays unplaced.
        const double margin = box.left() - (1.0 - box.right());
        if (margin > kSideMargin)
            transcript.messages.append({ChatTranscript::Speaker::me, joinedText(group)});
        else if (margin < -kSideMargin)
            transcript.messages.append({ChatTranscript::Speaker::them, joinedText(group)});
        else
            ++transcript.unplacedCount;
    }
    // Covers the lines of unplaced bubbles too. Without lines there is no minimum to read, and the
    // confidence stays 0.
    if (!kept.isEmpty()) {
        transcript.confidence =
            std::min_element(kept.begin(), kept.end(), [](const OCRLine &a, const OCRLine &b) {
                return a.confidence < b.confidence;
            })->confidence;
    }
    return transcript;
}

// The first failing check names the reason, so their order matters: a short text with poor
// confidence is reported as tooLittleText.
ScreenshotReadout readout(const ChatTranscript &transcript, ReplyIntent intent)
{
    qsizetype characterCount = 0;
    bool fromMe = false;
    bool fromThem = false;
    for (const ChatTranscript::Message &message : transcript.messages) {
        characterCount += characters::count(message.text);
        (message.speaker == ChatTranscript::Speaker::me ? fromMe : fromThem) = true;
    }
    if (transcript.messages.isEmpty() || characterCount < kLeastCharacters)
        return ScreenshotReadout::image(ScreenshotReadout::ImageReason::tooLittleText);
    if (transcript.confidence < kLeastConfidence)
        return ScreenshotReadout::image(ScreenshotReadout::ImageReason::lowConfidence);
    // A tie still passes: three messages with three unplaced bubbles go on as text, a fourth
    // unplaced bubble sends the image.
    if (transcript.messages.size() < transcript.unplacedCount)
        return ScreenshotReadout::image(ScreenshotReadout::ImageReason::notAChat);
    // Only an opener needs both speakers; for other intents a one-sided conversation is enough.
    if (intent == ReplyIntent::opener && (!fromMe || !fromThem))
        return ScreenshotReadout::image(ScreenshotReadout::ImageReason::profile);
    return ScreenshotReadout::transcript(transcript);
}

} // namespace ChatTranscriber

} // namespace talmora
