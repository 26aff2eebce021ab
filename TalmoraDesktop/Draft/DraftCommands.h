#pragma once

#include <QList>
#include <QObject>

class QAction;
class QWidget;

namespace talmora {

class AppModel;

// The draft menu's commands with their shortcuts: rewrite (Ctrl+R), shorten, translate…
// (Ctrl+Shift+T), copy draft (Ctrl+Shift+C) and insert into the last app (Ctrl+Return), each
// enabled only while the model can do it. A window adds them to itself to answer the keys.
class DraftCommands : public QObject
{
    Q_OBJECT

public:
    explicit DraftCommands(AppModel &model, QObject *parent = nullptr);

    QAction *rewrite() const { return m_rewrite; }
    QAction *otherRewrites() const { return m_otherRewrites; }
    QAction *copyDraft() const { return m_copyDraft; }
    QAction *insertDraft() const { return m_insertDraft; }
    QList<QAction *> actions() const;

    // Adds the commands to the window, so their shortcuts work while it is active.
    void addTo(QWidget &window) const;

private:
    void refresh();

    AppModel &m_model;
    QAction *m_rewrite = nullptr;
    QAction *m_otherRewrites = nullptr;
    QAction *m_copyDraft = nullptr;
    QAction *m_insertDraft = nullptr;
};

} // namespace talmora
