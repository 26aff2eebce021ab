/*
 * Lays out and drives the live meeting view: source line, strands with title and clock,
 * transcript, and controls. setState() stores the caller's values, then refreshPhase() and
 * refreshTranscript() bring the widgets in line with them. Between calls, one timer feeds the
 * sound level to the strands and another rereads the clock, while animations move the dot, title,
 * clock and scroll position. refreshTimers() decides what may run from visibility, phase and
 * reduced motion, so it has to follow a change in any of these. The small widget classes at the
 * top do their own painting.
 */
#include "NotesSection/MeetingStage.h"

#include "Brand/Spinner.h"
#include "Brand/TypeScale.h"
#include "Notes/MeetingNotes.h"
#include "NotesSection/MeetingPillStyle.h"
#include "Views/StrandField.h"
#include "Views/TalmoraType.h"

#include "ReducedMotion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

constexpr QLatin1StringView placeholderText{"what is said appears here, a few words behind."};

// The stage's two display sizes, above the type scale: the phase title and the clock.
constexpr int phaseTitlePixels = 30;
constexpr int clockPixels = 54;

// Changes only the WindowText role on a copy of the widget's palette, so its other colours stay as
// they were. ChangingLabel reads the same role for its pen.
void colour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The recording dot; its opacity breathes while the meeting is heard.
class Dot : public QWidget
{
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(7, 7); }
    void set(const QColor &fill, double opacity)
    {
        m_fill = fill;
        m_opacity = opacity;
        update();
    }
    double opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    // Has no valid colour until refreshPhase(), at the end of the stage's constructor, or the
    // pulse sets one.
    QColor m_fill;
    double m_opacity = 1;
};

// A label that draws its change from the words it showed before: `progress` runs from 0, the
// change starting, to 1, the new words alone.
class ChangingLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Shows `words`, from the words shown now; `progress` 0 starts the change, 1 is at once.
    void change(const QString &words, double progress)
    {
        // The old words must be read before setText() replaces them. If a change interrupts
        // another, the newest full text becomes the previous one, and the words before it are
        // dropped.
        m_previous = text();
        m_progress = progress;
        setText(words);
    }
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    const QString &previous() const { return m_previous; }
    double progress() const { return m_progress; }

    // Both kinds draw in the label's font and text colour; only what they draw differs.
    void paintEvent(QPaintEvent *) final
    {
        // QLabel's own painting is not called, so the text appears only through paintChange(). The
        // text still lives in QLabel, which keeps text() working for the comparisons in
        // showTitle() and refreshClock().
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        paintChange(painter);
    }
    virtual void paintChange(QPainter &painter) = 0;

private:
    QString m_previous;
    double m_progress = 1;
};

// The phase title. While it changes, the old words fade out as the new ones fade in, in the
// same place.
class PhaseTitle : public ChangingLabel
{
public:
    using ChangingLabel::ChangingLabel;

protected:
    void paintChange(QPainter &painter) override
    {
        const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
        // The two opacities add up to 1: at progress 0.25 the old title is drawn at 0.75 and the
        // new one at 0.25. At 1 the old title is skipped altogether.
        if (progress() < 1) {
            painter.setOpacity(1 - progress());
            painter.drawText(contentsRect(), flags, previous());
        }
        painter.setOpacity(progress());
        painter.drawText(contentsRect(), flags, text());
    }
};

