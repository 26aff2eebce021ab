/*
 * Turns capture states, outcomes, meeting changes and screen changes into a phase, and the phase
 * into a panel on screen. bind connects the sources and applies their current values. From then on
 * cards come and go through setPhase, which announces the phase, resizes the canvas and calls
 * updatePresentation, where it is decided whether the panel shows. Single-shot timers carry the
 * delayed steps, and code that takes over from a delay stops its timer, since a late timeout would
 * otherwise close the newer card.
 */
#include "Pill/PillController.h"

#include "Defaults.h"
#include "Model/OperationControls.h"
#include "Pill/PillPanel.h"
#include "Vocabulary/NotificationCenter.h"

#include <QGuiApplication>
#include <QScreen>

namespace talmora {

namespace {

using Kind = PillController::Phase::Kind;

bool isCapturePhase(Kind kind)
{
    return kind == Kind::preparing || kind == Kind::listening || kind == Kind::finishing;
}

} // namespace

PillController::PillController(AppModel &model, Environment environment, QObject *parent)
    : QObject(parent), m_model(model), m_environment(std::move(environment))
{
    // The table holds references, so the loop sets up the member timers themselves. They are
    // destroyed before the QObject base, so having this as their parent does not delete them
    // twice.
    const struct
    {
        QTimer &timer;
        const char *name;
    } timers[] = {{m_hideTimer, "hideTask"},       {m_shrinkTimer, "shrinkTask"},
                  {m_dismissTimer, "dismissTask"}, {m_orderOutTimer, "orderOutTask"},
                  {m_copiedTimer, "copiedTask"},   {m_shortcutHintTimer, "shortcutHintTask"}};
    for (const auto &[timer, name] : timers) {
        timer.setParent(this);
        timer.setObjectName(QLatin1StringView(name));
        timer.setSingleShot(true);
        // Qt's default coarse timers may be off by about 5%, which a precise timer avoids.
        timer.setTimerType(Qt::PreciseTimer);
    }
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { setPhase(Phase::idle()); });
    connect(&m_shrinkTimer, &QTimer::timeout, this, [this] {
        setCanvas(canvasSize());
        layoutPanel();
    });
    connect(&m_dismissTimer, &QTimer::timeout, this, &PillController::dismissExpired);
    connect(&m_orderOutTimer, &QTimer::timeout, this, [this] {
        if (m_panel)
            m_panel->hide();
    });
    connect(&m_copiedTimer, &QTimer::timeout, this, [this] { setCopied(std::nullopt); });
    connect(&m_shortcutHintTimer, &QTimer::timeout, this, &PillController::hideShortcutHint);

    // Without a stored choice the idle pill is visible.
    m_idleVisible = m_model.defaults().boolean(QString(idleKey)).value_or(true);
    m_placement = placementFromRaw(m_model.defaults().text(QString(placementKey)));
    m_layout = m_placement;
}

PillController::~PillController() = default;

void PillController::bind()
{
    // A second call would connect every signal again and run each handler twice.
    if (m_bound)
        return;
    m_bound = true;
    if (PillMeeting *meeting = m_environment.meeting) {
        connect(meeting, &PillMeeting::problemChanged, this, &PillController::meetingChanged);
        connect(meeting, &PillMeeting::phaseChanged, this, &PillController::meetingChanged);
        m_meetingProblem = meeting->problem();
        m_meetingPhase = meeting->phase();
    }
    connect(&m_model, &AppModel::captureStateChanged, this,
            [this] { applyCaptureState(m_model.captureState()); });
    connect(&m_model, &AppModel::outcomeChanged, this, &PillController::outcomeChanged);
    // Under a plain QCoreApplication the cast gives null, and no screens are watched.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const auto queueRelayout = [this] {
            // Queued, so that the layout runs on a later turn of the event loop, after Qt has
            // finished its own handling of the change.
            QMetaObject::invokeMethod(this, &PillController::relayout, Qt::QueuedConnection);
        };
        connect(application, &QGuiApplication::applicationStateChanged, this, queueRelayout);
        connect(application, &QGuiApplication::primaryScreenChanged, this, queueRelayout);
        connect(application, &QGuiApplication::screenRemoved, this, queueRelayout);
        connect(application, &QGuiApplication::screenAdded, this,
                [this, queueRelayout](QScreen *s) {
                    watchScreen(s);
                    queueRelayout();
                });
        // screenAdded tells only of later screens, so those already present are watched here.
        for (QScreen *screen : QGuiApplication::screens())
            watchScreen(screen);
    }
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
            [this](const QString &name) {
                if (name == preferencesNotification)
                    reloadDefaults();
            });

    // The signals report later changes only, so the current values go through the same handlers
    // once.
    applyCaptureState(m_model.captureState());
    outcomeChanged();
    relayout();
}

