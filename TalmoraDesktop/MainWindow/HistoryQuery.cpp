#include "MainWindow/HistoryQuery.h"

#include <QLocale>

#include <unicode/reldatefmt.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

const UChar *utf16(QStringView text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

// Printable ASCII and white space: every character has a weight of its own in the collation,
// none combines with its neighbours, and case is the only difference a secondary-strength
// comparison ignores, so a plain case-insensitive containment gives the same answer.
bool isPlain(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar character) {
        const char16_t unit = character.unicode();
        return (unit >= 0x20 && unit < 0x7F) || (unit >= 0x09 && unit <= 0x0D);
    });
}

QByteArray userLocale()
{
    // The C locale is English; ICU would read "C" as its root locale.
    const QString name = QLocale().name();
    return name == u"C"_s ? QByteArray("en_US") : name.toUtf8();
}

} // namespace

void HistoryQuery::CloseCollator::operator()(UCollator *collator) const
{
    ucol_close(collator);
}

void HistoryQuery::CloseSearch::operator()(UStringSearch *search) const
{
    usearch_close(search);
}

HistoryQuery::HistoryQuery(const QString &search) : HistoryQuery(search, userLocale().constData())
{
}

HistoryQuery::HistoryQuery(const QString &search, const char *locale)
    : m_query(search.trimmed()), m_plainQuery(isPlain(m_query))
{
    if (m_query.isEmpty())
        return;
    UErrorCode status = U_ZERO_ERROR;
    m_collator.reset(ucol_open(locale, &status));
    if (U_FAILURE(status))
        return;
    // Secondary strength: accents count, case does not.
    ucol_setStrength(m_collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(m_collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // The search needs some text to start on; each match sets its own.
    m_search.reset(usearch_openFromCollator(utf16(m_query), int32_t(m_query.size()), utf16(m_query),
                                            int32_t(m_query.size()), m_collator.get(), nullptr,
                                            &status));
    if (U_FAILURE(status))
        m_search.reset();
}

HistoryQuery::~HistoryQuery() = default;

bool HistoryQuery::matches(QStringView text) const
{
    if (m_query.isEmpty())
        return true;
    if (m_plainQuery && isPlain(text))
        return text.contains(m_query, Qt::CaseInsensitive);
    if (!m_search || text.isEmpty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    usearch_setText(m_search.get(), utf16(text), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    const int32_t found = usearch_first(m_search.get(), &status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

QString HistoryQuery::timeText(const QDateTime &createdAt, const QDateTime &now)
{
    const double seconds = double(now.secsTo(createdAt));
    const double magnitude = std::abs(seconds);
    // The largest unit of the difference, as named, wide relative dates choose it.
    struct Step
    {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    constexpr Step steps[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
        {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
        {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE}};
    double offset = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step &step : steps) {
        if (magnitude >= step.seconds) {
            offset = std::trunc(seconds / step.seconds);
            unit = step.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(icu::Locale(userLocale().constData()), nullptr,
                                                   UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
                                                   status);
    icu::UnicodeString relative;
    if (U_SUCCESS(status))
        formatter.format(offset, unit, relative, status);
    const QString day =
        U_SUCCESS(status)
            ? QString(reinterpret_cast<const QChar *>(relative.getBuffer()), relative.length())
            : QLocale().toString(createdAt.toLocalTime().date(), QLocale::ShortFormat);
    return day + u" · "_s +
           QLocale().toString(createdAt.toLocalTime().time(), QLocale::ShortFormat);
}

} // namespace talmora
