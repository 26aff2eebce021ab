/*
 * Lays a meeting stage over the account's notes and fades between the two as the session changes
 * phase. The session's signals lead to refresh, which reads the session again and passes the
 * result on: stageState builds the stage's values, fadeStage starts a fade when the wanted side
 * changes, and a problem card is placed by hand on top. Stage and notes share one grid cell, and
 * the side no longer wanted is hidden once the fade ends. makeParts rebuilds the coloured widgets,
 * so a refresh has to follow it to fill them.
 */
#include "NotesSection/MeetingNotesView.h"

#include "Audio/AudioCapture.h"
#include "Brand/Brand.h"
#include "Meeting/MeetingSession.h"
#include "Model/AppModel.h"
#include "NotesSection/AccountNotesView.h"
#include "NotesSection/MeetingBar.h"
#include "NotesSection/MeetingNoteView.h"
#include "NotesSection/MeetingProblem.h"
#include "NotesSection/NoteEditor.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The floating problem's card over the stage.
class ProblemCard : public QWidget
{
public:
    ProblemCard(const AccountNotesTheme &theme, QWidget *parent) : QWidget(parent), m_theme(theme)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side keeps the one-pixel outline inside the widget: at a width
        // of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
        const QPainterPath shape = Brand::cardShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(shape, m_theme.editor);
        painter.strokePath(shape, QPen(m_theme.rule, 1));
    }

private:
    AccountNotesTheme m_theme;
};

} // namespace

// The store is dereferenced here, so the model must already have one. The callback keeps a
// reference to the model, which therefore has to outlive this view.
MeetingNotesView::MeetingNotesView(AppModel &model, QWidget *parent)
    : MeetingNotesView(Parts{.meeting = model.meeting(),
                             .store = *model.store(),
                             .sync = model.sync(),
                             .transcriptOnly = [&model] { return model.meetingNotesProblem(); }},
                       parent)
{
    // Why only the transcript would be saved follows the account and the AI-sharing consent,
    // once the model has stored the consent that it announces.
    for (const auto signal : {&AppModel::sessionChanged, &AppModel::consentChanged})
        connect(&model, signal, this, &MeetingNotesView::refresh, Qt::QueuedConnection);
}

MeetingNotesView::MeetingNotesView(Parts parts, QWidget *parent)
    : QWidget(parent), m_meeting(parts.meeting), m_transcriptOnly(std::move(parts.transcriptOnly)),
      m_theme(AccountNotesTheme::meetings())
{
    setObjectName(u"mac.meetings"_s);
    auto *layers = new QGridLayout(this);
    layers->setContentsMargins(0, 0, 0, 0);

    m_underneath = new QWidget(this);
    auto *column = new QVBoxLayout(m_underneath);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_barMargin = new QWidget(m_underneath);
    auto *barRow = new QVBoxLayout(m_barMargin);
    barRow->setContentsMargins(28, 20, 28, 0);
    column->addWidget(m_barMargin);
    m_notes = new AccountNotesView(parts.store, parts.sync, m_theme, m_underneath);
    column->addWidget(m_notes, 1);
    layers->addWidget(m_underneath, 0, 0);
    // Set before makeParts, which hands the value to the stage it creates.
    m_reduceMotion = parts.reduceMotion;
    makeParts();

    // The stage is made once and kept: a fade-out still running when the next meeting starts
    // turns around on the same widget instead of finishing on one that is gone.
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_stageOpacity->setOpacity(value.toDouble()); });
    // Runs only when a fade reaches its end, since stop() does not emit finished. m_stageWanted
    // then tells which way the fade went.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_stageWanted) {
            // Under the stage the bar and the list are hidden from assistive technology.
            m_underneath->hide();
        } else {
            // At opacity 0 a visible stage would still lie over the notes and take their clicks.
            m_stage->hide();
        }
    });

    // The signals below report changes only, so the values the session already holds are read once
    // here.
    m_notes->setVersion(m_meeting.savedVersion());
    m_notes->setReveal(m_meeting.writtenNoteID());
    // The reveal is wired both ways: a change in the list is stored in the session, and a change
    // in the session reaches the list.
    connect(m_notes, &AccountNotesView::revealChanged, this,
            [this](const std::optional<QString> &id) { m_meeting.setWrittenNoteID(id); });
    connect(&m_meeting, &MeetingSession::savedVersionChanged, this,
            [this] { m_notes->setVersion(m_meeting.savedVersion()); });
    connect(&m_meeting, &MeetingSession::writtenNoteIDChanged, this,
            [this] { m_notes->setReveal(m_meeting.writtenNoteID()); });
    for (const auto signal : {&MeetingSession::phaseChanged, &MeetingSession::sinceChanged,
                              &MeetingSession::linesChanged, &MeetingSession::partialChanged,
                              &MeetingSession::hearsSystemAudioChanged,
                              &MeetingSession::problemChanged, &MeetingSession::canRetryChanged})
        connect(&m_meeting, signal, this, &MeetingNotesView::refresh);
    // A view made in the middle of a meeting gets its stage from this call, fading in from 0.
    refresh();
}

