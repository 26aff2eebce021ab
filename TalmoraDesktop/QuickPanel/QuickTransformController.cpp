/*
 * Drives the quick panel from opening to hiding. open() resets the state, places and presents the
 * panel, then installs the monitors and claims the keys; close() releases all that and hides the
 * panel after a short delay. The stage is not stored as state but worked out by stage() from the
 * model's transform id and the pipeline's operation and result. Clicks outside and application
 * switches only ask the model to close, and changes reach the views through publish().
 */
#include "QuickPanel/QuickTransformController.h"

#include "ClickMonitor.h"
#include "Defaults.h"
#include "Desktop/Shortcuts.h"
#include "Model/AppModel.h"
#include "QuickPanel/QuickPanel.h"
#include "Workspace.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString QuickTransformController::toRaw(Tab tab)
{
    // open() compares the stored tab setting with these strings, so changing one would lose a tab
    // kept from before.
    return tab == Tab::actions ? u"actions"_s : u"formats"_s;
}

const QList<TransformAction> &QuickTransformController::actions()
{
    static const QList<TransformAction> list{TransformAction::polish,  TransformAction::shorten,
                                             TransformAction::bullets, TransformAction::formal,
                                             TransformAction::casual,  TransformAction::translate};
    return list;
}

QuickTransformController::QuickTransformController(AppModel &model, Environment environment,
                                                   QObject *parent)
    : QObject(parent), m_model(model), m_environment(std::move(environment))
{
    m_fireTask = makeTimer("fireTask", 90);
    m_doneTask = makeTimer("doneTask", 4000);
    m_hideTask = makeTimer("hideTask", 150);
    m_copiedTask = makeTimer("copiedTask", 1600);
    connect(m_fireTask, &QTimer::timeout, this, &QuickTransformController::flash);
    connect(m_doneTask, &QTimer::timeout, this, &QuickTransformController::doneTimerFired);
    connect(m_hideTask, &QTimer::timeout, this, &QuickTransformController::orderOut);
    connect(m_copiedTask, &QTimer::timeout, this, [this] {
        m_copied = false;
        publish();
    });
    // The shortcuts object is not owned here and may outlive the controller; the QPointer turns a
    // late key into a no-op.
    if (m_environment.shortcuts) {
        QPointer<QuickTransformController> self(this);
        m_environment.shortcuts->onClaimedKey = [self](quint16 key) {
            if (self)
                self->handleKey(key);
        };
    }
}

QuickTransformController::~QuickTransformController()
{
    removeMonitors();
    // After close() the keys are already released, so only a panel destroyed while open does it
    // here.
    if (m_isOpen && m_environment.shortcuts)
        m_environment.shortcuts->releaseClaimed();
}

QTimer *QuickTransformController::makeTimer(const char *name, int milliseconds)
{
    auto *timer = new QTimer(this);
    timer->setObjectName(QLatin1StringView(name));
    timer->setSingleShot(true);
    timer->setInterval(milliseconds);
    return timer;
}

void QuickTransformController::publish()
{
    Q_EMIT changed();
}

bool QuickTransformController::inserting() const
{
    return m_environment.operations &&
           m_environment.operations->phase() == Operations::Phase::inserting;
}

bool QuickTransformController::operationAtRest() const
{
    // Without a pipeline nothing can be running, which counts as at rest.
    return !m_environment.operations || m_environment.operations->isAtRest();
}

// The order of the tests decides. A running transform comes before any result, and inserted comes
// before the problem flags: inserted and uncertain together give done, uncertain alone gives
// problem, and no flag set gives preview.
QuickTransformController::Stage QuickTransformController::stage() const
{
    const std::optional<QUuid> &transform = m_model.transformOperationID();
    Operations *operations = m_environment.operations;
    // The ids must match, so that another operation in the pipeline does not show as this
    // transform working.
    if (transform && operations && !operations->isAtRest() &&
        operations->operationID() == *transform)
        return Stage::working;
    const std::optional<OperationResult> result = currentResult();
    // Also reached when the pipeline's result belongs to another operation, as currentResult()
    // then returns none.
    if (!result)
        return Stage::choosing;
    if (result->inserted)
        return Stage::done;
    if (result->retryTransform || result->uncertain)
        return Stage::problem;
    return Stage::preview;
}

std::optional<OperationResult> QuickTransformController::currentResult() const
{
    const std::optional<QUuid> &transform = m_model.transformOperationID();
    if (!transform || !m_environment.operations)
        return std::nullopt;
    const std::optional<OperationResult> &result = m_environment.operations->operationResult();
    if (!result || result->id != *transform)
        return std::nullopt;
    return result;
}

int QuickTransformController::initialHighlight() const
{
    // Actions start at the first row. Formats start at the model's current shape, so a match in
    // third place gives 2; a shape not in the list, perhaps cut off by maxFormats, gives 0.
    if (m_tab == Tab::actions)
        return 0;
    const QString shape = m_model.shapeID();
    for (qsizetype i = 0; i < m_formats.size(); ++i)
        if (m_formats[i].id == shape)
            return int(i);
    return 0;
}

int QuickTransformController::rowCount() const
{
    return m_tab == Tab::actions ? int(actions().size()) : int(m_formats.size());
}

