/*
 * Offers four draft commands as window shortcuts: each trigger goes straight to one model call,
 * and refresh() sets which of them can run. The constructor connects two watchers to refresh() and
 * then calls it once itself, so the enabled states are right before a first change arrives. The
 * actions are children of this object, also after addTo() has put them on a window.
 */
#include "Draft/DraftCommands.h"

#include "ChoiceViews/ModelWatch.h"
#include "Draft/DraftToolbar.h"
#include "Model/AppModel.h"

#include <QAction>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

QAction *command(const QString &title, const QKeySequence &keys, QObject *parent)
{
    auto *action = new QAction(title, parent);
    action->setShortcut(keys);
    // The shortcut answers whenever the window holding the action is active, whichever of its
    // children has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

} // namespace

DraftCommands::DraftCommands(AppModel &model, QObject *parent) : QObject(parent), m_model(model)
{
    m_rewrite = command(u"rewrite"_s, QKeySequence(Qt::CTRL | Qt::Key_R), this);
    m_rewrite->setObjectName(u"mac.command.rewrite"_s);
    connect(m_rewrite, &QAction::triggered, this, [this] { m_model.transformDraft(); });
    m_otherRewrites =
        command(u"shorten, translate…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), this);
    m_otherRewrites->setObjectName(u"mac.command.otherRewrites"_s);
    connect(m_otherRewrites, &QAction::triggered, this,
            [this] { m_model.prepareDraftTransform(); });
    m_copyDraft = command(u"copy draft"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    m_copyDraft->setObjectName(u"mac.command.copyDraft"_s);
    connect(m_copyDraft, &QAction::triggered, this, [this] { m_model.copyResult(); });
    m_insertDraft =
        command(u"insert into the last app"_s, QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    m_insertDraft->setObjectName(u"mac.command.insertDraft"_s);
    connect(m_insertDraft, &QAction::triggered, this, [this] { m_model.insertDraft(); });

    watchModel(model, this, [this] { refresh(); });
    // Copying and the other rewrites depend on whether the draft has text, so a change of
    // emptiness must also lead to refresh().
    watchDraftEmptiness(model, this, [this] { refresh(); });
    refresh();
}

QList<QAction *> DraftCommands::actions() const
{
    return {m_rewrite, m_otherRewrites, m_copyDraft, m_insertDraft};
}

void DraftCommands::addTo(QWidget &window) const
{
    window.addActions(actions());
}

void DraftCommands::refresh()
{
    m_rewrite->setEnabled(m_model.canTransformDraft());
    // Shares the toolbar's own test, so the shortcut and the "improve…" button are enabled under
    // the same conditions.
    m_otherRewrites->setEnabled(DraftToolbar::canOpenRewrites(m_model));
    m_copyDraft->setEnabled(!m_model.draft().isEmpty() && !m_model.showingTransform());
    m_insertDraft->setEnabled(m_model.canInsertDraft());
}

} // namespace talmora
