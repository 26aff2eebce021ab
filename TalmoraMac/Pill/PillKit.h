#pragma once

#include "Brand/TypeScale.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace talmora {

// The always-dark pill's fixed colours and type, the same in light and dark appearance.
namespace PillKit {

QColor ink();
QColor muted();
QColor dark();
QColor alert();

// The windows' one type scale.
using TypeScale::font;

// A one-line or wrapping label of outside text, always plain text.
QLabel *label(const QString &text, const QFont &font, const QColor &colour,
              QWidget *parent = nullptr);

} // namespace PillKit

// The symbols the pill's buttons and cards draw.
enum class PillSymbol
{
    none,
    xmark,
    checkmark,
    alert,
    waveform,
    microphone,
    recordCircle
};

// Draws a symbol filling the rectangle, in the colour.
void paintPillSymbol(QPainter &painter, PillSymbol symbol, const QRectF &rect,
                     const QColor &colour);

// A small painted symbol that takes no input.
class PillSymbolView : public QWidget
{
    Q_OBJECT

public:
    PillSymbolView(PillSymbol symbol, const QColor &colour, int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PillSymbol m_symbol;
    QColor m_colour;
    int m_size;
};

// A small filled circle, the meeting line's dot.
class PillDot : public QWidget
{
    Q_OBJECT

public:
    explicit PillDot(const QColor &colour, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {7, 7}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};

// A button of the pill: a prominent capsule (ink fill, dark title), a plain capsule (white at
// 12 % behind an ink title), text only in a colour, or a symbol alone.
class PillButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Look
    {
        prominent,
        plain,
        text,
        symbol
    };

    PillButton(const QString &title, Look look, QWidget *parent = nullptr);

    void setTitleColour(const QColor &colour) { m_titleColour = colour; }
    void setSymbol(PillSymbol symbol) { m_symbol = symbol; }
    void setHeight(int height) { m_height = height; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QColor m_titleColour;
    PillSymbol m_symbol = PillSymbol::none;
    int m_height = 26;
};

} // namespace talmora
