#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QStringView>
#include <QWidget>

#include <optional>

class QPainter;

namespace talmora {

// The system symbols the windows draw, painted so that they show alike on every desktop theme.
enum class MacSymbol
{
    squareAndPencil,
    clock,
    waveform,
    personCropCircle,
    gearshape,
    exclamationmarkCircle,
    xmark,
    magnifyingglass,
    xmarkCircleFill
};

// The symbol of a system symbol name ("clock", "magnifyingglass"); none for another name.
std::optional<MacSymbol> macSymbolNamed(QStringView name);

// Draws the symbol filling the square centred in the rectangle, in the colour.
void paintMacSymbol(QPainter &painter, MacSymbol symbol, const QRectF &rect, const QColor &colour);

// A painted symbol that takes no input, `width` wide and `size` high at the most.
class MacSymbolView : public QWidget
{
    Q_OBJECT

public:
    MacSymbolView(MacSymbol symbol, int size, int width, QWidget *parent = nullptr);

    MacSymbol symbol() const { return m_symbol; }
    void setColour(const QColor &colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MacSymbol m_symbol;
    int m_size;
    int m_width;
    QColor m_colour;
};

// A plain button whose label is a symbol alone; its accessible name says what it does.
class MacSymbolButton : public QAbstractButton
{
    Q_OBJECT

public:
    MacSymbolButton(MacSymbol symbol, int size, int frame, const QString &accessibleName,
                 QWidget *parent = nullptr);

    void setColour(const QColor &colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MacSymbol m_symbol;
    int m_size;
    int m_frame;
    QColor m_colour;
};

} // namespace talmora
