#pragma once

#include "ChoiceViews/PickerButton.h"

class QMenu;

namespace talmora {

class AppModel;

// The output-language menu: the current format's output language (its own, or the default),
// the language the user speaks, and the default output language.
class OutputLanguageMenu : public PickerButton
{
    Q_OBJECT

public:
    explicit OutputLanguageMenu(AppModel &model, QWidget *parent = nullptr);

    static void fill(QMenu &menu, AppModel &model);

private:
    void refresh();

    AppModel &m_model;
};

} // namespace talmora
