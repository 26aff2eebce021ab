#pragma once

#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace talmora::test {

// What a label or a tooltip shows of its text: rich text as a person reads it, plain text as it
// stands. A tooltip guesses its format the way a label in Qt::AutoText does.
inline QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shownText(const QLabel &label)
{
    return shownText(label.text(), label.textFormat());
}

// Whether a row shows the text as it is: whole, or its start ended by "…" where the row is too
// narrow for all of it.
inline bool showsAsItIs(const QString &shown, const QString &text)
{
    return shown == text || (shown.endsWith(u'\u2026') && text.startsWith(shown.chopped(1)));
}

// What a button, tab or menu title shows: "&&" shows one "&", a single "&" marks a mnemonic.
inline QString shownTitle(const QString &title)
{
    QString shown;
    for (qsizetype index = 0; index < title.size(); ++index) {
        if (title.at(index) == u'&' && index + 1 < title.size())
            ++index;
        shown += title.at(index);
    }
    return shown;
}

// Text from outside the program that markup, mnemonics or sheer size could change or stall.
struct HostileText
{
    std::string name;
    QString text;
};

inline std::vector<HostileText> hostileTexts()
{
    using namespace Qt::Literals::StringLiterals;
    return {
        {"image", u"<img src=\"/dev/zero\">"_s},
        {"bold", u"<b>x</b>"_s},
        {"link", u"<a href=\"x\">y</a>"_s},
        {"ampersand", u"R&D"_s},
        {"doubleAmpersand", u"&&"_s},
        {"rightToLeft", u"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627"_s},
        {"joinedEmoji", u"\U0001F469\u200D\U0001F4BB"_s},
        {"long", QString(10000, u'w')},
    };
}

inline void PrintTo(const HostileText &row, std::ostream *out)
{
    *out << row.name;
}

inline std::string hostileTextName(const testing::TestParamInfo<HostileText> &info)
{
    return info.param.name;
}

} // namespace talmora::test