// Step 1 to 9 of opening: the lists, the tab kept from last time, the panel beside the
// pointer, the monitors and the keys of the stage.
void QuickTransformController::open()
{
    // Reopening within 150 ms of close() finds the hide still pending.
    m_hideTask->stop();
    m_doneTask->stop();
    // Built-in formats come first, so the cut to nine takes the model's choices from the end: 4
    // built-in and 7 others leave 5 of the others.
    m_formats = m_model.builtInFormats() + m_model.formatChoices();
    if (m_formats.size() > maxFormats)
        m_formats.resize(maxFormats);
    // A missing or unknown stored value falls back to formats.
    m_tab = m_model.defaults().text(QString(tabKeyName)) == toRaw(Tab::actions) ? Tab::actions
                                                                                : Tab::formats;
    // Needs m_tab and m_formats, so it must follow both.
    m_highlighted = initialHighlight();
    m_copied = false;
    m_undoing = false;
    // Frames from the last opening would make clickedAt() test against an old card.
    m_frames.clear();
    m_claimedStage.reset();
    m_pointerInside = false;
    m_hot.reset();
    m_fired.reset();
    m_scroll = {};
    // Made at the first opening and reused afterwards, since close() only hides it.
    if (!m_panel)
        makePanel();
    place();
    m_panel->present();
    m_isOpen = true;
    m_shown = true;
    publish();
    Q_EMIT shownChanged();
    installMonitor();
    claimKeys();
}

void QuickTransformController::makePanel()
{
    m_panel = std::make_unique<QuickPanel>(*this);
    QPointer<QuickTransformController> self(this);
    m_panel->onMouse = [self](const std::optional<QPointF> &point) {
        if (self)
            self->pointerMoved(point);
    };
}

void QuickTransformController::place()
{
    if (!m_panel)
        return;
    const QList<QuickScreen> screens =
        m_environment.screens ? m_environment.screens() : QuickPlacement::desktopScreens();
    const QuickPlacement::Result placed =
        QuickPlacement::place(m_anchor, screens, int(m_formats.size()));
    m_leading = placed.leading;
    m_top = placed.top;
    const double height = m_environment.primaryHeight ? m_environment.primaryHeight()
                                                      : QuickPlacement::desktopPrimaryHeight();
    // The placement's frame is mirrored with the primary screen's height and rounded to whole
    // pixels for Qt.
    m_panel->setFrame(QuickPlacement::toQt(placed.frame, height).toRect());
}

// The model's changes reach claimKeys after they are made; activation of another application
// and a click outside the card ask the model to close.
void QuickTransformController::installMonitor()
{
    // Clears an earlier set first, so that opening twice without a close does not double the
    // connections. The workspace and the click monitor must be set in the environment by now.
    removeMonitors();
    QPointer<QuickTransformController> self(this);
    const auto follow = [self] {
        if (self)
            self->claimKeys();
    };
    for (auto signal :
         {&AppModel::changed, &AppModel::transformChanged, &AppModel::showingTransformChanged,
          &AppModel::captureStateChanged, &AppModel::outcomeChanged, &AppModel::busyChanged,
          &AppModel::sessionChanged, &AppModel::consentChanged})
        m_bag.append(connect(&m_model, signal, this, follow, Qt::QueuedConnection));
    m_bag.append(connect(m_environment.workspace, &Workspace::applicationActivated, this, [this] {
        // Ignored during an insertion for the same reason as a click in clickedAt().
        if (m_isOpen && !inserting())
            m_model.closeTransform();
    }));
    m_clickMonitor = m_environment.clicks->addGlobalMonitor([self](QPoint global) {
        if (self)
            self->clickedAt(global);
    });
}

void QuickTransformController::removeMonitors()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_bag))
        disconnect(connection);
    m_bag.clear();
    if (m_clickMonitor) {
        m_environment.clicks->removeMonitor(*m_clickMonitor);
        m_clickMonitor.reset();
    }
}

// A click on the card as drawn is the panel's own. A click elsewhere closes the transform,
// except while the rewrite is being inserted: cancelling then would leave text in the other
// application with no receipt to undo it by.
void QuickTransformController::clickedAt(QPoint global)
{
    if (!m_isOpen)
        return;
    // Frames are in panel coordinates, hence the mapping. Until the card has reported its frame
    // after opening, every click counts as outside.
    if (m_panel && m_frames.contains(card) &&
        m_frames.value(card).contains(QPointF(m_panel->mapFromGlobal(global))))
        return;
    if (inserting())
        return;
    m_model.closeTransform();
}

void QuickTransformController::close()
{
    if (!m_isOpen)
        return;
    // Cleared first, so that whatever the following steps trigger already sees the panel as
    // closed.
    m_isOpen = false;
    m_claimedStage.reset();
    // Publishes if escape was held, so listeners may run here while shown() is still true.
    setHoldsEscape(false);
    if (m_environment.shortcuts)
        m_environment.shortcuts->releaseClaimed();
    removeMonitors();
    // Stopped so that no timeout from this opening acts on a closed panel.
    m_doneTask->stop();
    m_copiedTask->stop();
    m_fireTask->stop();
    m_hot.reset();
    m_fired.reset();
    m_shown = false;
    publish();
    Q_EMIT shownChanged();
    // The panel stays on screen for 150 ms after shown() turns false, then orderOut() takes it
    // down unless open() has stopped the timer.
    m_hideTask->start(150);
}

void QuickTransformController::orderOut()
{
    // Checked again here, so a panel that has been reopened is never hidden.
    if (!m_isOpen && m_panel)
        m_panel->orderOut();
}

void QuickTransformController::setHoldsEscape(bool holds)
{
    // Signals go out only on a real change, which lets callers set the same value repeatedly.
    if (m_holdsEscape == holds)
        return;
    m_holdsEscape = holds;
    Q_EMIT holdsEscapeChanged();
    publish();
}

void QuickTransformController::reportFrame(int id, const QRectF &frame)
{
    // A later report for the same id replaces the earlier one; clickedAt() relies on the entry for
    // card.
    m_frames.insert(id, frame);
}

} // namespace talmora
