/*
 * Turns the timed segments of a meeting into written notes and into the synced notes that store
 * them. Segments are joined into stamped paragraphs and packed into pieces of limited size; write
 * sends these through the caller's transform, in one request when they fit one piece, otherwise
 * part by part with a merge at the end. transcriptNotes then takes the finished reply, splits off
 * its title and stores the body above the transcript, using the same paragraph and piece steps.
 * The text it lays out is what MeetingDocument::parse reads back, so headings, list markers,
 * stamps and the header line must agree between the two.
 */
#include "Notes/MeetingNotes.h"

#include "Codec/JsonCodec.h"
#include "Writing/DraftPipeline.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace talmora {

// Has to stay equal to MeetingDocument::headerPrefix, or parse no longer finds the header written
// by transcriptNotes.
const QString MeetingNotes::transcriptPrefix = u"Transcript \u00B7 "_s;

namespace {

const QString transcriptDescription =
    u"The transcript is machine speech recognition of everyone in the meeting mixed together. "
    u"It has no speaker names. Each paragraph starts with its time as [mm:ss]. Expect "
    u"recognition errors and go by what was most plausibly said."_s;
const QString titleInstruction =
    u"The first line is a short title for the meeting, with no label and no quotes. Then a "
    u"blank line, then these sections:"_s;
// MeetingDocument::headingKind recognises these four headings, and "- " is its marker for an open
// item. A heading reworded here without a change there would be read as Kind::other and drop out
// of the counts.
const QString sectionTemplate =
    u"Summary\nTwo to four sentences on what the meeting was about and where it ended up.\n\n"
    u"Decisions\n- one line for each thing that was agreed\n\nAction items\n- one line for "
    u"each task, with its owner and due date only when the transcript names them\n\nOpen "
    u"questions\n- one line for each thing left unresolved"_s;
const QString rules =
    u"Use only what the transcript says. Never invent names, owners, numbers or dates. Leave a "
    u"section out when it would be empty. Use plain text: no markdown except \"- \" at the "
    u"start of list lines. Write in the transcript's language."_s;

// Where a too-long rest is cut: the start of the composed character holding offset limit, or
// after the first character when that start is the very beginning.
qsizetype cutPosition(const QString &rest, qsizetype limit)
{
    // A limit that falls inside an emoji's surrogate pair moves back to before the emoji. When
    // that leaves nothing in front, the first whole character is taken even if it is longer than
    // the limit, so the loop in splitIntoPieces still advances.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    finder.setPosition(limit);
    qsizetype cut = finder.isAtBoundary() ? limit : finder.toPreviousBoundary();
    if (cut <= 0) {
        finder.toStart();
        cut = finder.toNextBoundary();
    }
    return cut;
}

// Covers the heading, emphasis and quote marks a reply may put around its title despite the
// prompt. Line breaks are not trimmed.
bool isTitleTrimmed(QChar character)
{
    return (character.isSpace() && character != u'\n' && character != u'\r') || character == u'#' ||
           character == u'*' || character == u'"' || character == u'\u201C' ||
           character == u'\u201D';
}

QString newNoteID()
{
    return json::uuidText(QUuid::createUuid());
}

} // namespace

const QString &MeetingNotes::wholeMeetingPrompt()
{
    static const QString prompt = u"You write meeting notes from a transcript. "_s +
                                  transcriptDescription + u"\n\n"_s + titleInstruction + u"\n\n"_s +
                                  sectionTemplate + u"\n\n"_s + rules;
    return prompt;
}

const QString &MeetingNotes::partPrompt()
{
    static const QString prompt =
        u"You write notes on one part of a longer meeting from its transcript. "_s +
        transcriptDescription +
        u"\n\nList what this part covers as \"- \" lines: topics discussed, decisions, tasks "
        u"with their owners, and questions left open. Keep every concrete name, number and "
        u"date.\n\n"_s +
        rules;
    return prompt;
}

// Works on the part notes, not the transcript, so it leaves out the description of stamps and
// recognition errors.
const QString &MeetingNotes::mergePrompt()
{
    static const QString prompt =
        u"You write meeting notes from notes taken on consecutive parts of one meeting, given "
        u"in order.\n\n"_s +
        titleInstruction + u"\n\n"_s + sectionTemplate +
        u"\n\nMerge repeats across parts. Use only what the part notes say. Never invent names, "
        u"owners, numbers or dates. Leave a section out when it would be empty. Use plain text: "
        u"no markdown except \"- \" at the start of list lines."_s;
    return prompt;
}

