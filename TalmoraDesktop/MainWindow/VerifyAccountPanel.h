#pragma once

#include <QWidget>

namespace talmora {

class BrandButton;
class AppModel;

// Lies over the section content while a signed-in session lacks its account's user id: the
// saved content stays locked until "retry" verifies the account, or "sign out" ends the session.
class VerifyAccountPanel : public QWidget
{
    Q_OBJECT

public:
    explicit VerifyAccountPanel(AppModel &model, QWidget *parent = nullptr);

    // A session is held whose user id is missing.
    static bool isNeeded(const AppModel &model);

    BrandButton *retryButton() const { return m_retry; }
    BrandButton *signOutButton() const { return m_signOut; }

    void retry();
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppModel &m_model;
    BrandButton *m_retry = nullptr;
    BrandButton *m_signOut = nullptr;
};

} // namespace talmora
