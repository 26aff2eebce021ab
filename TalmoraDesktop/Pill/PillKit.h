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
    // A symbol name, drawn before the title (or alone, for the symbol look).
    void setSymbol(const QString &symbol) { m_symbol = symbol; }
    void setHeight(int height) { m_height = height; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QColor m_titleColour;
    QString m_symbol;
    int m_height = 26;
};

} // namespace talmora
