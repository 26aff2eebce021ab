/*
 * Shows an error message, at most three lines of it, with a dismiss button and the fixes that suit
 * it. All four fix buttons are built once, and refreshFace decides which are visible. A blocked
 * rewrite is judged from the model's state, any other error from the message text. The first three
 * fixes change the model or open its account settings and then dismiss the card, while the
 * recovery button hands its action to the controller.
 */
#include "Pill/PillErrorCard.h"

#include "Brand/ClampedText.h"
#include "Brand/Symbol.h"
#include "Pill/PillCardParts.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

PillErrorCard::PillErrorCard(PillController &controller, QWidget *parent)
    : PillCard(controller, u"mac.pill.errorCard"_s, true, parent)
{
    using namespace PillCardParts;
    QHBoxLayout *layout = row(face(), 9, {14, 13, 8, 13});
    layout->addWidget(new SymbolView(u"exclamationmark.circle.fill"_s, 14, PillKit::alert()), 0,
                      Qt::AlignTop);
    auto *content = new QWidget;
    QVBoxLayout *contentLayout = column(content, 6);
    m_message = new ClampedText({}, PillKit::font(12.5), PillKit::ink(), 3);
    m_message->setObjectName(u"mac.pill.errorMessage"_s);
    contentLayout->addWidget(m_message);
    m_fixes = new QWidget;
    QHBoxLayout *fixRow = row(m_fixes, 10);
    m_useLocal = fixButton(u"use local cleanup"_s, u"mac.pill.useLocal"_s);
    // Written with this-> because the bare name would mean the constructor's parameter, which the
    // lambda does not capture.
    connect(m_useLocal, &QAbstractButton::clicked, this, [this] {
        this->controller().model().useLocalProcessing();
        dismiss(this->controller());
    });
    m_useAI = fixButton(u"use AI rewrite"_s, u"mac.pill.useAI"_s);
    connect(m_useAI, &QAbstractButton::clicked, this, [this] {
        this->controller().model().useAIRewrite();
        dismiss(this->controller());
    });
    m_account = fixButton(u"account & privacy"_s, u"mac.pill.account"_s);
    connect(m_account, &QAbstractButton::clicked, this, [this] {
        this->controller().model().showAccountSettings();
        dismiss(this->controller());
    });
    // Starts without a title; refreshFace sets it once the message has led to an action.
    m_recovery = fixButton({}, u"mac.pill.recovery"_s);
    // No dismiss here: openPrivacySettings sets the idle phase itself where the action calls for
    // it.
    connect(m_recovery, &QAbstractButton::clicked, this,
            [this] { this->controller().openPrivacySettings(m_recoveryAction); });
    for (PillButton *button : {m_useLocal, m_useAI, m_account, m_recovery})
        fixRow->addWidget(button);
    fixRow->addStretch();
    contentLayout->addWidget(m_fixes);
    contentLayout->addStretch();
    layout->addWidget(content, 1);
    PillButton *dismissButton = crossButton(u"dismiss"_s, u"mac.pill.dismiss"_s);
    connect(dismissButton, &QAbstractButton::clicked, this,
            [this] { dismiss(this->controller()); });
    layout->addWidget(dismissButton, 0, Qt::AlignTop);
}

PillButton *PillErrorCard::fixButton(const QString &title, const QString &name)
{
    PillButton *button =
        PillCardParts::textButton(title, PillKit::font(12, QFont::DemiBold), PillKit::ink());
    button->setObjectName(name);
    return button;
}

void PillErrorCard::refreshFace()
{
    AppModel &model = controller().model();
    const QString message = controller().phase().text;
    PillCardParts::setAccessibleName(this, message);
    PillCardParts::setText(m_message, message);
    // Blocked with a conflict offers local cleanup and AI rewrite; blocked without one offers
    // local cleanup and the account. Otherwise only the recovery button can appear.
    const bool blocked = model.rewriteBlockedReason().has_value();
    const bool conflict = blocked && model.dictationRoute().conflict;
    m_useLocal->setVisible(blocked);
    m_useAI->setVisible(conflict);
    m_account->setVisible(blocked && !conflict);
    // Kept in a member because the click reads it later, so button and action come from the same
    // refresh.
    m_recoveryAction = blocked ? PillRecoveryAction::none : recoveryAction(message);
    // An action without a title hides the button, which then keeps its last text.
    const std::optional<QString> fix = title(m_recoveryAction);
    m_recovery->setVisible(fix.has_value());
    if (fix && m_recovery->text() != *fix)
        m_recovery->setText(*fix);
}

} // namespace talmora
