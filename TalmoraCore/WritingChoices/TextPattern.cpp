/*
 * Runs ICU regular expressions directly on Qt text and hands the results back as Qt types. The
 * constructor compiles the pattern once, and each search or replacement then wraps its text in an
 * alias and creates a matcher of its own. Since aliases copy nothing, ICU offsets are also valid
 * offsets into the caller's view.
 */
#include "WritingChoices/TextPattern.h"

#include <QtGlobal>

#include <unicode/regex.h>

namespace talmora {

namespace {

// A read-only ICU alias of the view's buffer: no copy, valid while the view's text lives.
icu::UnicodeString alias(QStringView text)
{
    return icu::UnicodeString(false, text.utf16(), static_cast<int32_t>(text.size()));
}

// Copies the characters, so the result outlives the ICU string.
QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

struct TextPattern::Private
{
    std::unique_ptr<icu::RegexPattern> pattern;

    // The search position lives in the matcher, so concurrent calls share just the compiled
    // pattern. The matcher refers to the input without copying it, so callers keep the input in a
    // named local that outlives it.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString &input) const
    {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> result(pattern->matcher(input, status));
        if (U_FAILURE(status))
            qFatal("TextPattern: no matcher: %s", u_errorName(status));
        return result;
    }
};

TextPattern::TextPattern(QStringView pattern, Case matching)
    : m_private(std::make_unique<Private>())
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const uint32_t flags = matching == Case::insensitive ? UREGEX_CASE_INSENSITIVE : 0;
    m_private->pattern.reset(icu::RegexPattern::compile(alias(pattern), flags, where, status));
    // Aborting here means the other methods can use the pattern without a null check.
    if (U_FAILURE(status))
        qFatal("TextPattern: pattern does not compile at offset %d: %s", where.offset,
               u_errorName(status));
}

// Defined here because Private is incomplete in the header, where unique_ptr could not delete it.
TextPattern::~TextPattern() = default;

QList<TextPattern::Range> TextPattern::findAll(QStringView text) const
{
    const icu::UnicodeString input = alias(text);
    const std::unique_ptr<icu::RegexMatcher> matcher = m_private->matcher(input);
    QList<Range> ranges;
    UErrorCode status = U_ZERO_ERROR;
    // An ICU error ends the search and keeps the ranges found so far. Offsets count UTF-16 units,
    // so a "b" after one emoji stored as a surrogate pair is {2, 3}.
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        ranges.append({start, end});
    }
    return ranges;
}

bool TextPattern::matchesWhole(QStringView text) const
{
    const icu::UnicodeString input = alias(text);
    UErrorCode status = U_ZERO_ERROR;
    const bool matched = m_private->matcher(input)->matches(status);
    // An ICU error counts as no match.
    return U_SUCCESS(status) && matched;
}

QString TextPattern::replaceAll(QStringView text, QStringView replacement) const
{
    const icu::UnicodeString input = alias(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString result =
        m_private->matcher(input)->replaceAll(alias(replacement), status);
    // Replacing cannot fail for our fixed patterns and replacements; keep the text if it does.
    if (U_FAILURE(status))
        return text.toString();
    return toQString(result);
}

QString TextPattern::replaceAll(QStringView text, QStringView replacement,
                                const std::function<bool(QStringView match)> &accept) const
{
    const icu::UnicodeString input = alias(text);
    const icu::UnicodeString replacementText = alias(replacement);
    const std::unique_ptr<icu::RegexMatcher> matcher = m_private->matcher(input);
    icu::UnicodeString result;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        // A match left alone is copied with the text before the next replacement.
        if (accept(text.sliced(start, end - start)))
            matcher->appendReplacement(result, replacementText, status);
    }
    // Adds what follows the last accepted match, which is the whole text when none was accepted.
    matcher->appendTail(result);
    if (U_FAILURE(status))
        return text.toString();
    return toQString(result);
}

} // namespace talmora