// The elapsed clock: each character in a cell as wide as the widest digit, so the time does
// not shift as its digits change. A digit that changes counts up: the old one rises and fades
// as the new one rises into its place from below.
class Clock : public ChangingLabel
{
public:
    using ChangingLabel::ChangingLabel;
    // Measured from the same cells that paintChange() draws, plus 8 pixels of slack. With a widest
    // digit of 34 pixels and a 14-pixel colon, "12:34" takes 4 × 33 + 12 = 144, so the hint is 152
    // wide. The minimum is the same, so a layout does not squeeze the digits.
    QSize sizeHint() const override { return {textWidth() + 8, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintChange(QPainter &painter) override
    {
        const QString shown = text();
        // The times are compared from their ends: the seconds are always last.
        const qsizetype shift = shown.size() - previous().size();
        // Old and new characters travel 35 % of the label's height. At a height of 60 that is 21
        // pixels: at progress 0.25 the old character is 5.25 above its place and the new one 15.75
        // below it.
        const double rise = height() * 0.35;
        double x = (this->width() - textWidth()) / 2.0;
        for (qsizetype index = 0; index < shown.size(); ++index) {
            const QChar character = shown[index];
            const int width = advance(character);
            const QRectF cell(x, 0, width, height());
            x += width;
            // Going from "9:59" to "10:00" the shift is 1. The leading "1" maps to -1 and has no
            // old character, the colon matches the old colon and stands still, and the three zeros
            // replace "9", "5" and "9".
            const qsizetype before = index - shift;
            const bool same =
                before >= 0 && before < previous().size() && previous()[before] == character;
            if (progress() >= 1 || same) {
                painter.setOpacity(1);
                painter.drawText(cell, Qt::AlignCenter, QString(character));
                continue;
            }
            // A character with no counterpart, as when the time grows longer, only rises in; there
            // is nothing to fade out.
            if (before >= 0 && before < previous().size()) {
                painter.setOpacity(1 - progress());
                painter.drawText(cell.translated(0, -rise * progress()), Qt::AlignCenter,
                                 QString(previous()[before]));
            }
            painter.setOpacity(progress());
            painter.drawText(cell.translated(0, rise * (1 - progress())), Qt::AlignCenter,
                             QString(character));
        }
    }

private:
    int advance(QChar character) const
    {
        // Digits share one width whatever their shape. Other characters, such as the colon, keep
        // their own width less 2 pixels, which sets them closer to the digits.
        return character.isDigit() ? cell() : fontMetrics().horizontalAdvance(character) - 2;
    }
    int textWidth() const
    {
        int width = 0;
        for (const QChar character : text())
            width += advance(character);
        return width;
    }
    int cell() const
    {
        int widest = 0;
        for (char digit = '0'; digit <= '9'; ++digit)
            widest = std::max(widest, fontMetrics().horizontalAdvance(QLatin1Char(digit)));
        // One pixel less than the widest digit draws the digits slightly together. The characters
        // are drawn centred in their cells.
        return widest - 1;
    }
};

// The top of the transcript, where lines fade out as they scroll away.
class TopFade : public QWidget
{
public:
    TopFade(const QColor &surface, QWidget *parent) : QWidget(parent), m_surface(surface)
    {
        // The fade lies over the transcript, so without this it would take the clicks and drags
        // meant for selecting the text beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        // The lower end is the surface colour at zero alpha, so the gradient changes only in
        // opacity and brings in no other tint.
        QColor clear = m_surface;
        clear.setAlpha(0);
        gradient.setColorAt(0, m_surface);
        gradient.setColorAt(1, clear);
        painter.fillRect(rect(), gradient);
    }

private:
    QColor m_surface;
};

} // namespace

MeetingStage::MeetingStage(const AccountNotesTheme &theme, std::function<double()> level,
                           const QString &stopIdentifier, std::function<void()> onStop,
                           std::function<void()> onCancel, bool reduceMotion, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_level(std::move(level)), m_onStop(std::move(onStop)),
      m_onCancel(std::move(onCancel)), m_reduceMotion(reduceMotion)
{
    setObjectName(u"talmora.meeting.stage"_s);
    // A change of the reduced motion setting goes through refreshTimers(), which starts or stops
    // the pulse to match.
    ReducedMotion::follow(this, [this] { refreshTimers(); });
    // Child widgets inherit these roles: those that fill their background match the stage, and the
    // title and clock, which get no colour of their own, are drawn in ink.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.surface);
    palette.setColor(QPalette::Base, theme.surface);
    palette.setColor(QPalette::WindowText, theme.ink);
    setPalette(palette);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The widgets come first, because the animation callbacks below dereference the dot, the title
    // and the clock. refreshPhase() comes last, because it uses the animations as well.
    column->addWidget(makeTopBar());
    column->addWidget(makeStage());
    column->addWidget(makeTranscript(), 1, Qt::AlignHCenter);
    column->addWidget(makeControls());
    if (m_stop)
        m_stop->setObjectName(stopIdentifier);

    m_strandTimer.setInterval(strandMilliseconds);
    connect(&m_strandTimer, &QTimer::timeout, this, &MeetingStage::strandTick);
    m_clockTimer.setInterval(clockMilliseconds);
    connect(&m_clockTimer, &QTimer::timeout, this, &MeetingStage::refreshClock);

    m_pulse = new QVariantAnimation(this);
    // One breath lasts 1.8 seconds and loops without end: full opacity, 0.3 after 900 ms, then
    // full again. The easing spans the whole loop, so after 450 ms the opacity is still about 0.8.
    m_pulse->setKeyValueAt(0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.3);
    m_pulse->setKeyValueAt(1, 1.0);
    m_pulse->setDuration(1800);
    m_pulse->setEasingCurve(QEasingCurve::InOutSine);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The header holds the dot, title and clock as plain QWidget or QLabel pointers, since
        // their classes are local to this file. The casts rely on makeTopBar() and makeStage()
        // creating exactly these types.
        static_cast<Dot *>(m_dot)->set(m_theme.alarm, value.toDouble());
    });
    m_titleFade = progressAnimation(phaseFadeMilliseconds, [this](double progress) {
        static_cast<PhaseTitle *>(m_title)->setProgress(progress);
    });
    m_clockCount = progressAnimation(clockCountMilliseconds, [this](double progress) {
        static_cast<Clock *>(m_elapsed)->setProgress(progress);
    });
    refreshPhase();
    refreshTranscript(true, true);
}

