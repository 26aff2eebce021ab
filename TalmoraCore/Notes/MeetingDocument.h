#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talmora {

// A meeting note read from its text: the notes body (sections of prose and list items), the
// transcript header and the timed transcript paragraphs. Whether a note is a meeting note is
// decided from its text alone, every time it is read.
struct MeetingDocument
{
    enum class Kind
    {
        summary,
        decisions,
        actions,
        questions,
        other,
    };

    struct Item
    {
        // Index of the item's line in the note text split on line feeds.
        int line = 0;
        QString text;
        bool done = false;

        friend bool operator==(const Item &, const Item &) = default;
    };

    struct Section
    {
        QString heading;
        Kind kind = Kind::other;
        QStringList prose;
        QList<Item> items;

        // heading + "#" + the first item's line, or the number of prose lines without items.
        QString id() const;

        friend bool operator==(const Section &, const Section &) = default;
    };

    struct Paragraph
    {
        double seconds = 0;
        // The text between the brackets as written.
        QString stamp;
        QString text;
        // Index of the paragraph's first line in the note text.
        int id = 0;

        friend bool operator==(const Paragraph &, const Paragraph &) = default;
    };

    // A timed paragraph line, before it becomes a paragraph.
    struct TimedLine
    {
        double seconds = 0;
        QString stamp;
        QString text;
    };

    static const QString doneMarker;
    static const QString openMarker;
    static const QString headerPrefix;

    QList<Section> sections;
    std::optional<QString> recorded;
    QList<Paragraph> transcript;

    // The document of a note's text, or nothing when the text is not a meeting note.
    static std::optional<MeetingDocument> parse(const QString &text);

    bool hasNotes() const { return !sections.isEmpty(); }
    // Seconds of the last paragraph; 0 without paragraphs.
    double duration() const;
    QString durationText() const;
    int wordCount() const;
    int itemCount(Kind kind) const;
    int openActionCount() const;
    QString metaLine() const;
    std::optional<QString> summaryText() const;
    QString notesText(const QString &title) const;
    QString transcriptText() const;

    // The text with the item marker of that line swapped, or the text unchanged.
    static QString toggleItem(int line, const QString &text);
    static Kind headingKind(const QString &heading);
    static std::optional<TimedLine> parseParagraphLine(const QString &line);
    // Horizontal white space removed from both ends (line breaks stay).
    static QString trimmed(const QString &text);

    friend bool operator==(const MeetingDocument &, const MeetingDocument &) = default;
};

} // namespace talmora
