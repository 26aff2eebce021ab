#pragma once

#include "Brand/MacBrand.h"

namespace talmora {

class MacModel;

// The account pane's Apple button. The model decides between signing in and adding Apple to
// the signed-in account; linking changes only the label and the name.
class MacAppleSignInButton : public MacButton
{
    Q_OBJECT

public:
    MacAppleSignInButton(MacModel &model, bool linking, QWidget *parent = nullptr);

    bool linking() const { return m_linking; }

private:
    void refresh();
    void signIn();

    MacModel &m_model;
    bool m_linking;
};

} // namespace talmora
