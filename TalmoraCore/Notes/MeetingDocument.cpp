/*
 * Reads a meeting note's plain text into sections, list items and timed paragraphs, and turns
 * those back into text, counts and a short description. Work starts at parse: lines before the
 * transcript header go through parseSections, which gathers them into blocks ended by blank lines,
 * and lines after it go through parseParagraphs. Both index into the full list of lines, so the
 * positions they store count from the top of the note. toggleItem takes such a position and edits
 * the note text itself, so a document parsed earlier does not show the change until the text is
 * parsed again.
 */
#include "Notes/MeetingDocument.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace talmora {

// Both markers are two UTF-16 units long, and addLines and toggleItem cut them off with mid(2); a
// marker of another length needs those changed too.
const QString MeetingDocument::doneMarker = u"\u2713 "_s;
const QString MeetingDocument::openMarker = u"- "_s;
// Has to stay equal to MeetingNotes::transcriptPrefix, which writes the header that parse looks
// for.
const QString MeetingDocument::headerPrefix = u"Transcript \u00B7 "_s;

namespace {

bool isHorizontalSpace(QChar character)
{
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

// A trimmed, non-empty line with its index in the whole note, so that an item still knows its
// place once its block is taken apart.
struct NumberedLine
{
    int line = 0;
    QString text;
};

// Prose and items go to separate lists, so their order relative to each other is not kept. A bare
// "- " arrives here trimmed to "-", matches no marker and counts as prose.
void addLines(MeetingDocument::Section &section, const QList<NumberedLine> &lines)
{
    for (const NumberedLine &numbered : lines) {
        const bool open = numbered.text.startsWith(MeetingDocument::openMarker);
        if (open || numbered.text.startsWith(MeetingDocument::doneMarker))
            section.items.append(
                {numbered.line, MeetingDocument::trimmed(numbered.text.mid(2)), !open});
        else
            section.prose.append(numbered.text);
    }
}

// Decides whether a block's first line names a section. It must be at most 48 UTF-16 units long,
// carry no list marker and not end like a sentence. A line standing alone must also be a known
// heading: "Budget" alone stays prose, while "Budget" directly above "We agreed to wait" opens a
// section.
bool isHeading(const QList<NumberedLine> &block)
{
    const QString &first = block.front().text;
    if (first.size() > 48)
        return false;
    if (first.startsWith(MeetingDocument::openMarker) ||
        first.startsWith(MeetingDocument::doneMarker))
        return false;
    // back() needs a non-empty string; parseSections ensures that by keeping blank lines out of
    // blocks.
    const QChar last = first.back();
    if (last == u'.' || last == u'!' || last == u'?' || last == u'\u3002')
        return false;
    return !(block.size() == 1 &&
             MeetingDocument::headingKind(first) == MeetingDocument::Kind::other);
}

// Files the gathered block and empties it for the next one. A block without a heading joins the
// latest section, so "Decisions", a blank line and "- ship it" end up together.
void closeBlock(QList<MeetingDocument::Section> &sections, QList<NumberedLine> &block)
{
    if (block.isEmpty())
        return;
    if (isHeading(block)) {
        MeetingDocument::Section section{
            block.front().text, MeetingDocument::headingKind(block.front().text), {}, {}};
        addLines(section, block.mid(1));
        sections.append(std::move(section));
    } else {
        // Text before the first heading gets a summary section of its own, where summaryText can
        // find it.
        if (sections.isEmpty())
            sections.append({u"Summary"_s, MeetingDocument::Kind::summary, {}, {}});
        addLines(sections.back(), block);
    }
    block.clear();
}

QList<MeetingDocument::Section> parseSections(const QStringList &lines, int end)
{
    QList<MeetingDocument::Section> sections;
    QList<NumberedLine> block;
    for (int index = 0; index < end; ++index) {
        const QString line = MeetingDocument::trimmed(lines[index]);
        if (line.isEmpty())
            closeBlock(sections, block);
        else
            block.append({index, line});
    }
    // The last block may run right up to the end with no blank line to close it.
    closeBlock(sections, block);
    // Empty sections are dropped only now, because during the loop a heading followed by a blank
    // line is still waiting for its content.
    sections.removeIf([](const MeetingDocument::Section &section) {
        return section.prose.isEmpty() && section.items.isEmpty();
    });
    return sections;
}

// A line without a time continues the paragraph before it, even across a blank line; with no
// paragraph before it, it starts one at 00:00. A continued paragraph keeps the id of its first
// line.
QList<MeetingDocument::Paragraph> parseParagraphs(const QStringList &lines, int begin)
{
    QList<MeetingDocument::Paragraph> paragraphs;
    for (int index = begin; index < lines.size(); ++index) {
        const QString line = MeetingDocument::trimmed(lines[index]);
        if (line.isEmpty())
            continue;
        if (const auto timed = MeetingDocument::parseParagraphLine(line)) {
            paragraphs.append({timed->seconds, timed->stamp, timed->text, index});
        } else if (!paragraphs.isEmpty()) {
            paragraphs.back().text += u' ' + line;
        } else {
            paragraphs.append({0, u"00:00"_s, line, index});
        }
    }
    return paragraphs;
}

} // namespace

QString MeetingDocument::trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString MeetingDocument::Section::id() const
{
    if (!items.isEmpty())
        return heading + u'#' + QString::number(items.front().line);
    return heading + u'#' + QString::number(prose.size());
}

std::optional<MeetingDocument> MeetingDocument::parse(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    int header = -1;
    // The raw line is tested, not the trimmed one, so an indented line does not count as the
    // header. MeetingNotes relies on this when it indents reply lines that look like one.
    for (int index = 0; index < lines.size() && header < 0; ++index) {
        if (lines[index].startsWith(headerPrefix))
            header = index;
    }
    int firstContent = -1;
    for (int index = 0; index < lines.size() && firstContent < 0; ++index) {
        if (!trimmed(lines[index]).isEmpty())
            firstContent = index;
    }
    if (firstContent < 0)
        return std::nullopt;

    MeetingDocument document;
    if (header >= 0) {
        document.recorded = trimmed(lines[header].mid(headerPrefix.size()));
        document.sections = parseSections(lines, header);
        document.transcript = parseParagraphs(lines, header + 1);
        return document;
    }
    // Without a header, the text is a meeting note only if its first line with content is a timed
    // paragraph with no indent.
    if (!parseParagraphLine(lines[firstContent]))
        return std::nullopt;
    document.transcript = parseParagraphs(lines, 0);
    return document;
}

// Reads "[mm:ss] text" or "[h:mm:ss] text". Each part is folded in with a factor of 60: "1:02:03"
// gives 1, then 62, then 3723 seconds. Parts are not held below 60, so "90:00" is 5400.
std::optional<MeetingDocument::TimedLine> MeetingDocument::parseParagraphLine(const QString &line)
{
    const qsizetype close = line.indexOf(u']');
    if (!line.startsWith(u'[') || close < 0)
        return std::nullopt;
    const QString stamp = line.mid(1, close - 1);
    const QStringList parts = stamp.split(u':');
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    double seconds = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (const QChar character : part) {
            if (!character.isNumber())
                return std::nullopt;
        }
        // isNumber also accepts characters that toInt cannot read, such as "½"; a part with one
        // counts as 0 and the line still passes as timed.
        bool plain = false;
        const int value = part.toInt(&plain);
        seconds = seconds * 60 + (plain ? value : 0);
    }
    return TimedLine{seconds, stamp, trimmed(line.mid(close + 1))};
}

