/*
 * Supplies the pill's fixed colours, its labels, a dot, a button and a text block limited to a
 * number of lines. The text block breaks its text in one place, and both its height calculation
 * and its painting use that result, so what is measured matches what is drawn when there is room.
 * The button likewise places its symbol and title from its own size hint, so the paddings in the
 * two must stay equal.
 */
#include "Pill/PillKit.h"

#include "Brand/Symbol.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace talmora {

namespace PillKit {

QColor ink()
{
    return QColor(0xF4, 0xF3, 0xEE);
}

QColor muted()
{
    return QColor(0x8A, 0x8A, 0x85);
}

QColor dark()
{
    return QColor(0x05, 0x05, 0x05);
}

QColor alert()
{
    return QColor(0xFF, 0x8A, 0x7A);
}

QFont font(double points, QFont::Weight weight)
{
    // The sizes are the design's points, which are the desktop's device-independent pixels.
    QFont font = QApplication::font();
    // Rounds to whole pixels, so 12.5 becomes 13.
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    return font;
}

QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Without this QLabel guesses the format, and text that looks like markup could be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace PillKit

PillClampedText::PillClampedText(const QString &text, const QFont &font, const QColor &colour,
                                 int maximumLines, QWidget *parent)
    : QLabel(parent), m_colour(colour), m_maximumLines(maximumLines)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Setting a policy replaces the whole of the old one, so the flag has to be in it for layouts
    // to ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList PillClampedText::lines(int width) const
{
    return lines(width, m_maximumLines);
}

// Breaks the text for a width in pixels. Only the last permitted line can be elided; a limit of 1
// or less puts all the text on one line.
QStringList PillClampedText::lines(int width, int maximumLines) const
{
    QString text = this->text();
    if (text.isEmpty())
        return {};
    // QTextLayout lays out a single paragraph and breaks at a line separator, not at a newline.
    // The swap is one character for one, so positions stay valid.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        // With a limit of 2, the first pass has 0 + 1 and adds a normal line; the second has 1 + 1
        // and takes everything left.
        if (shown.size() + 1 >= maximumLines) {
            // The last line takes the rest of the text, cut with an ellipsis where it overflows.
            QString rest = text.mid(line.textStart()).simplified();
            rest.replace(QChar::LineSeparator, u' ');
            shown.append(fontMetrics().elidedText(rest, Qt::ElideRight, std::max(1, width)));
            break;
        }
        // Trimming drops the space or separator at the break. An empty line between two newlines
        // stays as an empty string and keeps its height.
        shown.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return shown;
}

// Three lines at a spacing of 15 give 45 plus the vertical margins; empty text gives the margins
// alone.
int PillClampedText::heightForWidth(int width) const
{
    const int inner = width - contentsMargins().left() - contentsMargins().right();
    return int(lines(inner).size()) * fontMetrics().lineSpacing() + contentsMargins().top() +
           contentsMargins().bottom();
}

QSize PillClampedText::sizeHint() const
{
    // Short text asks for its one-line width. Text 900 wide asks for 400, with the height it needs
    // once wrapped there.
    const int width = std::min(fontMetrics().horizontalAdvance(text()), 400);
    return {width, heightForWidth(width)};
}

QSize PillClampedText::minimumSizeHint() const
{
    // One line is enough as a minimum, because painting cuts the text to the lines that fit.
    return {fontMetrics().averageCharWidth(), text().isEmpty() ? 0 : fontMetrics().lineSpacing()};
}

void PillClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    // A card squeezed below the text's height shows fewer whole lines, still ending in "…".
    const int fitting = std::max(1, area.height() / metrics.lineSpacing());
    // Drawing at a point places the baseline, not the top, so the first line starts one ascent
    // down.
    int baseline = area.top() + metrics.ascent();
    for (const QString &line : lines(area.width(), std::min(m_maximumLines, fitting))) {
        painter.drawText(QPoint(area.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}

PillDot::PillDot(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    setFixedSize(7, 7);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PillDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(rect());
}

PillButton::PillButton(const QString &title, Look look, QWidget *parent)
    : QAbstractButton(parent), m_look(look),
      m_titleColour(look == Look::prominent ? PillKit::dark() : PillKit::ink())
{
    setText(title);
    setAccessibleName(title);
    // Neither a click nor the Tab key moves keyboard focus to the button.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(PillKit::font(12, QFont::DemiBold));
}

QSize PillButton::sizeHint() const
{
    if (m_look == Look::symbol)
        return {24, 24};
    const int padding = m_look == Look::text ? 0 : 12;
    int width = fontMetrics().horizontalAdvance(text()) + 2 * padding;
    if (!m_symbol.isEmpty())
        width += 18;
    return {width, m_height};
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_look == Look::symbol) {
        Symbol::paint(painter, m_symbol, bounds.adjusted(7, 7, -7, -7), m_titleColour);
        return;
    }
    if (m_look == Look::prominent || m_look == Look::plain) {
        QColor fill = m_look == Look::prominent ? PillKit::ink() : QColor(255, 255, 255, 31);
        // The pressed state shows only in the capsule's fill; the other two looks paint the same
        // when held down.
        if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    QRectF textRect = bounds;
    if (!m_symbol.isEmpty()) {
        const double size = fontMetrics().height() * 0.9;
        // Centres symbol and title as one block when the button is wider than its hint: at 100
        // wide with a hint of 82, the symbol starts at 9 + 12 = 21 and the title at 39.
        const double left =
            (bounds.width() - sizeHint().width()) / 2 + (m_look == Look::text ? 0 : 12);
        Symbol::paint(painter, m_symbol, QRectF(left, (bounds.height() - size) / 2, size, size),
                      m_titleColour);
        textRect.setLeft(left + 18);
        painter.setPen(m_titleColour);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        return;
    }
    painter.setPen(m_titleColour);
    painter.drawText(textRect, Qt::AlignCenter, text());
}

} // namespace talmora