// Fractions are cut off, and hours appear only from 3600 seconds on: 65.9 gives "01:05" and 3725
// gives "1:02:05". MeetingDocument::parseParagraphLine reads both forms.
QString MeetingNotes::formatStamp(double seconds)
{
    // A time that is not a finite, positive number of seconds reads as the start.
    const double whole = std::isfinite(seconds) && seconds > 0 ? std::trunc(seconds) : 0.0;
    const auto total = static_cast<qint64>(std::min(whole, 1e15));
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 rest = total % 60;
    if (total < 3600)
        return u"%1:%2"_s.arg(minutes, 2, 10, QChar(u'0')).arg(rest, 2, 10, QChar(u'0'));
    return u"%1:%2:%3"_s.arg(hours).arg(minutes, 2, 10, QChar(u'0')).arg(rest, 2, 10, QChar(u'0'));
}

QStringList MeetingNotes::paragraphs(const QList<MeetingSegment> &segments)
{
    QStringList paragraphs;
    double paragraphStart = 0;
    for (const MeetingSegment &segment : segments) {
        const QString text = segment.text.trimmed();
        if (text.isEmpty())
            continue;
        // The gap is measured from the start of the paragraph, not from the previous segment, so
        // steady speech still gets a new stamp once joinGap has passed.
        if (!paragraphs.isEmpty() && segment.start - paragraphStart < joinGap) {
            paragraphs.back() += u' ' + text;
            continue;
        }
        paragraphs.append(u"["_s + formatStamp(segment.start) + u"] "_s + text);
        paragraphStart = segment.start;
    }
    return paragraphs;
}

// Packs paragraphs in order into pieces of at most limit UTF-16 units. With a limit of 10,
// paragraphs of 4, 4 and 3 units give a piece of 4 + 2 + 4 = 10 and a piece of 3. A paragraph of
// 25 plain letters is cut into 10 and 10, and its last 5 can share a piece with what follows.
QStringList MeetingNotes::splitIntoPieces(const QStringList &paragraphs, qsizetype limit)
{
    QStringList pieces;
    QString current;
    const auto finishCurrent = [&] {
        if (!current.isEmpty())
            pieces.append(std::exchange(current, {}));
    };
    for (const QString &paragraph : paragraphs) {
        QString rest = paragraph;
        while (rest.size() > limit) {
            // What was gathered so far comes earlier in the text, so it has to be added before the
            // cut pieces.
            finishCurrent();
            const qsizetype cut = cutPosition(rest, limit);
            pieces.append(rest.left(cut));
            rest = rest.mid(cut);
        }
        if (rest.isEmpty())
            continue;
        if (current.isEmpty()) {
            // The 2 in the next test is the length of the blank line that joins two paragraphs.
            current = rest;
        } else if (current.size() + 2 + rest.size() <= limit) {
            current += u"\n\n"_s + rest;
        } else {
            finishCurrent();
            current = rest;
        }
    }
    finishCurrent();
    return pieces;
}

// The parameters are taken by value because the coroutine still needs them after it suspends, when
// the caller's own objects may be gone.
QCoro::Task<std::expected<QString, MeetingNotes::WriteError>>
MeetingNotes::write(QList<MeetingSegment> segments, Transform transform)
{
    const QStringList parts = splitIntoPieces(paragraphs(segments), pieceLimit);
    // With nothing but blank segments there is no text to send, so the transform is not called.
    if (parts.isEmpty())
        co_return std::unexpected(WriteError{false, message(DraftFailure::empty)});
    if (parts.size() == 1)
        co_return co_await transform(parts.front(), wholeMeetingPrompt());

    // Parts are sent one after another, so the notes stay in meeting order, and the first failure
    // ends the whole run with its error; notes already received are dropped.
    QStringList kept;
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const auto reply = co_await transform(parts[index], partPrompt());
        if (!reply)
            co_return std::unexpected(reply.error());
        kept.append(u"Part %1 of %2\n"_s.arg(index + 1).arg(parts.size()) + *reply);
    }
    const QString joined = kept.join(u"\n\n"_s);
    // Part notes too long for one merge request are returned as they are, with their "Part 1 of 3"
    // lines.
    if (joined.size() > mergeLimit)
        co_return joined;
    co_return co_await transform(joined, mergePrompt());
}

