#pragma once

#include <QString>

#include <algorithm>
#include <ostream>

// Readable failure messages for texts: GoogleTest finds these through argument lookup.
inline void PrintTo(const QString &text, std::ostream *out)
{
    constexpr qsizetype shown = 200;
    *out << '"' << text.first(std::min(text.size(), shown)).toStdString() << '"';
    if (text.size() > shown)
        *out << "... (" << text.size() << " UTF-16 units)";
}
