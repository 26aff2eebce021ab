// The delegate's side of the quick transform: the controller made at launch, the transform
// shortcut, the palette window, and the panels kept in step with the model's transform session.
#include "Shell/AppDelegate.h"

#include "Model/OperationControls.h"
#include "Palette/PaletteWindow.h"
#include "QuickPanel/QuickPlacement.h"
#include "Shell/AppOperations.h"

#include <QCursor>

namespace talmora {

// Retry and undo go through the pipeline as the pill drives it.
void AppDelegate::makeQuickTransform()
{
    QuickTransformController::Environment environment = m_environment.quick;
    environment.operations = m_environment.model.operations;
    environment.shortcuts = m_shortcuts.get();
    environment.workspace = m_environment.workspace;
    QPointer<AppDelegate> self(this);
    environment.retry = [self](const QUuid &id) {
        if (self && self->m_pillOperations)
            self->m_pillOperations->retry(id);
    };
    environment.undo = [self](const QUuid &id) {
        if (self && self->m_pillOperations)
            self->m_pillOperations->undo(id);
    };
    m_quick = std::make_unique<QuickTransformController>(*m_model, std::move(environment));
    m_model->setQuickTransformAvailable(true);
}

// Every change of the pair (showing, quick) reaches syncTransformPanels once.
void AppDelegate::followTransform()
{
    const auto follow = [this] {
        const std::pair<bool, bool> pair{m_model->showingTransform(), m_model->transformQuick()};
        if (m_lastTransform == pair)
            return;
        m_lastTransform = pair;
        syncTransformPanels(pair.first, pair.second);
    };
    connect(m_model.get(), &AppModel::showingTransformChanged, this, follow);
    connect(m_model.get(), &AppModel::transformChanged, this, follow);
    connect(m_model.get(), &AppModel::transformChanged, this, &AppDelegate::renewPaletteForSession);
    follow();
}

void AppDelegate::syncTransformPanels(bool showing, bool quick)
{
    if (showing && quick) {
        hidePalette();
        if (m_quick)
            m_quick->open();
        return;
    }
    if (m_quick)
        m_quick->close();
    if (showing)
        showPalette();
    else
        hidePalette();
}

void AppDelegate::makePaletteWindow()
{
    TransformPalette::Environment environment;
    environment.operations = m_environment.model.operations;
    QPointer<AppDelegate> self(this);
    environment.undo = [self](const QUuid &id) {
        if (self && self->m_pillOperations)
            self->m_pillOperations->undo(id);
    };
    m_paletteWindow =
        std::make_unique<PaletteWindow>(*m_model, environment, m_environment.quick.reduceMotion);
    addQuitShortcut(*m_paletteWindow);
    // Closing the window ends the session, which cancels the session's running transform.
    connect(m_paletteWindow.get(), &PaletteWindow::closed, this, [this] {
        if (m_model->showingTransform() && !m_model->transformQuick())
            m_model->closeTransform();
    });
}

void AppDelegate::showPalette()
{
    if (!m_paletteWindow)
        makePaletteWindow();
    m_paletteWindow->renew();
    m_paletteWindow->show();
    m_paletteWindow->raise();
    m_paletteWindow->activateWindow();
}

void AppDelegate::hidePalette()
{
    if (m_paletteWindow)
        m_paletteWindow->hide();
}

void AppDelegate::renewPaletteForSession()
{
    if (m_paletteWindow && m_paletteWindow->isVisible() && m_model->showingTransform() &&
        !m_model->transformQuick() && m_paletteWindow->sessionID() != m_model->transformSessionID())
        m_paletteWindow->renew();
}

// An open panel closes; otherwise the pointer becomes the panel's anchor and the model
// captures the selection.
void AppDelegate::toggleQuickTransform()
{
    if (m_quick && m_quick->isOpen()) {
        m_model->closeTransform();
        return;
    }
    if (m_quick) {
        const QPoint pointer =
            m_environment.pill.pointer ? m_environment.pill.pointer() : QCursor::pos();
        const double height = m_environment.quick.primaryHeight
                                  ? m_environment.quick.primaryHeight()
                                  : QuickPlacement::desktopPrimaryHeight();
        m_quick->setAnchor(QuickPlacement::fromQt(QPointF(pointer), height));
    }
    if (m_environment.operations)
        m_environment.operations->transformSelection(false);
}

} // namespace talmora