MeetingNotesView::~MeetingNotesView()
{
    // The animation is a child and is destroyed only after this body, so it is stopped while the
    // opacity effect its callback writes to still exists.
    m_fade->stop();
}

// The bar, the stage and the floating problem keep no state of their own: a change of colours
// makes them afresh, the stage as visible and as opaque as it was.
void MeetingNotesView::makeParts()
{
    const bool staged = m_stage && m_stage->isVisible();
    const double opacity = m_stageOpacity ? m_stageOpacity->opacity() : 0.0;
    for (QWidget *old :
         {static_cast<QWidget *>(m_bar), static_cast<QWidget *>(m_stage), m_floating}) {
        // All three are null on the first call. Later the old widgets are hidden at once, so they
        // don't show beside the new ones until the event loop deletes them; the old problem view
        // goes with its card.
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    m_bar = new MeetingBar(m_meeting, m_theme, m_barMargin);
    m_barMargin->layout()->addWidget(m_bar);

    MeetingSession *meeting = &m_meeting;
    m_stage = new MeetingStage(
        m_theme, [this] { return level(); }, u"mac.meeting.stop"_s, [meeting] { meeting->stop(); },
        [meeting] { meeting->cancel(); }, m_reduceMotion, this);
    // The fade's callback looks this member up on each step, so a fade that is running carries on
    // with the new effect from the opacity copied here.
    m_stageOpacity = new QGraphicsOpacityEffect(m_stage);
    m_stageOpacity->setOpacity(opacity);
    m_stage->setGraphicsEffect(m_stageOpacity);
    m_stage->setVisible(staged);
    static_cast<QGridLayout *>(layout())->addWidget(m_stage, 0, 0);

    m_floating = new ProblemCard(m_theme, this);
    m_floating->setObjectName(u"mac.meeting.floatingProblem"_s);
    auto *floatingRow = new QVBoxLayout(m_floating);
    floatingRow->setContentsMargins(16, 10, 16, 10);
    m_floatingProblem = new MeetingProblem(m_meeting, m_theme, m_floating);
    floatingRow->addWidget(m_floatingProblem);
    // The card stays outside the grid: placeFloating gives it its geometry, and refreshStage
    // decides when it shows.
    m_floating->hide();
}

void MeetingNotesView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ApplicationPaletteChange && event->type() != QEvent::PaletteChange)
        return;
    // Light and dark follow the desktop at once, here and in the notes list.
    const AccountNotesTheme theme = AccountNotesTheme::meetings();
    // Palette events can arrive without changing these colours, and rebuilding the widgets for
    // them would be wasted work.
    if (theme == m_theme)
        return;
    m_theme = theme;
    makeParts();
    m_notes->setTheme(theme);
    // The new widgets are still empty. The wanted side has not changed, so fadeStage starts
    // nothing here and the stage relies on the visibility and opacity makeParts carried over.
    refresh();
    if (m_stage->isVisible())
        m_stage->raise();
    update();
}

