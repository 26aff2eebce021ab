#pragma once

#include <QColor>
#include <QMargins>
#include <QString>

class QAbstractButton;
class QFont;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace talmora {

// The plain pieces every window builds with: a label of plain text, a text button, and the rows
// and columns that hold them.
namespace Pieces {

// A label that shows its text exactly (never as markup: the text may come from outside), in a
// font of the type scale and a colour, wrapping at words unless told otherwise.
QLabel *label(const QString &text, const QFont &font, const QColor &colour, bool wrap = true,
              QWidget *parent = nullptr);
// Gives the label a text colour in place, as the appearance changes.
void setColour(QLabel &label, const QColor &colour);

// A borderless text button in the ink colour, at the type scale's caption size.
QAbstractButton *textButton(const QString &title, QWidget *parent);

// A row or a column laid out on the widget, with the spacing and margins (none by default).
QHBoxLayout *row(QWidget *owner, int spacing, QMargins margins = {});
QVBoxLayout *column(QWidget *owner, int spacing, QMargins margins = {});

} // namespace Pieces

} // namespace talmora
