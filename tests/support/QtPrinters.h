#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <ostream>

// Shows texts as UTF-8 in failure messages instead of raw bytes, a very long one cut with its
// length; found by argument-dependent lookup, so they live in Qt's (global) namespace.
inline void PrintTo(QStringView text, std::ostream *out)
{
    constexpr qsizetype shown = 1000;
    *out << '"' << text.first(std::min(text.size(), shown)).toString().toStdString() << '"';
    if (text.size() > shown)
        *out << "... (" << text.size() << " UTF-16 units)";
}

inline void PrintTo(const QString &text, std::ostream *out)
{
    PrintTo(QStringView(text), out);
}