// A motion from 0 to 1 with an ease-out, handed to `step` frame by frame.
QVariantAnimation *MeetingStage::progressAnimation(int milliseconds,
                                                   const std::function<void(double)> &step)
{
    // Owned by the stage and left stopped; showTitle() and refreshClock() start it.
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    // The lambda copies `step`, because the reference parameter is gone by the time the first
    // frame arrives.
    connect(animation, &QVariantAnimation::valueChanged, this,
            [step](const QVariant &value) { step(value.toDouble()); });
    return animation;
}

// Whether a change shows now as a motion: only on screen, and never under reduced motion.
bool MeetingStage::moves(const QWidget *changed) const
{
    // isVisible() is also false while a parent is hidden, so changes made before the stage is
    // first shown apply at once.
    return changed->isVisible() && !ReducedMotion::keepsStill(m_reduceMotion);
}

MeetingStage::~MeetingStage() = default;

QWidget *MeetingStage::makeTopBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 18, 24, 0);
    row->setSpacing(8);
    m_dot = new Dot(bar);
    row->addWidget(m_dot);
    m_source = new QLabel(bar);
    m_source->setObjectName(u"talmora.meeting.source"_s);
    m_source->setTextFormat(Qt::PlainText);
    m_source->setFont(TypeScale::monospaced(TypeScale::caption));
    colour(m_source, m_theme.muted);
    row->addWidget(m_source);
    row->addStretch(1);
    return bar;
}

