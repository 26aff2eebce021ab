/*
 * Keeps the Apple button's label and enabled state in step with the model: its change signals all
 * lead to one refresh, and a click starts the model's sign-in task.
 */
#include "Settings/MacAppleSignInButton.h"

#include "Model/MacModel.h"

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace talmora {

MacAppleSignInButton::MacAppleSignInButton(MacModel &model, bool linking, QWidget *parent)
    : MacButton(QString(), Kind::outline, false, parent), m_model(model), m_linking(linking)
{
    setObjectName(linking ? u"mac.account.apple.link"_s : u"mac.account.apple.signIn"_s);
    for (const auto signal :
         {&MacModel::signingInChanged, &MacModel::signingOutChanged, &MacModel::deletingChanged})
        connect(&m_model, signal, this, &MacAppleSignInButton::refresh);
    connect(this, &QAbstractButton::clicked, this, &MacAppleSignInButton::signIn);
    // The base was given an empty text and no signal has come yet, so this call sets the first
    // label.
    refresh();
}

void MacAppleSignInButton::refresh()
{
    if (m_model.signingIn())
        setText(u"signing in…"_s);
    else
        setText(m_linking ? u"continue with Apple"_s : u"sign in with Apple"_s);
    // Signing out and deleting also block the button, but they leave its label alone.
    setEnabled(!m_model.signingIn() && !m_model.signingOut() && !m_model.deleting());
    updateGeometry();
    update();
}

void MacAppleSignInButton::signIn()
{
    QCoro::connect(m_model.signInWithApple(), this, [] {});
}

} // namespace talmora