QString MeetingNotes::formatDate(const QDateTime &date)
{
    // The abbreviated date and shortened time styles of the user's locale, in the local zone:
    // ICU's own patterns, never a fixed English one.
    const icu::Locale locale(QLocale().name().toUtf8().constData());
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (!format)
        return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
    icu::UnicodeString text;
    // UDate counts milliseconds since the epoch, as Qt does, so no conversion is needed; the
    // format applies the time zone.
    format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    // The length is passed along because getBuffer does not promise a terminating zero.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString MeetingNotes::defaultTitle(const QDateTime &date)
{
    return u"meeting \u00B7 "_s + formatDate(date);
}

// Returns title and body. "# Budget review", a blank line and "Summary ..." give the title "Budget
// review" and a body starting at "Summary". If the first line cannot serve as a title, the whole
// reply becomes the body under the default title, so no text is lost.
std::pair<QString, QString> MeetingNotes::splitTitle(const QString &reply, const QDateTime &date)
{
    const QString text = reply.trimmed();
    qsizetype split = -1;
    for (qsizetype index = text.indexOf(u'\n'); index >= 0;
         index = text.indexOf(u'\n', index + 1)) {
        // A carriage return and a line feed make one character, which does not split.
        if (index == 0 || text[index - 1] != u'\r') {
            split = index;
            break;
        }
    }
    QString title = split < 0 ? text : text.left(split);
    const QString body = split < 0 ? QString() : text.mid(split + 1).trimmed();
    while (!title.isEmpty() && isTitleTrimmed(title.front()))
        title.remove(0, 1);
    while (!title.isEmpty() && isTitleTrimmed(title.back()))
        title.chop(1);
    // A first line reading "Summary" means the reply skipped its title; it has to stay in the body
    // as a section heading.
    if (!title.isEmpty() && !body.isEmpty() && title.size() <= titleLimit &&
        title.toLower() != u"summary"_s)
        return {title, body};
    return {defaultTitle(date), text};
}

namespace {

// Readers take the first line that begins with the header prefix as the transcript's header:
// a reply line that begins so is indented, so that every reader finds the real one.
QString indentHeaderLookalikes(const QString &body)
{
    QStringList lines = body.split(u'\n');
    for (QString &line : lines) {
        // One space is enough, since MeetingDocument::parse compares the start of the untrimmed
        // line, and its later trimming removes the space again.
        if (line.startsWith(MeetingNotes::transcriptPrefix))
            line.prepend(u' ');
    }
    return lines.join(u'\n');
}

} // namespace

// The first note carries the summary, the header line and the first piece of transcript; further
// pieces get notes of their own. Given ids are used in order, new ones are made when they run out,
// and surplus ids are ignored. Without any transcript text there is still one note, ending in its
// header.
QList<SyncedNote> MeetingNotes::transcriptNotes(const std::optional<QString> &summary,
                                                const QList<MeetingSegment> &segments,
                                                const QDateTime &started, const QStringList &ids)
{
    QString title = defaultTitle(started);
    QString body;
    if (summary)
        std::tie(title, body) = splitTitle(*summary, started);
    const QString lead = (body.isEmpty() ? QString() : indentHeaderLookalikes(body) + u"\n\n"_s) +
                         transcriptPrefix + formatDate(started) + u"\n\n"_s;
    // The room left beside the lead limits every piece, though only the first note holds the lead.
    // The floor of 1000 keeps the limit positive under a very long summary; the first note may
    // then exceed noteLimit.
    qsizetype limit = noteLimit - lead.size();
    if (limit < 1001)
        limit = 1000;
    const QStringList pieces = splitIntoPieces(paragraphs(segments), limit);

    QList<SyncedNote> notes{{ids.isEmpty() ? newNoteID() : ids.front(), title,
                             lead + (pieces.isEmpty() ? QString() : pieces.front())}};
    for (qsizetype index = 1; index < pieces.size(); ++index) {
        // Numbering starts at 2, as the first note has no suffix. The title is shortened before
        // the suffix is added, so the number survives and the whole stays within titleLimit.
        const QString suffix = u" \u00B7 transcript "_s + QString::number(index + 1);
        notes.append({index < ids.size() ? ids[index] : newNoteID(),
                      title.left(titleLimit - suffix.size()) + suffix, pieces[index]});
    }
    return notes;
}

} // namespace talmora
