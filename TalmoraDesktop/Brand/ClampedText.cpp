/*
 * Shows plain text in at most a set number of lines and ends it in "…" when more follows. Both the
 * height and the painting come from lines(), which breaks the text with a QTextLayout and hands
 * whatever is left at the last permitted line to lastLine. The painting may lower the limit to
 * what the widget's real height holds. Font, leading and margins enter both calculations, so a
 * change to one must be made in the other.
 */
#include "Brand/ClampedText.h"

#include "Brand/Pieces.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The text with each of its own line breaks as a line separator, which the layout keeps.
QString withLineSeparators(QString text)
{
    // The pair goes first, or its two characters would become two breaks and show an empty line
    // between.
    text.replace(u"\r\n"_s, u"\n"_s);
    for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator)})
        text.replace(lineBreak, QChar::LineSeparator);
    return text;
}

// A line as shown: without the spaces and the line break it ends in.
QString shownLine(QString line)
{
    // A line separator counts as a space here, so a blank line becomes an empty string but still
    // takes its place in the list.
    while (!line.isEmpty() && line.back().isSpace())
        line.chop(1);
    return line;
}

} // namespace

ClampedText::ClampedText(const QString &text, const QFont &font, const QColor &colour,
                         int maximumLines, QWidget *parent)
    : QLabel(parent), m_maximumLines(maximumLines)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setWordWrap(true);
    setAccessibleName(text);
    Pieces::setColour(*this, colour);
    // Clicks and hovering pass through to the widget behind, so the text does not block a control
    // it lies on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::showText(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    // A bare setText would leave the accessible name at the old text.
    setAccessibleName(text);
}

void ClampedText::setLeading(double leading)
{
    m_leading = leading;
    // The leading is part of heightForWidth, so the layout must ask again.
    updateGeometry();
    update();
}

double ClampedText::lineStep() const
{
    return fontMetrics().lineSpacing() + m_leading;
}

QStringList ClampedText::lines(int width) const
{
    return lines(width, m_maximumLines);
}

QStringList ClampedText::lines(int width, int maximumLines) const
{
    const QString text = withLineSeparators(this->text());
    if (text.isEmpty())
        return {};
    // A widget narrower than its margins would give a zero or negative width.
    width = std::max(1, width);
    QTextLayout layout(text, font());
    QTextOption option;
    // Breaks inside a word only where the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    // The whole length means that nothing is left over for lastLine.
    qsizetype rest = text.size();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 2, the first line is added and the second stops the loop, leaving
        // everything from its start as the rest. A limit of 0 or less still shows one line.
        if (shown.size() + 1 >= maximumLines) {
            rest = line.textStart();
            break;
        }
        shown.append(shownLine(text.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    if (rest < text.size())
        shown.append(lastLine(text.mid(rest), width));
    return shown;
}

QString ClampedText::lastLine(const QString &rest, int width) const
{
    const QFontMetrics metrics = fontMetrics();
    const qsizetype lineEnd = rest.indexOf(QChar::LineSeparator);
    // A rest that fits comes back unchanged, without "…".
    if (lineEnd < 0)
        return metrics.elidedText(rest, Qt::ElideRight, width);
    // The "…" tells that more lines follow even where this one fits: "Call Ann", a break and
    // "Bring notes" show as "Call Ann…".
    const QString first = shownLine(rest.left(lineEnd)) + u"…"_s;
    if (metrics.horizontalAdvance(first) <= width)
        return first;
    // No room for the added "…": the breaks become spaces, so that the rest is cut as one line.
    QString flat = rest;
    flat.replace(QChar::LineSeparator, u' ');
    return metrics.elidedText(flat.simplified(), Qt::ElideRight, width);
}

int ClampedText::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const qsizetype count = lines(inner).size();
    // Leading lies only between lines, so the last one's is taken off: 3 lines at a spacing of 16
    // and a leading of 4 need 3 * 20 - 4 = 56.
    const double text = count > 0 ? count * lineStep() - m_leading : 0;
    return qCeil(text) + margins.top() + margins.bottom();
}

QSize ClampedText::sizeHint() const
{
    // The text's whole width, rounded up: a width rounded down wraps its last word.
    const int width = std::min(qCeil(QFontMetricsF(font()).horizontalAdvance(text())), 400);
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const
{
    // One line is enough as a minimum, because paintEvent drops lines that do not fit.
    return {fontMetrics().averageCharWidth(), text().isEmpty() ? 0 : fontMetrics().lineSpacing()};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    // The leading is added to the height below because the last line has none: with a step of 20
    // and a leading of 4, a height of 36 holds (36 + 4) / 20 = 2 lines.
    const double step = lineStep();
    // Squeezed below the text's height, it shows fewer whole lines, still ending in "…".
    const int fitting = std::max(1, int((area.height() + m_leading) / step));
    // Kept as a fraction, so a fractional leading does not add up rounding errors from line to
    // line.
    double baseline = area.top() + fontMetrics().ascent();
    for (const QString &line : lines(area.width(), std::min(m_maximumLines, fitting))) {
        painter.drawText(QPointF(area.left(), baseline), line);
        baseline += step;
    }
}

} // namespace talmora
