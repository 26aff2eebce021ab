#include "Notes/MeetingNotes.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talmora {

QString MeetingNotes::formatStamp(double seconds)
{
    // Anything that is not a finite, positive number of seconds reads as the start.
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
        if (!paragraphs.isEmpty() && segment.start - paragraphStart < joinGap) {
            paragraphs.back() += u' ' + text;
            continue;
        }
        paragraphs.append(u"["_s + formatStamp(segment.start) + u"] "_s + text);
        paragraphStart = segment.start;
    }
    return paragraphs;
}

} // namespace talmora
