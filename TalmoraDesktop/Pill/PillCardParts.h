#pragma once

#include "Brand/Pieces.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace talmora {

class PillButton;
class PillController;

// One line of text cut at its head, so the newest words stay visible.
class PillHeadElidedText : public QWidget
{
    Q_OBJECT

public:
    PillHeadElidedText(const QFont &font, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Repaints, and tells assistive technology, only when the text or colour changes.
    void setText(const QString &text, const QColor &colour);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
};

// The layout pieces the pill's cards share.
namespace PillCardParts {

using Pieces::column;
using Pieces::row;
QWidget *fixedHeight(QWidget *widget, int height);
PillButton *textButton(const QString &title, const QFont &font, const QColor &colour);
// The cross that dismisses a card or cancels an operation, under an object name.
PillButton *crossButton(const QString &title, const QString &name);
// Sets a label's text, and a widget's accessible name, only when they change, so that an
// update that changes nothing costs nothing and tells assistive technology nothing.
void setText(QLabel *label, const QString &text);
void setAccessibleName(QWidget *widget, const QString &name);

// The actions several cards offer: cancel the operation (and drop its screenshot), and put the
// card away.
void cancelOperation(PillController &controller);
void dismiss(PillController &controller);

} // namespace PillCardParts

} // namespace talmora