QWidget *MeetingStage::makeStage()
{
    auto *stage = new QWidget(this);
    // resizeEvent() finds this widget by its object name, so the two strings must stay equal.
    stage->setObjectName(u"stage"_s);
    stage->setMinimumHeight(190);
    stage->setMaximumHeight(340);
    stage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layers = new QGridLayout(stage);
    layers->setContentsMargins(0, 0, 0, 0);
    // The strands and the words share cell (0, 0) of the grid and overlap. The words are created
    // second and so lie on top. The bottom margin of 74 keeps the strands clear of the lowest part
    // of the stage.
    auto *strandBox = new QWidget(stage);
    auto *strandColumn = new QVBoxLayout(strandBox);
    strandColumn->setContentsMargins(0, 0, 0, 74);
    m_strands = new StrandField(0.14, 0, m_theme.ink, QPointF(0.5, 0.5), 0.46, 24, 0.2, 0.8,
                                m_reduceMotion, strandBox);
    strandColumn->addWidget(m_strands);
    layers->addWidget(strandBox, 0, 0);

    auto *words = new QWidget(stage);
    auto *wordColumn = new QVBoxLayout(words);
    wordColumn->setContentsMargins(0, 0, 0, 6);
    wordColumn->setSpacing(2);
    wordColumn->addStretch(1);
    m_title = new PhaseTitle(words);
    m_title->setObjectName(u"talmora.meeting.phase"_s);
    m_title->setFont(TalmoraType::font(phaseTitlePixels));
    m_title->setAlignment(Qt::AlignHCenter);
    wordColumn->addWidget(m_title);
    m_elapsed = new Clock(words);
    m_elapsed->setObjectName(u"talmora.meeting.elapsed"_s);
    m_elapsed->setAccessibleName(u"elapsed"_s);
    QFont clock = TypeScale::font(clockPixels, QFont::DemiBold);
    clock.setLetterSpacing(QFont::AbsoluteSpacing, -1.6);
    m_elapsed->setFont(clock);
    m_elapsed->setAlignment(Qt::AlignHCenter);
    // Aligned to the centre, the clock gets its hinted width instead of the whole column, so the
    // width follows its text.
    wordColumn->addWidget(m_elapsed, 0, Qt::AlignHCenter);
    m_phaseLine = new QLabel(words);
    m_phaseLine->setObjectName(u"talmora.meeting.phaseLine"_s);
    m_phaseLine->setFont(TypeScale::font(TypeScale::body));
    m_phaseLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_phaseLine->setFixedHeight(64);
    m_phaseLine->setContentsMargins(0, 6, 0, 0);
    colour(m_phaseLine, m_theme.muted);
    wordColumn->addWidget(m_phaseLine);
    layers->addWidget(words, 0, 0);
    return stage;
}

QWidget *MeetingStage::makeTranscript()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"talmora.meeting.transcriptArea"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 48 equals the two 24-pixel side margins of the rows layout below.
    m_scroll->setMaximumWidth(640 + 48);
    m_scroll->setMinimumWidth(320);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scroll->setContentsMargins(24, 14, 24, 0);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget(m_scroll);
    m_rowsHost->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(24, 16, 24, 0);
    m_rows->setSpacing(12);
    m_placeholder = new QLabel(QString(placeholderText), m_rowsHost);
    m_placeholder->setObjectName(u"talmora.meeting.placeholder"_s);
    m_placeholder->setFont(TypeScale::font(TypeScale::emphasis));
    m_placeholder->setAlignment(Qt::AlignHCenter);
    m_placeholder->setContentsMargins(0, 8, 0, 0);
    colour(m_placeholder, m_theme.muted);
    // The placeholder stays the first item of the layout and the stretch the last.
    // refreshTranscript() and shownRows() rely on this and treat everything between them as
    // transcript rows.
    m_rows->addWidget(m_placeholder);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    // Created after setWidget() has moved the rows into the viewport, so it is stacked above them.
    // paintEvent() finds it by the name "fade" and gives it its geometry.
    auto *fade = new TopFade(m_theme.surface, m_scroll->viewport());
    fade->setObjectName(u"fade"_s);
    m_scrolling = new QVariantAnimation(this);
    m_scrolling->setDuration(300);
    m_scrolling->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrolling, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scroll->verticalScrollBar()->setValue(value.toInt());
    });
    return m_scroll;
}

