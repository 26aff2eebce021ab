#include "Brand/ExactTextEdit.h"

#include <QTextDocument>

#include <algorithm>

namespace talmora {

namespace {

// What the editor gives for text the user typed: Return and Shift+Return make new lines.
QString typedText(QString text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

} // namespace

ExactTextEdit::ExactTextEdit(const QString &text, QWidget *parent) : QPlainTextEdit(parent)
{
    setExactText(text);
}

// The document makes a paragraph of each CR LF, CR, LF and paragraph separator; every other
// character stays as it is.
void ExactTextEdit::setExactText(const QString &text)
{
    m_original = text;
    m_shown.clear();
    m_origin.clear();
    for (qsizetype index = 0; index < text.size(); ++index) {
        m_origin.append(index);
        const QChar character = text.at(index);
        if (character == u'\r' || character == u'\n') {
            if (character == u'\r' && index + 1 < text.size() && text.at(index + 1) == u'\n')
                ++index;
            m_shown.append(QChar::ParagraphSeparator);
        } else {
            m_shown.append(character);
        }
    }
    m_origin.append(text.size());
    setPlainText(text);
}

QString ExactTextEdit::exactText() const
{
    const QString current = document()->toRawText();
    if (current == m_shown)
        return m_original;
    const qsizetype shorter = std::min(current.size(), m_shown.size());
    qsizetype prefix = 0;
    while (prefix < shorter && current.at(prefix) == m_shown.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           current.at(current.size() - 1 - suffix) == m_shown.at(m_shown.size() - 1 - suffix))
        ++suffix;
    const qsizetype keptEnd = m_origin.at(m_shown.size() - suffix);
    return m_original.left(m_origin.at(prefix)) +
           typedText(current.mid(prefix, current.size() - prefix - suffix)) +
           m_original.mid(keptEnd);
}

} // namespace talmora
