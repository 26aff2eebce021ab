#pragma once

#include "Draft/DraftEnvironment.h"
#include "Navigation/MainSection.h"
#include "Navigation/SettingsTab.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace talmora {

class AccountBlock;
class AppModel;
class Navigation;
class SectionRow;
class StatusBanner;
class VerifyAccountPanel;

// The main window's content: the sidebar (the product's name, a row per section, the account
// block), a divider, and the detail area with the section that the shared navigation chooses,
// the verify-account panel over it while needed and the status banner below it. The window
// keeps only the history's search text and whether the delete-history confirmation is open;
// everything else it draws from the model and the navigation.
class MainRootView : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds passingDuration{4000};
    static constexpr QLatin1StringView deleteHistoryTitle{"delete account history?"};
    static constexpr QLatin1StringView deleteHistoryMessage{
        "this deletes history from your account and other devices when they sync. the current "
        "draft stays."};
    static constexpr QLatin1StringView deleteHistoryButton{"delete history"};

    MainRootView(AppModel &model, Navigation &nav, std::function<void(SettingsTab)> openSettings,
                 DraftEnvironment draftEnvironment, QWidget *parent = nullptr);
    ~MainRootView() override;

    AppModel &model() const { return m_model; }
    Navigation &nav() const { return m_nav; }

    // The shown section's view, made afresh whenever the section or the account changes.
    QWidget *sectionContent() const { return m_content; }
    QList<SectionRow *> sectionRows() const { return m_rows; }
    AccountBlock *accountBlock() const { return m_accountBlock; }
    StatusBanner *statusBanner() const { return m_banner; }
    // None until a session first needs verifying.
    VerifyAccountPanel *verifyPanel() const { return m_verifyPanel; }
    // The confirmation while it is open.
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

    QString historySearch() const { return m_historySearch; }
    void setHistorySearch(const QString &search);
    bool clearHistory() const { return m_clearHistory; }
    // True opens the delete-history confirmation; false closes it without deleting.
    void setClearHistory(bool open);
    // The confirmation's destructive action.
    void deleteHistory();

private:
    QWidget *makeSidebar();
    QWidget *makeTitleBlock();
    QWidget *makeDetail();
    QWidget *makeSection(MainSection section);
    QWidget *makeDraftSection();
    QWidget *makeHistorySection();
    QWidget *makeMeetingsSection();
    void rebuildSection();

    // Reactions to later changes.
    void sectionDidChange();
    void sectionChosen();
    void sessionDidChange();
    void syncContentChanged();
    void applicationStateChanged(Qt::ApplicationState state);
    // A new account store generation rebuilds the section.
    void checkGeneration();
    QUuid currentGeneration() const;
    void refreshRows();
    void refreshVerify();
    // The passing-message task, keyed on the message.
    void messageDidChange();
    void passingMessageDue();

    AppModel &m_model;
    Navigation &m_nav;
    std::function<void(SettingsTab)> m_openSettings;
    DraftEnvironment m_draftEnvironment;
    QString m_historySearch;
    bool m_clearHistory = false;
    QPointer<QMessageBox> m_confirmation;

    QList<SectionRow *> m_rows;
    AccountBlock *m_accountBlock = nullptr;
    QWidget *m_contentHost = nullptr;
    QWidget *m_content = nullptr;
    VerifyAccountPanel *m_verifyPanel = nullptr;
    StatusBanner *m_banner = nullptr;

    QUuid m_generation;
    std::optional<QString> m_userId;
    // The message the passing task runs for, and its wait.
    std::optional<QString> m_passingKey;
    QTimer m_passingTask;
};

} // namespace talmora
