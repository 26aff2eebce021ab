#pragma once

#include <ostream>

namespace talmora::test {

// Texts typed elsewhere (another device, a synced note) with characters a plain-text editor
// tends to rewrite: no-break spaces and every kind of line break.
struct ExactText
{
    const char *name;
    const char16_t *text;
};

inline std::ostream &operator<<(std::ostream &out, const ExactText &row)
{
    return out << row.name;
}

inline constexpr ExactText kExactTexts[] = {
    {"noBreakSpaces", u"keep\u00A0it short"},
    {"crLfAndNoBreakSpaces", u"Mr.\u00A0Smith\r\n1\u00A0Main St"},
    {"loneCr", u"first\rsecond"},
    {"lineSeparator", u"first\u2028second"},
    {"paragraphSeparator", u"first\u2029second"},
    {"everyBreakTogether", u"a\r\n\r\nb\nc\u2028d\u2029\u00A0e\rf\n\rg"},
};

} // namespace talmora::test
