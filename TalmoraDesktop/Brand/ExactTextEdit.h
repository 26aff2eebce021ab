#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QString>

namespace talmora {

// A plain-text editor that gives back the text it was given, character for character, where the
// user did not change it. The document keeps lines as blocks and QPlainTextEdit's own reading
// turns no-break spaces into spaces and every line break into LF, so a stored text would count as
// changed, and be rewritten, without a key pressed. Only what the user typed or deleted takes the
// editor's form.
class ExactTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ExactTextEdit(const QString &text = QString(), QWidget *parent = nullptr);

    // Shows the text and keeps it as the original that untouched parts are taken from.
    void setExactText(const QString &text);
    // The original outside the span the user changed, the editor's text inside it.
    QString exactText() const;

private:
    QString m_original;
    // The original as the document holds it: each line break one paragraph separator.
    QString m_shown;
    // Where each shown character starts in the original, and the original's length at the end.
    QList<qsizetype> m_origin;
};

} // namespace talmora
