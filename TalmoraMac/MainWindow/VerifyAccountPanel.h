#pragma once

#include <QWidget>

namespace talmora {

class MacButton;
class MacModel;

// Lies over the section content while a signed-in session lacks its account's user id: the
// saved content stays locked until "retry" verifies the account, or "sign out" ends the session.
class VerifyAccountPanel : public QWidget
{
    Q_OBJECT

public:
    explicit VerifyAccountPanel(MacModel &model, QWidget *parent = nullptr);

    // A session is held whose user id is missing.
    static bool isNeeded(const MacModel &model);

    MacButton *retryButton() const { return m_retry; }
    MacButton *signOutButton() const { return m_signOut; }

    void retry();
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MacModel &m_model;
    MacButton *m_retry = nullptr;
    MacButton *m_signOut = nullptr;
};

} // namespace talmora
