/*
 * Works out how large the pill's canvas is, where its panel sits and which part of it takes the
 * pointer. Phase, hover, shortcut hint and meeting go into canvasSize, whose result reaches the
 * panel's frame through setCanvas and layoutPanel. Pointer moves come back from the panel through
 * pointerMoved and hitRect, and a change of hover resizes the canvas again. The screen and the
 * layout placement are chosen together in refreshScreen, so a frame is computed from a matching
 * pair.
 */
#include "Pill/PillController.h"

#include "Defaults.h"
#include "Pill/PillPanel.h"
#include "Pill/PillRootView.h"

namespace talmora {

namespace {

using Kind = PillController::Phase::Kind;

// The content size of each card; desktop screens have no notch, so every size is the one
// without it.
QSize cardSize(Kind kind, bool expanded)
{
    switch (kind) {
    case Kind::result:
        return {440, 204};
    case Kind::done:
        return {300, 40};
    case Kind::error:
        return {380, 112};
    case Kind::preparing:
        return {400, 92};
    case Kind::listening:
        return {400, 114};
    case Kind::finishing:
        return {400, 96};
    case Kind::idle:
        break;
    }
    // Only the idle pill depends on expanded; the cards above have one size each.
    return expanded ? QSize(400, 104) : QSize(40, 6);
}

} // namespace

void PillController::refreshScreen()
{
    const QList<PillScreen> screens =
        m_environment.screens ? m_environment.screens() : QList<PillScreen>();
    const QPoint pointer = m_environment.pointer ? m_environment.pointer() : QPoint();
    m_screen = screenUnderPointer(screens, pointer);
    m_layout = m_placement;
}

QSize PillController::canvasSize() const
{
    // The idle meeting pill has its own heights and returns before the extra 26 is added; the
    // shortcut hint does not enlarge it.
    if (m_phase.kind == Kind::idle && meetingShowing())
        return {400, m_hovering ? 84 : 42};
    // Listening during a running meeting gives 400 x (114 + 26) = 400 x 140. A meeting problem
    // alone adds nothing, since the test is on the meeting's phase.
    QSize size = cardSize(m_phase.kind, m_hovering || m_shortcutHintVisible);
    // A running meeting adds its line to every card.
    if (m_meetingPhase != PillMeeting::Phase::idle)
        size.rheight() += 26;
    return size;
}

void PillController::resizeCanvas()
{
    // A shrink still pending belongs to an earlier target.
    m_shrinkTimer.stop();
    const QSize target = canvasSize();
    // Each side is compared on its own. Going from the error card (380 x 112) to preparing (400 x
    // 92), the canvas first becomes 400 x 112 and the shrink timer is started for the surplus
    // height.
    if (target.width() >= m_canvas.width() && target.height() >= m_canvas.height()) {
        setCanvas(target);
        layoutPanel();
        return;
    }
    // Grow at once, shrink late: the panel never cuts off the old content while it animates.
    setCanvas(m_canvas.expandedTo(target));
    layoutPanel();
    m_shrinkTimer.start(shrinkDelay);
}

void PillController::layoutPanel()
{
    // Without a panel or screen the size is only kept in m_canvas, and a later call places it.
    if (!m_panel || !m_screen)
        return;
    m_panel->setFrame(pillPanelFrame(m_canvas, *m_screen, m_layout));
}

void PillController::makePanel()
{
    // Assigned before the connections below, because followHitRect uses m_panel without a check.
    m_panel = std::make_unique<PillPanel>();
    auto *root = new PillRootView(*this);
    m_panel->setContent(root);
    m_panel->onMouse = [self = QPointer<PillController>(this)](std::optional<QPoint> point) {
        if (self)
            self->pointerMoved(point);
    };
    // The panel takes the pointer only where the pill is drawn: the windows below keep their
    // clicks everywhere else on its canvas.
    const auto followHitRect = [this] { m_panel->setInputRegion(hitRect()); };
    connect(root, &PillRootView::bodyChanged, this, followHitRect);
    connect(root, &PillRootView::bodyChanged, this,
            [this, root] { m_panel->setShape(root->bodyShape()); });
    // The idle margin in hitRect depends on the phase, so the region must follow it even when the
    // body stays the same.
    connect(this, &PillController::phaseChanged, this, followHitRect);
    followHitRect();
}

QRect PillController::hitRect() const
{
    if (!m_panel)
        return {};
    const bool idle = m_phase.kind == Kind::idle;
    const auto *root = qobject_cast<const PillRootView *>(m_panel->content());
    // With other content there is no drawn body to ask, so the rectangle is computed from the
    // canvas size.
    if (!root)
        return pillHitRect(m_panel->size(), canvasSize(), m_layout, idle);
    const QRect body = root->bodyRect();
    return idle
               ? body.adjusted(-pillIdleHitSlop, -pillIdleHitSlop, pillIdleHitSlop, pillIdleHitSlop)
               : body;
}

void PillController::pointerMoved(const std::optional<QPoint> &point)
{
    if (point && m_panel) {
        setHoverIntent(hitRect().contains(*point));
        return;
    }
    if (!m_hoverIntent)
        return;
    m_hoverIntent = false;
    if (m_hovering)
        applyHover(false);
}

void PillController::setHoverIntent(bool inside)
{
    // The intent is where the pointer was last seen, m_hovering what the pill shows. Moves that
    // stay on one side end here, so the canvas is resized only at a crossing.
    if (inside == m_hoverIntent)
        return;
    m_hoverIntent = inside;
    if (inside == m_hovering)
        return;
    applyHover(inside);
}

void PillController::applyHover(bool hovering)
{
    // Set before resizing because canvasSize reads it: an idle pill without a meeting or hint goes
    // from 40 x 6 to 400 x 104.
    setHovering(hovering);
    resizeCanvas();
    if (m_phase.kind == Kind::idle && !meetingShowing())
        onIdleHover(hovering);
}

void PillController::reloadDefaults()
{
    // Both setters write their value back, so a missing idle key is stored as true after this.
    setIdleVisible(m_model.defaults().boolean(QString(idleKey)).value_or(true));
    setPlacement(placementFromRaw(m_model.defaults().text(QString(placementKey))));
}

void PillController::setIdleVisible(bool visible)
{
    // The result of publish is ignored: even an unchanged value is stored and the presentation
    // updated.
    publish(m_idleVisible, visible, &PillController::idleVisibleChanged);
    persistIdleVisible();
}

void PillController::persistIdleVisible()
{
    m_model.defaults().setValue(QString(idleKey), m_idleVisible);
    updatePresentation();
}

void PillController::setPlacement(Placement placement)
{
    publish(m_placement, placement, &PillController::placementChanged);
    applyPlacement();
}

void PillController::applyPlacement()
{
    m_model.defaults().setValue(QString(placementKey), toRaw(m_placement));
    // While a card shows the pill stays where it is.
    if (m_phase.kind == Kind::idle || !m_panel)
        refreshScreen();
    // Unlike resizeCanvas, this takes a smaller size at once, without the delayed shrink.
    m_shrinkTimer.stop();
    setCanvas(canvasSize());
    layoutPanel();
    updatePresentation();
}

void PillController::setCanvas(QSize canvas)
{
    publish(m_canvas, canvas, &PillController::canvasChanged);
}

void PillController::setHovering(bool hovering)
{
    publish(m_hovering, hovering, &PillController::hoveringChanged);
}

} // namespace talmora
