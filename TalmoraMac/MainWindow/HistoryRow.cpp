/*
 * Shows one history entry as a line with its time and two buttons above a shortened view of its
 * text. LimitedText breaks and elides the text itself, and one cached set of lines gives both its
 * height for a width and the string handed to the label. The label's string is set on resize, when
 * the width is known, while the whole text stays apart from it.
 */
#include "MainWindow/HistoryRow.h"

#include "Brand/MacBrand.h"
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

// Three lines of the widest window never hold more.
constexpr qsizetype headLength = 1500;

QFont timeFont()
{
    // The system's fixed-width font gives the digits one width, so times line up from row to row.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

HistoryRow::HistoryRow(const DictationResult &entry, const QDateTime &now, QWidget *parent)
    : QWidget(parent), m_entry(entry)
{
    setObjectName(u"mac.history.row"_s);
    const MacBrand::Palette colours = MacBrand::palette();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_time = new QLabel(HistoryQuery::timeText(entry.createdAt, now), this);
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFont(timeFont());
    QPalette timePalette = m_time->palette();
    timePalette.setColor(QPalette::WindowText, colours.secondaryText);
    m_time->setPalette(timePalette);
    top->addWidget(m_time);
    top->addStretch();
    m_copy = new MacButton(u"copy"_s, MacButton::Kind::quiet, false, this);
    m_recover = new MacButton(u"recover"_s, MacButton::Kind::quiet, false, this);
    top->addWidget(m_copy);
    top->addWidget(m_recover);
    column->addLayout(top);
    column->addWidget(new LimitedText(entry.text, 3, this));

    // The signals carry the entry's whole text, not the shortened lines on show.
    connect(m_copy, &QAbstractButton::clicked, this, [this] { Q_EMIT copyClicked(m_entry.text); });
    connect(m_recover, &QAbstractButton::clicked, this,
            [this] { Q_EMIT recoverClicked(m_entry.text); });
}

// The label gets no string here; resizeEvent() supplies it. Font and text are settled in this
// constructor, and the line cache relies on that because it is keyed by width alone.
LimitedText::LimitedText(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent), m_text(text), m_head(text.left(headLength)), m_maxLines(maxLines)
{
    QFont font = QApplication::font();
    font.setPixelSize(13);
    setFont(font);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette inkPalette = palette();
    inkPalette.setColor(QPalette::WindowText, MacBrand::palette().ink);
    setPalette(inkPalette);
    setAccessibleName(text.left(headLength));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const QStringList &LimitedText::lines(int width) const
{
    if (width == m_linesWidth)
        return m_lines;
    QStringList result;
    QTextLayout layout;
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Line breaks in the text end a line; the layout takes them as separators.
    QString shown = m_head;
    shown.replace(u'\n', QChar::LineSeparator);
    layout.setText(shown);
    layout.beginLayout();
    while (result.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A layout may ask for a width of 0 or less; the line still gets at least 1.
        line.setLineWidth(std::max(1, width));
        result.append(shown.mid(line.textStart(), line.textLength()));
    }
    // Asks for one line beyond the limit, which must happen before endLayout(). With a limit of
    // three, a text that needs five lines gives a valid fourth, so there is more. A text cut to
    // its head also counts as having more.
    const bool more = [&] {
        QTextLine line = layout.createLine();
        return line.isValid() || m_head.size() < m_text.size();
    }();
    layout.endLayout();
    if (more && !result.isEmpty()) {
        QString &last = result.last();
        // Trimming puts the ellipsis right after the last word. If the line with it is still too
        // wide, elidedText() shortens the line and ends it with an ellipsis of its own.
        last = fontMetrics().elidedText(last.trimmed() + u"…"_s, Qt::ElideRight, width);
    }
    // A line's text can include the separator that ended it; left in, it would break the line a
    // second time once the lines are joined.
    for (QString &line : result)
        line.remove(QChar::LineSeparator);
    m_linesWidth = width;
    m_lines = std::move(result);
    return m_lines;
}

int LimitedText::heightForWidth(int width) const
{
    // An empty result still counts as one line, so the label never asks for no height. Three lines
    // at a spacing of 16 ask for 48.
    return int(std::max<qsizetype>(1, lines(width).size())) * fontMetrics().lineSpacing();
}

QSize LimitedText::sizeHint() const
{
    return {400, heightForWidth(400)};
}

QSize LimitedText::minimumSizeHint() const
{
    // One line's height is the least, so a layout may shrink the label below its hint.
    return {40, fontMetrics().lineSpacing()};
}

void LimitedText::resizeEvent(QResizeEvent *event)
{
    // The breaks found by lines() become real ones, since the label does not wrap by itself. The
    // call names QLabel to set the shown string and leaves m_text whole.
    QLabel::setText(lines(width()).join(u'\n'));
    QLabel::resizeEvent(event);
}

} // namespace talmora