double MeetingNotesView::level() const
{
    // Without a recorder the level is 0, so the stage can ask at any time.
    const std::shared_ptr<MeetingRecording> &recorder = m_meeting.recorder();
    return recorder ? double(recorder->microphone().level()) : 0.0;
}

std::optional<MeetingStage::State> MeetingNotesView::stageState() const
{
    MeetingStage::State state;
    switch (m_meeting.phase()) {
    case MeetingSession::Phase::idle:
        // No state means no stage: refreshStage takes this as the order to fade out.
        return std::nullopt;
    case MeetingSession::Phase::starting:
        state.phase = MeetingStage::Phase::starting;
        state.source = u"getting ready to listen"_s;
        break;
    case MeetingSession::Phase::recording:
        state.phase = MeetingStage::Phase::listening;
        state.source = m_meeting.hearsSystemAudio()
                           ? u"microphone + this computer's audio"_s
                           : u"microphone \u00B7 nothing heard from this computer yet"_s;
        break;
    case MeetingSession::Phase::writing:
        state.phase = MeetingStage::Phase::writing;
        state.source = u"the meeting has ended"_s;
        break;
    }
    state.since = m_meeting.since();
    state.lines = m_meeting.lines();
    state.partial = m_meeting.partial();
    // The callback may be unset, and calling an empty std::function would throw. A reason replaces
    // the usual promise, so the stage doesn't claim that notes will be written.
    const std::optional<QString> reason = m_transcriptOnly ? m_transcriptOnly() : std::nullopt;
    state.promise = reason ? u"only the transcript will be saved. "_s + *reason : QString(promise);
    return state;
}

void MeetingNotesView::refresh()
{
    m_bar->setTranscriptOnly(m_transcriptOnly ? m_transcriptOnly() : std::nullopt);
    m_floatingProblem->refresh();
    refreshStage();
}

void MeetingNotesView::refreshStage()
{
    const std::optional<MeetingStage::State> state = stageState();
    // At rest the stage keeps its last values, so it fades out with its content still in place.
    if (state)
        m_stage->setState(*state);
    fadeStage(state.has_value());
    // At rest a problem does not float; it needs both a stage and a problem.
    m_floating->setVisible(state && m_meeting.problem());
    if (m_floating->isVisible()) {
        placeFloating();
        // fadeStage may just have raised the stage over the card, so the card is raised after it.
        m_floating->raise();
    }
}

void MeetingNotesView::fadeStage(bool in)
{
    // refresh runs on every new line and partial text; without this check each would restart the
    // fade.
    if (in == m_stageWanted)
        return;
    m_stageWanted = in;
    // A reversed fade starts where the old one stood: turned round at 0.4 it runs from 0.4 to 1,
    // again over the full 250 ms.
    const double from = m_stageOpacity->opacity();
    m_fade->stop();
    if (in) {
        m_stage->show();
        m_stage->raise();
    } else {
        // The notes were hidden when the stage had fully covered them, and must be back before it
        // turns transparent.
        m_underneath->show();
    }
    m_fade->setStartValue(from);
    m_fade->setEndValue(in ? 1.0 : 0.0);
    m_fade->start();
}

double MeetingNotesView::stageOpacity() const
{
    return m_stage->isVisible() ? m_stageOpacity->opacity() : 0.0;
}

void MeetingNotesView::placeFloating()
{
    // Leaves 28 pixels on both sides, so a section 800 wide gives a card of 744. One narrower than
    // 56 gives 0 instead of a negative width.
    const int width = std::max(0, this->width() - 56);
    // Wrapped text grows taller as the card narrows, so the height is asked for at this width when
    // the layout supports it.
    const int height = m_floating->layout()->hasHeightForWidth()
                           ? m_floating->layout()->totalHeightForWidth(width)
                           : m_floating->sizeHint().height();
    m_floating->setGeometry(28, 48, width, height);
}

void MeetingNotesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the card, so it has to follow the section's width here.
    placeFloating();
}

void MeetingNotesView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.surface);
}

} // namespace talmora
