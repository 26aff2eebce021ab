#pragma once

#include "Pill/PillCard.h"
#include "Pill/PillRecoveryAction.h"

namespace talmora {

class PillButton;
class ClampedText;

// A problem: its message, and the fixes it allows (local cleanup, AI rewrite, the account's
// settings, or the recovery of a missing permission).
class PillErrorCard : public PillCard
{
    Q_OBJECT

public:
    explicit PillErrorCard(PillController &controller, QWidget *parent = nullptr);

protected:
    void refreshFace() override;

private:
    PillButton *fixButton(const QString &title, const QString &name);

    ClampedText *m_message = nullptr;
    QWidget *m_fixes = nullptr;
    PillButton *m_useLocal = nullptr;
    PillButton *m_useAI = nullptr;
    PillButton *m_account = nullptr;
    PillButton *m_recovery = nullptr;
    // What the recovery button does for the message shown.
    PillRecoveryAction m_recoveryAction = PillRecoveryAction::none;
};

} // namespace talmora
