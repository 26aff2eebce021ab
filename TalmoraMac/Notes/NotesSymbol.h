#pragma once

#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QWidget>

class QPainter;

namespace talmora {

// The system symbols of the notes screens, drawn in one colour: the kit's own where it has
// them, and the ones only these screens use ("circle", "checkmark.circle.fill",
// "chevron.down", "note.text", "square.and.arrow.up"). Decorative: no accessible text.
class NotesSymbol : public QWidget
{
    Q_OBJECT

public:
    NotesSymbol(const QString &symbol, int size, const QColor &colour, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setColour(const QColor &colour);
    // Turned by this many degrees about its centre.
    void setRotation(double degrees);
    QSize sizeHint() const override { return {m_size, m_size}; }

    // Draws the symbol filling the square centred in the rectangle; an unknown name draws
    // nothing.
    static void paint(QPainter &painter, const QString &symbol, const QRectF &rect,
                      const QColor &colour);
    // A capsule filling the rectangle.
    static QPainterPath capsule(const QRectF &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_colour;
    double m_rotation = 0;
};

} // namespace talmora
