/*
 * Builds one row of the history and the label in it that cuts a long text to a few lines.
 * LimitedText first bounds how much of the text can matter, then lays that part out and caches the
 * lines for one width; the shown text, the height and the size hint come from that cache. A row
 * can also work out the height of a text it does not show, by the same layout steps, so the list
 * can measure entries that have no widget.
 */
#include "MainWindow/HistoryRow.h"

#include "Brand/Brand.h"
#include "MainWindow/HistoryQuery.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// What an assistive technology reads of a row's text: more than the lines show.
constexpr qsizetype spokenLength = 1500;

QFont timeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

HistoryRow::HistoryRow(const DictationResult &entry, const QDateTime &now, QWidget *parent)
    : QWidget(parent), m_entry(entry), m_now(now)
{
    setObjectName(u"mac.history.row"_s);
    const Brand::Palette colours = Brand::palette();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(6);

    m_top = new QHBoxLayout;
    m_top->setSpacing(8);
    m_time = new QLabel(HistoryQuery::timeText(entry.createdAt, now), this);
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFont(timeFont());
    QPalette timePalette = m_time->palette();
    timePalette.setColor(QPalette::WindowText, colours.secondaryText);
    m_time->setPalette(timePalette);
    m_top->addWidget(m_time);
    m_top->addStretch();
    m_copy = new BrandButton(u"copy"_s, BrandButton::Kind::quiet, false, this);
    m_recover = new BrandButton(u"recover"_s, BrandButton::Kind::quiet, false, this);
    m_top->addWidget(m_copy);
    m_top->addWidget(m_recover);
    column->addLayout(m_top);
    m_text = new LimitedText(entry.text, maxLines, this);
    column->addWidget(m_text);

    // Copies of the text: the history's change that a recover makes moves this row to another
    // entry while the text is still in use.
    connect(m_copy, &QAbstractButton::clicked, this,
            [this] { Q_EMIT copyClicked(QString(m_entry.text)); });
    connect(m_recover, &QAbstractButton::clicked, this,
            [this] { Q_EMIT recoverClicked(QString(m_entry.text)); });
}

void HistoryRow::setEntry(const DictationResult &entry, const QDateTime &now)
{
    // Compared before m_entry and m_now are overwritten, or the two times would always look equal.
    const bool sameTime = entry.createdAt == m_entry.createdAt && now == m_now;
    m_entry = entry;
    m_now = now;
    if (!sameTime)
        m_time->setText(HistoryQuery::timeText(entry.createdAt, now));
    m_text->setFullText(entry.text);
}

// Adds up the margins, the button line, the spacing and the text's lines. The column has no side
// margins, so the row's width is also the text's. With a button line of 20, a line spacing of 16
// and two lines: 5 + 20 + 6 + 32 + 5 = 68.
int HistoryRow::heightFor(const QString &text, int width) const
{
    const QMargins margins = layout()->contentsMargins();
    const int lines = LimitedText::lineCount(text, m_text->font(), width, maxLines);
    return margins.top() + m_top->sizeHint().height() + layout()->spacing() +
           lines * m_text->fontMetrics().lineSpacing() + margins.bottom();
}

// QLabel's own text stays empty until the first resize, when the width is known. The accessible
// name does not wait for that: it is taken from the whole text.
LimitedText::LimitedText(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), m_text(text), m_maxLines(maxLines)
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    setFont(font);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette inkPalette = palette();
    inkPalette.setColor(QPalette::WindowText, Brand::palette().ink);
    setPalette(inkPalette);
    setAccessibleName(text.left(spokenLength));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LimitedText::setFullText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The cache is keyed by width alone, so it is voided before lines() is called below; otherwise
    // the old text's lines would be shown. -1 matches no widget's width.
    m_linesWidth = -1;
    setAccessibleName(text.left(spokenLength));
    QLabel::setText(lines(width()).join(u'\n'));
    // The new text may take another number of lines, so the parent layout has to ask for the
    // height again.
    updateGeometry();
}