QWidget *MeetingStage::makeControls()
{
    auto *controls = new QWidget(this);
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(24, 12, 24, 20);
    column->setSpacing(10);
    m_cancel = new MeetingPillStyle(u"cancel"_s, m_theme, false, false, controls);
    m_cancel->setObjectName(u"talmora.meeting.cancel"_s);
    // The cancel and stop actions are called without a check, so the caller must pass callable
    // functions; an empty std::function would throw. Only the level function may be empty, which
    // strandTick() tests.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_onCancel(); });
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    m_stop = new MeetingPillStyle(u"stop and write notes"_s, m_theme, true, false, controls);
    m_stop->setStopSquare(true);
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_onStop(); });
    column->addWidget(m_stop, 0, Qt::AlignHCenter);
    m_spinner = new Spinner(m_theme.muted, controls);
    m_spinner->setFixedSize(46, 46);
    m_spinner->setObjectName(u"talmora.meeting.spinner"_s);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_promise = new QLabel(controls);
    m_promise->setObjectName(u"talmora.meeting.promise"_s);
    m_promise->setTextFormat(Qt::PlainText);
    m_promise->setFont(TypeScale::font(TypeScale::callout));
    m_promise->setWordWrap(true);
    m_promise->setAlignment(Qt::AlignHCenter);
    colour(m_promise, m_theme.muted);
    column->addWidget(m_promise);
    return controls;
}

void MeetingStage::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    // Shows the new clock's time at once when listening, rather than at the next tick.
    refreshClock();
}

void MeetingStage::setState(const State &state)
{
    // Both comparisons need the old state, so they come before the assignment. Setting an equal
    // state again therefore leaves the transcript rows and the scroll position alone.
    const bool linesChanged = state.lines != m_state.lines;
    const bool partialChanged = state.partial != m_state.partial;
    m_state = state;
    m_source->setText(state.source);
    m_promise->setText(state.promise);
    refreshPhase();
    refreshTranscript(linesChanged, partialChanged);
}

QString MeetingStage::phaseTitle(Phase phase)
{
    switch (phase) {
    case Phase::starting:
        return u"getting ready"_s;
    case Phase::listening:
        return u"listening"_s;
    case Phase::writing:
        return u"writing notes"_s;
    }
    return {};
}

void MeetingStage::refreshPhase()
{
    const Phase phase = m_state.phase;
    const bool listening = phase == Phase::listening;
    showTitle(phaseTitle(phase));
    // The clock and the phase line take turns: one shows while listening, the other in the
    // remaining phases.
    m_elapsed->setVisible(listening);
    // The clock starts anew each time it shows; its first time does not count up.
    if (!listening) {
        // Stopped first, or a running count would go on setting the progress of the emptied clock.
        // The empty text is what tells refreshClock() next time that there is nothing to count up
        // from.
        m_clockCount->stop();
        static_cast<Clock *>(m_elapsed)->change({}, 1);
    }
    m_phaseLine->setVisible(!listening);
    m_phaseLine->setText(phase == Phase::starting ? u"one moment"_s
                                                  : u"summary, decisions, action items"_s);
    m_strands->setProgress(phase == Phase::starting ? 0.14 : listening ? 0 : 0.82);
    if (!listening)
        m_strands->setLevel(0);
    m_cancel->setVisible(phase == Phase::starting);
    m_stop->setVisible(listening);
    m_spinner->setVisible(phase == Phase::writing);
    auto *dot = static_cast<Dot *>(m_dot);
    if (listening && !ReducedMotion::keepsStill(m_reduceMotion)) {
        // While hidden the pulse is not started here; refreshTimers() starts it when the stage is
        // shown.
        if (m_pulse->state() != QAbstractAnimation::Running && isVisible())
            m_pulse->start();
    } else {
        m_pulse->stop();
        // A stopped pulse leaves the dot at whatever opacity it had reached, so full opacity is
        // set explicitly.
        dot->set(listening ? m_theme.alarm : m_theme.muted, 1);
    }
    refreshClock();
    refreshTimers();
}

QString MeetingStage::elapsedText() const
{
    const QDateTime now = m_now();
    // A missing start gives 0, and so does a start later than now, which would otherwise be
    // negative. A start at 10:00:05 read at 10:01:10 gives 65 seconds.
    const double seconds = m_state.since ? std::max<qint64>(0, m_state.since->secsTo(now)) : 0;
    return MeetingNotes::formatStamp(seconds);
}

