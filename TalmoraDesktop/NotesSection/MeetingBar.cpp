/*
 * Draws a card that introduces meeting notes and starts them through the `MeetingSession` it is
 * given. The constructor builds all widgets once: decorative strands behind, a row of words with
 * the start button, then a divider and a problem box. After that only visibility, text and
 * geometry change: three session signals lead to `refreshProblem()`, and the host swaps the
 * description through `setTranscriptOnly()`. The card's surface, its border and the divider's line
 * are painted by the card itself.
 */
#include "NotesSection/MeetingBar.h"

#include "Brand/Brand.h"
#include "Brand/TypeScale.h"
#include "Meeting/MeetingSession.h"
#include "NotesSection/MeetingProblem.h"
#include "Views/StrandField.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The start button: a red dot before its title on the kit's accent capsule.
class StartButton : public BrandButton
{
public:
    StartButton(const QColor &dot, QWidget *parent)
        : BrandButton(u"start meeting notes"_s, Kind::accent, true, parent), m_dot(dot)
    {
    }
    // The 16 extra pixels are 8 for the dot and 8 for the gap after it. `paintEvent()` shifts the
    // title by the same 16, so the two change together.
    QSize sizeHint() const override { return BrandButton::sizeHint() + QSize(16, 0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = paintCapsule(painter);
        // The title is measured in the weight it is drawn in; the lighter font's metrics could put
        // the group off centre.
        QFont font = this->font();
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        // Dot, gap and title are centred as one group: in a button 200 wide with a title of 144, x
        // is (200 - 144 - 16) / 2 = 20, so the dot spans 20 to 28 and the title starts at 36.
        const double x = (width() - textWidth - 16) / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_dot);
        painter.drawEllipse(QRectF(x, height() / 2.0 - 4, 8, 8));
        painter.setPen(look.title);
        painter.drawText(QRectF(x + 16, 0, textWidth + 1, height()), Qt::AlignVCenter, text());
    }

private:
    QColor m_dot;
};

} // namespace

MeetingBar::MeetingBar(MeetingSession &meeting, const AccountNotesTheme &theme, QWidget *parent)
    : QWidget(parent), m_meeting(meeting), m_theme(theme)
{
    setObjectName(u"mac.meeting.bar"_s);
    // Behind the content: the strands, fading in toward the trailing edge.
    auto *strands =
        new StrandField(1, 0, theme.ink, QPointF(0.5, 0.5), 0.36, 9, 0.1, 0.9, true, this);
    strands->setFixedWidth(360);
    // A constant opacity and a gradient mask work together: the strands reach 16% only at the
    // right end and have about 8% halfway, at 180. The mask's 360 repeats the strands' fixed
    // width.
    auto *fade = new QGraphicsOpacityEffect(strands);
    fade->setOpacity(0.16);
    QLinearGradient mask(0, 0, 360, 0);
    mask.setColorAt(0, Qt::transparent);
    mask.setColorAt(1, Qt::black);
    fade->setOpacityMask(mask);
    strands->setGraphicsEffect(fade);
    strands->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_strands = strands;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *content = new QWidget(this);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(22, 20, 22, 20);
    row->setSpacing(20);
    auto *words = new QWidget(content);
    auto *wordColumn = new QVBoxLayout(words);
    wordColumn->setContentsMargins(0, 0, 0, 0);
    wordColumn->setSpacing(6);
    auto *title = new StyledText(u"every meeting, written down"_s, TypeScale::title, words);
    title->setObjectName(u"mac.meeting.title"_s);
    title->setAccessibleName(u"every meeting, written down"_s);
    wordColumn->addWidget(title);
    m_description = new QLabel(words);
    // The reason given to `setTranscriptOnly()` ends up in this label, so markup in it has to show
    // as typed.
    m_description->setTextFormat(Qt::PlainText);
    m_description->setText(description(std::nullopt));
    m_description->setObjectName(u"mac.meeting.description"_s);
    m_description->setWordWrap(true);
    m_description->setFont(TypeScale::font(TypeScale::body));
    QPalette palette = m_description->palette();
    palette.setColor(QPalette::WindowText, theme.muted);
    m_description->setPalette(palette);
    wordColumn->addWidget(m_description);
    row->addWidget(words, 1);
    row->addSpacing(12);
    m_start = new StartButton(theme.alarm, content);
    m_start->setObjectName(u"mac.meeting.start"_s);
    m_start->setToolTip(u"start meeting notes Ctrl+Shift+M"_s);
    // `QAbstractButton::setText()` replaces a button's shortcut, so a later change of the title
    // would have to set this again.
    m_start->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    connect(m_start, &QAbstractButton::clicked, this, [this] { m_meeting.start(); });
    row->addWidget(m_start, 0, Qt::AlignVCenter);
    column->addWidget(content);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);
    m_problemBox = new QWidget(this);
    auto *problemRow = new QVBoxLayout(m_problemBox);
    problemRow->setContentsMargins(22, 12, 22, 12);
    m_problem = new MeetingProblem(meeting, theme, m_problemBox);
    problemRow->addWidget(m_problem);
    column->addWidget(m_problemBox);

    connect(&m_meeting, &MeetingSession::problemChanged, this, &MeetingBar::refreshProblem);
    connect(&m_meeting, &MeetingSession::canRetryChanged, this, &MeetingBar::refreshProblem);
    connect(&m_meeting, &MeetingSession::phaseChanged, this, &MeetingBar::refreshProblem);
    // The signals report later changes only; this call takes up a problem the session already has.
    refreshProblem();
}

// The reason follows a fixed sentence that ends in a space, so it reads best as a sentence of its
// own. A reason that is present but empty still selects the transcript-only text.
QString MeetingBar::description(const std::optional<QString> &transcriptOnly)
{
    if (transcriptOnly)
        return u"talmora listens to your microphone and what this computer plays, and saves the "
               u"transcript here. "_s +
               *transcriptOnly;
    return u"talmora listens to your microphone and what this computer plays, then writes the "
           u"summary, decisions and action items. the audio stays on this computer."_s;
}

void MeetingBar::setTranscriptOnly(const std::optional<QString> &reason)
{
    m_description->setText(description(reason));
}

void MeetingBar::refreshProblem()
{
    const bool shown = m_meeting.problem().has_value();
    m_divider->setVisible(shown);
    m_problemBox->setVisible(shown);
    m_problem->refresh();
}

void MeetingBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The strands are in no layout, so they are pinned to the right edge by hand: on a card 900
    // wide they start at 540. Below 360 the x turns negative and their faint left end is cut off.
    m_strands->setGeometry(width() - 360, 0, 360, height());
    m_strands->lower();
}

void MeetingBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel puts the 1-pixel border on pixel centres, which keeps it sharp and
    // inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Brand::cardShape(card);
    painter.fillPath(shape, m_theme.editor);
    painter.strokePath(shape, QPen(m_theme.rule, 1));
    // The divider widget only reserves a row one pixel high; its line is drawn here, in the place
    // the layout gave it.
    if (m_divider->isVisible())
        painter.fillRect(m_divider->geometry(), m_theme.rule);
}

} // namespace talmora
