#pragma once

#include "QuickPanel/QuickStage.h"

#include <QList>
#include <QStringList>

class QVBoxLayout;

namespace talmora {

class QuickButton;
class QuickHeader;
class ClampedText;

// The first stage: the selection, then the formats or the edits to choose from (or, where the
// rewrite cannot run, the notice why), and "more options". Both lists are built once; the tab
// shows one of them.
class QuickChoosingStage : public QuickStage
{
    Q_OBJECT

public:
    explicit QuickChoosingStage(QuickTransformController &controller, QWidget *parent = nullptr);

    void refresh() override;

private:
    QWidget *buildNotice();
    QWidget *buildLists();
    QWidget *buildMoreOptions();
    QuickButton *addTab(QLayout *switcher, int tab, int id, const QString &title);
    QuickButton *addRow(QVBoxLayout *list, int index, const QString &title,
                        const QString &identifier);
    void refreshFormats();

    QuickHeader *m_header;
    QWidget *m_notice = nullptr;
    ClampedText *m_noticeMessage = nullptr;
    QuickButton *m_account = nullptr;
    QWidget *m_lists = nullptr;
    QuickButton *m_formatsTab = nullptr;
    QuickButton *m_actionsTab = nullptr;
    QWidget *m_formatList = nullptr;
    QVBoxLayout *m_formatRows = nullptr;
    // The formats the rows show, by id and name: the rows are made again only when these change.
    QStringList m_formatsShown;
    QList<QuickButton *> m_formatButtons;
    QWidget *m_actionList = nullptr;
    ClampedText *m_status = nullptr;
    ClampedText *m_hint = nullptr;
};

} // namespace talmora