void PillController::watchScreen(QScreen *screen)
{
    const auto queueRelayout = [this] {
        QMetaObject::invokeMethod(this, &PillController::relayout, Qt::QueuedConnection);
    };
    connect(screen, &QScreen::geometryChanged, this, queueRelayout);
    connect(screen, &QScreen::availableGeometryChanged, this, queueRelayout);
}

void PillController::relayout()
{
    // While a card shows on an existing panel, the screen is not chosen anew, so the card is not
    // moved away in mid-use.
    if (m_phase.kind == Kind::idle || !m_panel)
        refreshScreen();
    // The canvas takes its final size just below, which leaves a pending shrink nothing to do.
    m_shrinkTimer.stop();
    setCanvas(canvasSize());
    layoutPanel();
    updatePresentation();
}

void PillController::meetingChanged()
{
    // Needs no null check, because bind connects this slot only when there is a meeting.
    PillMeeting *meeting = m_environment.meeting;
    // Both values are published before either result is tested; joined in one condition, a changed
    // problem would keep the phase from being published.
    const bool problemChanged =
        publish(m_meetingProblem, meeting->problem(), &PillController::meetingProblemChanged);
    const bool phaseChanged =
        publish(m_meetingPhase, meeting->phase(), &PillController::meetingPhaseChanged);
    if (!problemChanged && !phaseChanged)
        return;
    // The layout follows on a later turn, once whoever changed the meeting is done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            resizeCanvas();
            updatePresentation();
        },
        Qt::QueuedConnection);
}

bool PillController::meetingShowing() const
{
    return m_meetingPhase != PillMeeting::Phase::idle || m_meetingProblem.has_value();
}

bool PillController::operationsAtRest() const
{
    return !m_environment.operations || m_environment.operations->state().isAtRest();
}

void PillController::applyCaptureState(AppModel::CaptureState state)
{
    // Setting the same state again must not restart the listening time or the hide delay.
    if (m_captureState == state)
        return;
    m_captureState = state;
    // A hide left over from an earlier idle state would otherwise close the card of a capture that
    // has just begun.
    m_hideTimer.stop();
    switch (state) {
    case AppModel::CaptureState::preparing:
        setPhase(Phase::preparing());
        break;
    case AppModel::CaptureState::recording:
        // The start time is set before the phase, so that a card built in answer to phaseChanged
        // already reads the new one.
        m_listeningSince = QDateTime::currentDateTimeUtc();
        Q_EMIT listeningSinceChanged();
        setPhase(Phase::listening());
        break;
    case AppModel::CaptureState::finishing:
        setPhase(Phase::finishing());
        break;
    case AppModel::CaptureState::idle:
        // An outcome within the delay takes the pill straight to its card.
        if (isCapturePhase(m_phase.kind))
            m_hideTimer.start(hideDelay);
        break;
    }
}

void PillController::outcomeChanged()
{
    // An outcome that was cleared takes the pill back to idle at once, without the delay that
    // follows a capture.
    if (const std::optional<AppModel::Outcome> &outcome = m_model.outcome()) {
        showOutcome(*outcome);
        return;
    }
    m_hideTimer.stop();
    setPhase(Phase::idle());
}

void PillController::showOutcome(const AppModel::Outcome &outcome)
{
    m_hideTimer.stop();
    // With the window in front no outcome gets a card, not even a failure.
    if (isWindowFront()) {
        setPhase(Phase::idle());
        return;
    }
    const std::optional<OperationResult> result =
        m_environment.operations ? m_environment.operations->result() : std::nullopt;
    switch (outcome.kind) {
    case AppModel::Outcome::Kind::transcribed:
        // Text that was transcribed but not inserted stays up without a time limit, so it is not
        // lost before someone takes it. Empty text becomes an error with the result's message, or
        // the general one when there is no result.
        if (!outcome.text.isEmpty()) {
            m_dismissTimer.stop();
            setPhase(Phase::result(outcome.text));
        } else {
            showError(result ? result->message : QString(noWordsText));
        }
        break;
    case AppModel::Outcome::Kind::failed:
        // A failure while the operation still runs is not the last word.
        if (operationsAtRest())
            showError(outcome.text);
        break;
    case AppModel::Outcome::Kind::inserted:
        // Only a result with a receipt is called inserted; without a result or a receipt the label
        // says pasted.
        setPhase(
            Phase::done(result && result->receipt ? QString(insertedLabel) : QString(pastedLabel)));
        scheduleDismiss(doneDismissal);
        break;
    }
}

