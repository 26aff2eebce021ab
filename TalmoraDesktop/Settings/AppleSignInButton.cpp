/*
 * Keeps a button's label and enabled state in step with three model flags, and hands a click to
 * the model's Apple sign-in coroutine.
 */
#include "Settings/AppleSignInButton.h"

#include "Model/AppModel.h"

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace talmora {

AppleSignInButton::AppleSignInButton(AppModel &model, bool linking, QWidget *parent)
    : BrandButton(QString(), Kind::outline, false, parent), m_model(model), m_linking(linking)
{
    setObjectName(linking ? u"mac.account.apple.link"_s : u"mac.account.apple.signIn"_s);
    for (const auto signal :
         {&AppModel::signingInChanged, &AppModel::signingOutChanged, &AppModel::deletingChanged})
        connect(&m_model, signal, this, &AppleSignInButton::refresh);
    connect(this, &QAbstractButton::clicked, this, &AppleSignInButton::signIn);
    refresh();
}

void AppleSignInButton::refresh()
{
    if (m_model.signingIn())
        setText(u"signing in…"_s);
    else
        setText(m_linking ? u"continue with Apple"_s : u"sign in with Apple"_s);
    setEnabled(!m_model.signingIn() && !m_model.signingOut() && !m_model.deleting());
    updateGeometry();
    update();
}

void AppleSignInButton::signIn()
{
    // The button is the context object, so a sign-in that ends after the button is gone calls
    // nothing here; the continuation is empty because the label follows the model's signals.
    QCoro::connect(m_model.signInWithApple(), this, [] {});
}

} // namespace talmora
