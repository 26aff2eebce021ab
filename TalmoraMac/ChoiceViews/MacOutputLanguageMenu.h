#pragma once

#include "ChoiceViews/PickerButton.h"

class QMenu;

namespace talmora {

class MacModel;

// The output-language menu: the current format's output language (its own, or the default),
// the language the user speaks, and the default output language.
class MacOutputLanguageMenu : public PickerButton
{
    Q_OBJECT

public:
    explicit MacOutputLanguageMenu(MacModel &model, QWidget *parent = nullptr);

    static void fill(QMenu &menu, MacModel &model);

private:
    void refresh();

    MacModel &m_model;
};

} // namespace talmora
