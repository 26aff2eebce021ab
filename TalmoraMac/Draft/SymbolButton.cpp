/*
 * Paints a capsule button whose symbol and title are centred together as one group. The size hint
 * and the painting use the same symbol size and gap, so the room asked for is the room the drawing
 * fills.
 */
#include "Draft/SymbolButton.h"

#include "ChoiceViews/MacSymbol.h"

#include <QPainter>

namespace talmora {

namespace {

constexpr int symbolSize = 16;
constexpr int symbolGap = 8;

} // namespace

SymbolButton::SymbolButton(Kind kind, bool large, QWidget *parent)
    : MacButton(QString(), kind, large, parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // A repaint is enough: the size hint is the same whichever symbol is set.
    update();
}

QSize SymbolButton::sizeHint() const
{
    const QSize text = MacButton::sizeHint();
    return {text.width() + symbolSize + symbolGap, text.height()};
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Look colours = paintCapsule(painter);
    // The symbol in the title's colour.
    QPixmap symbol = macSymbol(m_symbol).pixmap(symbolSize, symbolSize, QIcon::Normal);
    {
        QPainter tint(&symbol);
        // SourceIn keeps the pixmap's alpha and replaces its colour, so the fill takes the
        // symbol's shape.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(symbol.rect(), colours.title);
    }
    // A title carries "&&" for each "&" it shows (see literalAmpersands).
    const int textWidth = fontMetrics().size(Qt::TextHideMnemonic, text()).width();
    const int contentWidth = symbolSize + symbolGap + textWidth;
    // With a width of 120 and a title of 56 the content is 80, so the symbol starts at 20 and the
    // title at 44.
    const int left = (width() - contentWidth) / 2;
    painter.drawPixmap(QPoint(left, (height() - symbolSize) / 2), symbol);
    painter.setPen(colours.title);
    painter.drawText(QRectF(left + symbolSize + symbolGap, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic, text());
}

} // namespace talmora