void PillController::showError(const QString &message)
{
    setPhase(Phase::error(message));
    // While the route cannot rewrite, the card stays so that its fixes can be chosen.
    if (m_model.rewriteBlockedReason()) {
        m_dismissTimer.stop();
        return;
    }
    const PillRecoveryAction action = recoveryAction(message);
    // These errors go away by themselves; one with another recovery action stays until someone
    // acts on it.
    if (action == PillRecoveryAction::tryAgain || action == PillRecoveryAction::none)
        scheduleDismiss(errorDismissal);
    else
        m_dismissTimer.stop();
}

void PillController::setPhase(const Phase &phase)
{
    // Phases compare by value, so showing the same error twice announces nothing the second time,
    // though showError still restarts or stops its dismissal.
    if (phase == m_phase)
        return;
    // hideShortcutHint would resize and present for the phase being left, so the hint is cleared
    // directly; the end of this method does both for the new phase.
    if (phase.kind != Kind::idle) {
        m_shortcutHintTimer.stop();
        setShortcutHintVisible(false);
    }
    // Result, done and error cards: their callers restart or cancel the dismissal themselves.
    if (phase.kind == Kind::idle || isCapturePhase(phase.kind))
        m_dismissTimer.stop();
    // The screen is chosen on leaving idle and kept from one card to the next, so listening,
    // finishing and result appear in the same place.
    if (m_phase.kind == Kind::idle)
        refreshScreen();
    m_phase = phase;
    Q_EMIT phaseChanged();
    resizeCanvas();
    updatePresentation();
}

void PillController::updatePresentation()
{
    // Each call decides anew, so a pending hide is dropped here and started again only in the last
    // branch.
    m_orderOutTimer.stop();
    // The front window suppresses the pill, except while a meeting runs or has a problem to show.
    const bool suppressed = isWindowFront() && !meetingShowing();
    setIsPresented(m_phase.kind != Kind::idle && !suppressed);
    const bool wanted =
        m_phase.kind != Kind::idle || meetingShowing() || m_idleVisible || m_shortcutHintVisible;
    // Suppression is tested first and hides at once, even when a card or the idle pill is wanted.
    if (suppressed) {
        if (m_panel)
            m_panel->hide();
    } else if (wanted) {
        if (!m_panel)
            makePanel();
        layoutPanel();
        m_panel->present();
    } else if (m_panel && m_panel->isVisible()) {
        // A panel no longer wanted stays for the delay; if it is wanted again before then, the
        // stop at the top of this method keeps it up.
        m_orderOutTimer.start(orderOutDelay);
    }
}

void PillController::scheduleDismiss(std::chrono::milliseconds delay)
{
    m_dismissTimer.start(delay);
}

void PillController::cancelDismissal()
{
    m_dismissTimer.stop();
}

void PillController::dismissExpired()
{
    // A card under the pointer stays; it is looked at again every 1.5 s.
    if (m_hovering) {
        m_dismissTimer.start(hoverDismissalRetry);
        return;
    }
    setPhase(Phase::idle());
}

void PillController::showShortcutHint()
{
    // The hint belongs to an idle pill; during an operation or over a card it would be in the way.
    if (m_phase.kind != Kind::idle || !operationsAtRest())
        return;
    m_shortcutHintTimer.stop();
    refreshScreen();
    setShortcutHintVisible(true);
    resizeCanvas();
    updatePresentation();
    m_shortcutHintTimer.start(shortcutHintDuration);
}

void PillController::hideShortcutHint()
{
    m_shortcutHintTimer.stop();
    // The timer's timeout and dismiss both come here, so a hint already gone must not cause
    // another layout.
    if (!m_shortcutHintVisible)
        return;
    setShortcutHintVisible(false);
    resizeCanvas();
    updatePresentation();
}

void PillController::setIsPresented(bool presented)
{
    publish(m_isPresented, presented, &PillController::isPresentedChanged);
}

void PillController::setShortcutHintVisible(bool visible)
{
    publish(m_shortcutHintVisible, visible, &PillController::shortcutHintVisibleChanged);
}

void PillController::setCopied(const std::optional<QUuid> &id)
{
    publish(m_copied, id, &PillController::copiedChanged);
}

} // namespace talmora
