#pragma once

#include <QString>
#include <QStringView>

#include <ostream>

// Shows texts as UTF-8 in failure messages instead of raw bytes; found by argument-dependent
// lookup, so they live in Qt's (global) namespace.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(QStringView text, std::ostream *out)
{
    *out << '"' << text.toString().toStdString() << '"';
}