// Ignores case as well as colons, hashes and spaces at the ends: "## Next Steps:" becomes "next
// steps" and gives actions.
MeetingDocument::Kind MeetingDocument::headingKind(const QString &heading)
{
    QString name = heading.toLower();
    const auto trimmable = [](QChar character) {
        return character == u':' || character == u'#' || character == u' ';
    };
    while (!name.isEmpty() && trimmable(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && trimmable(name.back()))
        name.chop(1);
    if (name == u"summary"_s)
        return Kind::summary;
    if (name == u"decisions"_s)
        return Kind::decisions;
    if (name == u"action items"_s || name == u"actions"_s || name == u"next steps"_s)
        return Kind::actions;
    if (name == u"open questions"_s || name == u"questions"_s)
        return Kind::questions;
    return Kind::other;
}

double MeetingDocument::duration() const
{
    return transcript.isEmpty() ? 0.0 : transcript.back().seconds;
}

// Rounds to whole minutes: 29 seconds give "under a minute", 30 give "1 min", and 3900 give 65
// minutes, shown as "1 h 05 min".
QString MeetingDocument::durationText() const
{
    const double seconds = duration();
    // A duration that is not a finite number has no minutes to show.
    const double minutes = std::isfinite(seconds) ? std::round(seconds / 60.0) : 0.0;
    if (minutes < 1)
        return u"under a minute"_s;
    if (minutes < 60)
        return QString::number(qint64(minutes)) + u" min"_s;
    // The cap keeps the conversion to qint64 within range.
    const auto whole = qint64(std::min(minutes, 1e15));
    return u"%1 h %2 min"_s.arg(whole / 60).arg(whole % 60, 2, 10, QChar(u'0'));
}

// Counts runs of text between white space, so a sentence in a script written without spaces counts
// as one word.
int MeetingDocument::wordCount() const
{
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    int count = 0;
    for (const Paragraph &paragraph : transcript)
        count += int(paragraph.text.split(whiteSpace, Qt::SkipEmptyParts).size());
    return count;
}

int MeetingDocument::itemCount(Kind kind) const
{
    int count = 0;
    for (const Section &section : sections) {
        if (section.kind == kind)
            count += int(section.items.size());
    }
    return count;
}

int MeetingDocument::openActionCount() const
{
    int count = 0;
    for (const Section &section : sections) {
        if (section.kind != Kind::actions)
            continue;
        for (const Item &item : section.items)
            count += !item.done;
    }
    return count;
}

// Gives, for example, "32 min · 1 decision · 3 actions"; counts of zero are left out.
QString MeetingDocument::metaLine() const
{
    QStringList parts{durationText()};
    const int decisions = itemCount(Kind::decisions);
    if (decisions > 0)
        parts.append(decisions == 1 ? u"1 decision"_s
                                    : QString::number(decisions) + u" decisions"_s);
    const int actions = itemCount(Kind::actions);
    if (actions > 0)
        parts.append(actions == 1 ? u"1 action"_s : QString::number(actions) + u" actions"_s);
    if (sections.isEmpty())
        parts.append(u"transcript only"_s);
    return parts.join(u" \u00B7 "_s);
}

// Uses the first summary section and leaves out its list items; a summary made of items alone
// gives an empty string, not nullopt.
std::optional<QString> MeetingDocument::summaryText() const
{
    for (const Section &section : sections) {
        if (section.kind == Kind::summary)
            return section.prose.join(u' ');
    }
    return std::nullopt;
}

QString MeetingDocument::notesText(const QString &title) const
{
    QStringList blocks{title};
    for (const Section &section : sections) {
        QStringList lines{section.heading};
        lines += section.prose;
        for (const Item &item : section.items)
            lines.append((item.done ? doneMarker : openMarker) + item.text);
        blocks.append(lines.join(u'\n'));
    }
    // An empty title would otherwise leave blank lines at the top.
    blocks.removeAll(QString());
    return blocks.join(u"\n\n"_s);
}

QString MeetingDocument::transcriptText() const
{
    QStringList paragraphs;
    for (const Paragraph &paragraph : transcript)
        paragraphs.append(u"["_s + paragraph.stamp + u"] "_s + paragraph.text);
    return paragraphs.join(u"\n\n"_s);
}

// Swapping markers of equal length adds and removes no lines, so the positions of the other items
// stay valid.
QString MeetingDocument::toggleItem(int line, const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (line < 0 || line >= lines.size())
        return text;
    const QString &current = lines[line];
    qsizetype indent = 0;
    while (indent < current.size() && (current[indent] == u' ' || current[indent] == u'\t'))
        ++indent;
    const QString rest = current.mid(indent);
    if (rest.startsWith(openMarker))
        lines[line] = current.left(indent) + doneMarker + rest.mid(2);
    else if (rest.startsWith(doneMarker))
        lines[line] = current.left(indent) + openMarker + rest.mid(2);
    else
        return text;
    return lines.join(u'\n');
}

} // namespace talmora
