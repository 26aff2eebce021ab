#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace talmora {

// The windows' shared look: a warm black-and-paper palette that follows the desktop's light or
// dark appearance, the pill's fixed colours, the card shape, the capsule button, the empty
// state, the key cap, the ring and the styled heading.
namespace Brand {

// Whether a palette is dark: the desktop has no appearance setting of its own here, so the
// window colour's lightness tells.
bool isDark(const QPalette &palette);
// The dark value under a dark appearance, the light value otherwise (0xRRGGBB each).
QColor dynamicColor(quint32 dark, quint32 light, bool darkAppearance);

struct Palette
{
    QColor canvas;
    QColor ink;
    QColor inkPressed;
    QColor tint;
    QColor surface;
    QColor selectionFill;
    QColor hairline;
    QColor fieldBorder;
    QColor faintText;
    QColor secondaryText;
    QColor alert;
};
Palette palette(bool darkAppearance);
// The palette of the application's current appearance.
Palette palette();

// The always-dark surfaces' colours.
QColor pillInk();
QColor pillMuted();
QColor pillDark();

// Cards and panels: a rounded rectangle of radius 20.
inline constexpr double cardRadius = 20;
QPainterPath cardShape(const QRectF &rect);

// A capsule filling the rectangle.
QPainterPath capsule(const QRectF &rect);
// A capsule ring `lineWidth` thick inside the rectangle (fill it with the odd-even rule).
QPainterPath pillRing(const QRectF &rect, double lineWidth);
// While the widget has the keyboard focus: a 2-point capsule ring inside the rectangle in the
// desktop's highlight colour, as the desktop's own controls show focus.
void paintFocusRing(QPainter &painter, const QWidget &widget, const QRectF &capsule);

// Text for a button, tab or menu item that shows its every "&": those widgets read a single
// "&" as the mark of a mnemonic and hide it. For names the user or another application made.
QString literalAmpersands(const QString &text);

// Text for a tooltip or label where our markup meets text from outside the program (a name, a
// title, a service's message): rich from its first character, so that nothing guesses its
// format from the outside part, and each outside part escaped, so that it shows exactly its
// characters, "&" and "<" too. `markup` holds %1, %2 and so on where the outside parts go.
template <typename... Outside> QString richText(const QString &markup, const Outside &...outside)
{
    return QStringLiteral("<qt>") + markup.arg(QString(outside).toHtmlEscaped()...);
}
// An outside text alone as such a text, for a tooltip: it has no format of its own to set.
QString exactText(const QString &outside);

} // namespace Brand

// A button in the kit's capsule style: accent, outline or quiet, regular or large, with an optional
// symbol before its title.
class BrandButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Kind
    {
        accent,
        outline,
        quiet
    };

    BrandButton(const QString &title, Kind kind, bool large = false, QWidget *parent = nullptr);

    struct Look
    {
        QColor title;
        std::optional<QColor> fill;
        std::optional<QColor> border;
    };
    // The colours of a kind in a state.
    static Look look(Kind kind, bool enabled, bool pressed, const Brand::Palette &palette);
    // Paints a kind's capsule over the whole of a control, for its state and with the focus ring;
    // its title goes on it in the returned look's colour. The kit's pickers wear the same face.
    static Look paintFace(QPainter &painter, const QWidget &control, Kind kind, bool pressed);

    QSize sizeHint() const override;

    const QString &symbol() const { return m_symbol; }
    // The symbol shown before the title; none when empty.
    void setSymbol(const QString &symbol);

    Kind kind() const { return m_kind; }
    // A button whose emphasis follows the state around it changes its kind in place.
    void setKind(Kind kind);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Paints the capsule of the button's kind and state; the title goes on it in the returned
    // look's colour.
    Look paintCapsule(QPainter &painter) const;

private:
    static constexpr int symbolSize = 16;
    static constexpr int symbolGap = 8;

    Kind m_kind;
    bool m_large;
    QString m_symbol;
};

// A shortcut glyph in a bordered cap.
class Keycap : public QWidget
{
    Q_OBJECT

public:
    explicit Keycap(const QString &glyph, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_glyph;
};

// A heading whose last word is set in the display type: the head in the system font semibold
// at the size, the last word in the display face at 1.08 times the size. Narrower than its one
// line, it wraps at its words.
class StyledText : public QWidget
{
    Q_OBJECT

public:
    StyledText(const QString &text, double size, QWidget *parent = nullptr);

    QString head() const { return m_head; }
    QString tail() const { return m_tail; }
    QFont headFont() const;
    QFont tailFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One line of the heading: words of the head, and whether the last word ends it.
    struct Line
    {
        QString head;
        bool tail = false;
    };
    QList<Line> lines(int width) const;
    int lineHeight() const;

    QString m_head;
    QString m_tail;
    double m_size;
};

// An empty page: a symbol, a styled title, a detail and an optional button, over strands.
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    EmptyState(const QString &symbol, const QString &title, const QString &detail,
               const std::optional<QString> &actionTitle, std::function<void()> action,
               QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_strands = nullptr;
};

} // namespace talmora
