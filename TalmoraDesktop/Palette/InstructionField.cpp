/*
 * A text field that submits on Return and sets its own height from its wrapped lines. Changes of
 * text and of width both lead to fitHeight(), which takes the line count from shownLines().
 */
#include "Palette/InstructionField.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr int fewestLines = 2;
constexpr int mostLines = 3;

} // namespace

InstructionField::InstructionField(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setPlaceholderText(u"e.g. make this warmer and keep the dates"_s);
    connect(this, &QPlainTextEdit::textChanged, this, &InstructionField::fitHeight);
    fitHeight();
}

void InstructionField::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Tested before Ctrl, so Ctrl+Shift+Return also starts a new line.
    if (event->modifiers() & Qt::ShiftModifier) {
        insertPlainText(u"\n"_s);
        return;
    }
    // Ctrl+Return belongs to the window's use button.
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    Q_EMIT submitted();
}

int InstructionField::shownLines() const
{
    int lines = 0;
    // Counts wrapped lines, and at least one per paragraph: a paragraph wrapped to two lines plus
    // an empty one gives 3. An empty field counts 1 and is shown as 2.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::clamp(lines, fewestLines, mostLines);
}

void InstructionField::resizeEvent(QResizeEvent *event)
{
    // The base class wraps the text to the new width first; counting before that would use the old
    // lines.
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void InstructionField::fitHeight()
{
    const int line = fontMetrics().lineSpacing();
    const QMargins margins = contentsMargins();
    const int frame = margins.top() + margins.bottom();
    const int padding = int(document()->documentMargin() * 2);
    // With a line spacing of 16, a document margin of 4 and no contents margins, two lines give 2
    // * 16 + 8 = 40.
    setFixedHeight(shownLines() * line + frame + padding);
}

} // namespace talmora
