#pragma once

#include <QWidget>

class QLabel;
class QMenu;

namespace talmora {

class AppModel;
class OutputLanguageMenu;
class PickerButton;

// The draft's format and output-language row: "defaults" when the app in front has saved
// choices of its own, the format menu (formats, then the current format's tone, capitals and
// punctuation), and the output-language menu. Unusable while a dictation or an operation runs.
class DictationProcessingPicker : public QWidget
{
    Q_OBJECT

public:
    explicit DictationProcessingPicker(AppModel &model, QWidget *parent = nullptr);

    static void fillFormatMenu(QMenu &menu, AppModel &model);

private:
    void refresh();

    AppModel &m_model;
    QLabel *m_defaultsLabel = nullptr;
    PickerButton *m_formatMenu = nullptr;
    OutputLanguageMenu *m_languageMenu = nullptr;
};

} // namespace talmora
