#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace talmora {

// The system symbols the windows draw, in one colour: the desktop theme's icon of the
// freedesktop name closest in meaning, or, where the theme has none, the kit's own small
// drawing (an SVG in the resources), so that every symbol shows on any icon theme. A name the
// kit does not know draws nothing (never its name, never a stand-in). Each picture is drawn once
// for its name, size, colour, pixel ratio and icon theme, and kept.
namespace Symbol {

// Every symbol name the windows use.
QStringList names();
// Whether the kit draws the name.
bool isKnown(const QString &name);
// The theme icon names tried for a symbol, best first; empty for a name without one.
QStringList themeNames(const QString &name);
// The symbol `size` pixels square in the colour; transparent for an unknown name.
QPixmap pixmap(const QString &name, int size, const QColor &colour, double devicePixelRatio = 1);
// Draws the symbol filling the square centred in the rectangle, at the painter's pixel ratio.
void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &colour);
// The symbol as an icon for a menu, a tab or the tray, in the colour (the application's text
// colour when none is given).
QIcon icon(const QString &name, const QColor &colour = QColor());
// How many pictures the kit has drawn since the program started: painting a symbol that is
// already drawn adds none.
quint64 picturesDrawn();

} // namespace Symbol

// A symbol that takes no input, drawn centred in the view (which may be wider than the symbol).
// Hidden from assistive technology: what it stands for is said by the text beside it.
class SymbolView : public QWidget
{
    Q_OBJECT

public:
    SymbolView(const QString &symbol, int size, const QColor &colour, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setColour(const QColor &colour);
    // Turned by this many degrees about its centre.
    void setRotation(double degrees);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_colour;
    double m_rotation = 0;
};

// A plain button whose label is a symbol alone, `size` square inside a `frame` square; its
// accessible name says what it does.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT

public:
    SymbolButton(const QString &symbol, int size, int frame, const QString &accessibleName,
                 QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setColour(const QColor &colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_size;
    int m_frame;
    QColor m_colour;
};

} // namespace talmora
