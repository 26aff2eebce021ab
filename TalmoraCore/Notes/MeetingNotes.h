#pragma once

#include "Notes/MeetingSegment.h"
#include "Store/SyncRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <utility>

namespace talmora {

// Turns a meeting's recognised speech into timed transcript paragraphs, has the notes written
// from them, and builds the notes to store in the meeting-note format.
class MeetingNotes
{
public:
    MeetingNotes() = delete;

    // Why the notes were not written: a request that no longer applies (shown nowhere), or a
    // failure with the sentence the user sees.
    struct WriteError
    {
        bool cancelled = false;
        QString message;

        friend bool operator==(const WriteError &, const WriteError &) = default;
    };

    // One model request: the text to work on and the instructions; the reply as it came.
    using Transform = std::function<QCoro::Task<std::expected<QString, WriteError>>(
        QString text, QString instructions)>;

    static constexpr qsizetype pieceLimit = 18000;
    static constexpr qsizetype noteLimit = 100000;
    static constexpr qsizetype titleLimit = 200;
    static constexpr qsizetype mergeLimit = 20000;
    // A segment starting less than this many seconds after its paragraph's start joins it.
    static constexpr double joinGap = 30.0;
    static const QString transcriptPrefix;

    static const QString &wholeMeetingPrompt();
    static const QString &partPrompt();
    static const QString &mergePrompt();

    // "mm:ss" below an hour, "h:mm:ss" from then on; whole seconds, negatives count as 0.
    static QString formatStamp(double seconds);
    static QString clockStamp(double seconds) { return formatStamp(seconds); }

    // "[stamp] text" paragraphs; blank segments are skipped.
    static QStringList paragraphs(const QList<MeetingSegment> &segments);
    // Paragraphs joined by blank lines into pieces of at most limit UTF-16 units; only a
    // paragraph longer than that is cut, never inside a composed character.
    static QStringList splitIntoPieces(const QStringList &paragraphs, qsizetype limit);

    // The model's notes for the meeting: in one request, or part by part and merged.
    static QCoro::Task<std::expected<QString, WriteError>> write(QList<MeetingSegment> segments,
                                                                 Transform transform);

    // The date as the notes show it: the locale's abbreviated date and short time.
    static QString formatDate(const QDateTime &date);
    static QString defaultTitle(const QDateTime &date);
    // The reply's first line as the title and the rest as the body, or the default title and
    // the whole reply when the first line is no title.
    static std::pair<QString, QString> splitTitle(const QString &reply, const QDateTime &date);
    // The notes of one meeting in order: the main note (notes text, transcript header and the
    // first share of the paragraphs) and continuation notes for a long transcript. The ids are
    // reused in order; further notes get new ones.
    static QList<SyncedNote> transcriptNotes(const std::optional<QString> &summary,
                                             const QList<MeetingSegment> &segments,
                                             const QDateTime &started, const QStringList &ids);
};

} // namespace talmora
