#pragma once

#include "Navigation/SettingsTab.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace talmora {

class BrandButton;
class AppModel;
class Navigation;

// The bottom of the sidebar: the sync line while sync has a problem, the account row and the
// settings row. Drawn from the model's session and the sync client's status line alone.
class AccountBlock : public QWidget
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView signInHelp{"sign in to your account"};

    AccountBlock(AppModel &model, Navigation &nav, std::function<void(SettingsTab)> openSettings,
                 QWidget *parent = nullptr);

    // Sync is normal on the three ordinary status lines; anything else is a problem.
    static bool syncIsNormal(const QString &message);
    // Queued changes: the status line names them as pending.
    static bool syncHasPending(const QString &message);

    QLabel *syncText() const { return m_syncText; }
    QAbstractButton *accountRow() const { return m_accountRow; }
    QAbstractButton *settingsRow() const { return m_settingsRow; }

    void refresh();

private:
    QWidget *makeSyncLine();

    AppModel &m_model;
    Navigation &m_nav;
    std::function<void(SettingsTab)> m_openSettings;
    QWidget *m_syncLine = nullptr;
    QLabel *m_syncText = nullptr;
    BrandButton *m_syncRetry = nullptr;
    QAbstractButton *m_accountRow = nullptr;
    QAbstractButton *m_settingsRow = nullptr;
};

} // namespace talmora
