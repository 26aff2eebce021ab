#pragma once

#include "Brand/Brand.h"

namespace talmora {

class AppModel;

// The account pane's Apple button. The model decides between signing in and adding Apple to
// the signed-in account; linking changes only the label and the name.
class AppleSignInButton : public BrandButton
{
    Q_OBJECT

public:
    AppleSignInButton(AppModel &model, bool linking, QWidget *parent = nullptr);

    bool linking() const { return m_linking; }

private:
    void refresh();
    void signIn();

    AppModel &m_model;
    bool m_linking;
};

} // namespace talmora