// A new title cross-fades with the one shown.
void MeetingStage::showTitle(const QString &title)
{
    // refreshPhase() runs on every setState(), so an unchanged title must return here or each new
    // transcript line would restart the fade.
    if (title == m_title->text())
        return;
    const bool moving = moves(m_title) && !m_title->text().isEmpty();
    // start() does nothing on a running animation, so the fade is stopped first to begin again
    // from 0. This also keeps an old fade from altering a title that changes at once.
    m_titleFade->stop();
    static_cast<PhaseTitle *>(m_title)->change(title, moving ? 0 : 1);
    if (moving)
        m_titleFade->start();
}

// Each second the changed digits count up.
void MeetingStage::refreshClock()
{
    if (m_state.phase != Phase::listening)
        return;
    // The time is worked out afresh from the start moment rather than by counting ticks, so late
    // ticks add no drift. A tick within the same shown second changes nothing.
    const QString time = elapsedText();
    if (time == m_elapsed->text())
        return;
    const bool moving = moves(m_elapsed) && !m_elapsed->text().isEmpty();
    m_clockCount->stop();
    static_cast<Clock *>(m_elapsed)->change(time, moving ? 0 : 1);
    if (moving)
        m_clockCount->start();
}

bool MeetingStage::timersRunning() const
{
    // Covers the two timers only; the pulse and the other animations are not counted.
    return m_strandTimer.isActive() || m_clockTimer.isActive();
}

double MeetingStage::dotOpacity() const
{
    return static_cast<Dot *>(m_dot)->opacity();
}