QStringList LimitedText::layoutLines(const QString &head, const QFont &font, int width,
                                     int maxLines, bool *more)
{
    QStringList result;
    QTextLayout layout;
    layout.setFont(font);
    QTextOption option;
    // A word longer than the line is broken inside, so it does not run past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Line breaks in the text end a line; the layout takes them as separators.
    QString shown = head;
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.beginLayout();
    // Stops at the limit or when the text runs out. The createLine after the loop then tells
    // whether text is left over, and has to come before endLayout.
    while (result.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        // The length counts a separator that ends the line; lines() strips it later.
        result.append(shown.mid(line.textStart(), line.textLength()));
    }
    *more = layout.createLine().isValid();
    layout.endLayout();
    return result;
}

qsizetype LimitedText::reach(const QString &text, const QFont &font, int width, int maxLines)
{
    // A line holds no more than its width of advances (kerning and ligatures take off a little,
    // hence the allowance): past that many, the text fills every line.
    const QFontMetricsF metrics(font);
    // For three lines at a width of 400 this is 1500 plus the widest character. If that is 20 wide
    // and each character advances 8, the 191st is the first to pass 1520, and 191 is returned.
    const qreal enough = 1.25 * maxLines * std::max(1, width) + metrics.maxWidth();
    qreal advance = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        // Marks, format characters and surrogate halves add nothing to the sum. Leaving them out
        // can only lengthen the part returned, at the cost of laying out more.
        switch (text[index].category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
            continue;
        default:
            advance += metrics.horizontalAdvance(text[index]);
        }
        if (advance > enough)
            return index + 1;
    }
    return text.size();
}

int LimitedText::lineCount(const QString &text, const QFont &font, int width, int maxLines)
{
    // Text past the reach means that the lines are full, so the answer is known without a layout.
    if (reach(text, font, width, maxLines) < text.size())
        return maxLines;
    bool more = false;
    return int(std::max<qsizetype>(1, layoutLines(text, font, width, maxLines, &more).size()));
}

// Returns a reference to the cache: a call with another width, such as the 400 of sizeHint,
// replaces the lines it refers to.
const QStringList &LimitedText::lines(int width) const
{
    if (width == m_linesWidth)
        return m_lines;
    // Only the part that can reach the lines is laid out: a long text costs no more than a short.
    const QString head = m_text.left(reach(m_text, font(), width, m_maxLines));
    bool more = false;
    QStringList result = layoutLines(head, font(), width, m_maxLines, &more);
    // Text is left over if the layout had one more line, or if reach had already cut the head
    // short.
    if ((more || head.size() < m_text.size()) && !result.isEmpty()) {
        QString &last = result.last();
        // elidedText adds an ellipsis only to a line that is too wide, so a short last line needs
        // one added by hand. Trimming also drops a separator at the line's end, which would push
        // the ellipsis onto a line of its own.
        last = fontMetrics().elidedText(last.trimmed() + u"…"_s, Qt::ElideRight, width);
    }
    // The label joins the lines with newlines, so a separator left in would break the line twice.
    for (QString &line : result)
        line.remove(QChar::LineSeparator);
    m_linesWidth = width;
    m_lines = std::move(result);
    return m_lines;
}

int LimitedText::heightForWidth(int width) const
{
    return int(std::max<qsizetype>(1, lines(width).size())) * fontMetrics().lineSpacing();
}

QSize LimitedText::sizeHint() const
{
    return {400, heightForWidth(400)};
}

QSize LimitedText::minimumSizeHint() const
{
    return {40, fontMetrics().lineSpacing()};
}

void LimitedText::resizeEvent(QResizeEvent *event)
{
    // The base class's text is only the fitted lines; m_text keeps the whole, so a wider label can
    // show more again.
    QLabel::setText(lines(width()).join(u'\n'));
    QLabel::resizeEvent(event);
}

} // namespace talmora