// The strands tick in every phase and the clock while listening, only while shown.
void MeetingStage::refreshTimers()
{
    const bool shown = isVisible();
    // Starting an active QTimer restarts its interval. Without the check, states arriving faster
    // than every 80 ms would keep postponing the strand tick.
    if (shown && !m_strandTimer.isActive())
        m_strandTimer.start();
    if (!shown)
        m_strandTimer.stop();
    const bool clock = shown && m_state.phase == Phase::listening;
    if (clock && !m_clockTimer.isActive())
        m_clockTimer.start();
    if (!clock)
        m_clockTimer.stop();
    const bool pulsing =
        shown && m_state.phase == Phase::listening && !ReducedMotion::keepsStill(m_reduceMotion);
    if (pulsing && m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
    // Reached when the stage is hidden, leaves listening or comes under reduced motion. The dot is
    // then set steady, in the alarm colour if still listening and muted otherwise.
    if (!pulsing && m_pulse->state() == QAbstractAnimation::Running) {
        m_pulse->stop();
        static_cast<Dot *>(m_dot)->set(
            m_state.phase == Phase::listening ? m_theme.alarm : m_theme.muted, 1);
    }
}

void MeetingStage::strandTick()
{
    // The level function is asked only while listening; in the other phases each tick sends 0.
    m_strands->setLevel(m_state.phase == Phase::listening && m_level ? m_level() : 0);
}

void MeetingStage::refreshTranscript(bool linesChanged, bool partialChanged)
{
    if (linesChanged || partialChanged) {
        // Removes the rows between the placeholder and the stretch, always taking index 1 until
        // only those two remain. Taking an item out of the layout does not delete its widget, so
        // both are disposed of, the widget once control returns to the event loop.
        while (m_rows->count() > 2) {
            QLayoutItem *item = m_rows->takeAt(1);
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        const auto addRow = [this](const QString &stamp, const QString &text,
                                   const QColor &textColour, const QString &identifier) {
            auto *row = new QWidget(m_rowsHost);
            row->setObjectName(identifier);
            // shownRows() reads these two properties back by name, so the names must match there.
            row->setProperty("stamp", stamp);
            row->setProperty("text", text);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            auto *shownStamp = new QLabel(stamp, row);
            shownStamp->setFont(TypeScale::monospaced(TypeScale::caption));
            // The fixed width lines up the texts of all rows, including the partial row, whose
            // stamp is empty.
            shownStamp->setFixedWidth(46);
            shownStamp->setAlignment(Qt::AlignRight | Qt::AlignTop);
            colour(shownStamp, m_theme.muted);
            line->addWidget(shownStamp, 0, Qt::AlignTop);
            // Heard words: "<" and "&" are what was said.
            auto *shownText = new QLabel(row);
            shownText->setTextFormat(Qt::PlainText);
            shownText->setText(text);
            shownText->setFont(TypeScale::font(TypeScale::headline));
            shownText->setWordWrap(true);
            shownText->setTextInteractionFlags(Qt::TextSelectableByMouse);
            colour(shownText, textColour);
            line->addWidget(shownText, 1);
            // Inserting at count - 1 puts the row just before the stretch: with only the
            // placeholder and the stretch present, that is index 1.
            m_rows->insertWidget(m_rows->count() - 1, row);
        };
        for (const Line &line : std::as_const(m_state.lines))
            addRow(line.stamp, line.text, m_theme.ink, u"talmora.meeting.line"_s);
        if (!m_state.partial.isEmpty())
            addRow({}, m_state.partial, m_theme.muted, u"talmora.meeting.partial"_s);
    }
    const bool empty = m_state.lines.isEmpty() && m_state.partial.isEmpty();
    m_placeholder->setVisible(empty);
    // While notes are being written no more words are promised, so an empty transcript shows an
    // empty placeholder.
    m_placeholder->setText(m_state.phase == Phase::writing ? QString() : QString(placeholderText));
    // Finished lines glide into view, while a change of the partial text alone jumps to the end.
    // When both change, the glide wins.
    if (linesChanged)
        scrollToEnd(true);
    else if (partialChanged)
        scrollToEnd(false);
}

QList<std::pair<QString, QString>> MeetingStage::shownRows() const
{
    QList<std::pair<QString, QString>> rows;
    // Skips the placeholder at index 0 and the stretch at the end.
    for (int index = 1; index < m_rows->count() - 1; ++index) {
        if (QWidget *row = m_rows->itemAt(index)->widget())
            rows.append({row->property("stamp").toString(), row->property("text").toString()});
    }
    return rows;
}

QAbstractButton *MeetingStage::stopButton() const
{
    return m_stop;
}

QAbstractButton *MeetingStage::cancelButton() const
{
    return m_cancel;
}

// Once the new rows are laid out, the end of the transcript comes into view.
void MeetingStage::scrollToEnd(bool animated)
{
    // The bar's maximum is read inside the callback, because right after an insertion it would
    // still be the old one. With `this` as context, the call is dropped if the stage is destroyed
    // first.
    QTimer::singleShot(0, this, [this, animated] {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // A glide still running would otherwise overwrite the position set below, or aim at an
        // outdated end.
        m_scrolling->stop();
        if (!animated || ReducedMotion::keepsStill(m_reduceMotion) || !isVisible()) {
            bar->setValue(bar->maximum());
            return;
        }
        m_scrolling->setStartValue(bar->value());
        m_scrolling->setEndValue(bar->maximum());
        m_scrolling->start();
    });
}

void MeetingStage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing jumps to the end; later ones leave the transcript where the reader
    // had scrolled it.
    if (!m_everShown) {
        m_everShown = true;
        scrollToEnd(false);
    }
    // The clock timer rests while the stage is hidden, so the time is brought up to date before
    // the timers resume.
    refreshClock();
    refreshTimers();
}

void MeetingStage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // isVisible() is already false here, so this stops both timers and the pulse.
    refreshTimers();
}

// The stage keeps its ideal height before the transcript does, down to its least.
void MeetingStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Leaves 380 pixels for the rest where it can: a height of 600 gives a minimum of 220, 500
    // gives the floor of 190, and 800 gives the cap of 300.
    if (QWidget *stage = findChild<QWidget *>(u"stage"_s))
        stage->setMinimumHeight(std::clamp(height() - 380, 190, 300));
}

void MeetingStage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.surface);
    // The fade belongs to no layout, so its size is set here from the viewport: 7 % of the height,
    // or 28 pixels for 400, and at least 1.
    if (QWidget *fade = m_scroll->viewport()->findChild<QWidget *>(u"fade"_s))
        fade->setGeometry(0, 0, m_scroll->viewport()->width(),
                          std::max(1, int(m_scroll->viewport()->height() * 0.07)));
}

} // namespace talmora
