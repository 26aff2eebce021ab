#pragma once

#include <QWidget>

class QLabel;

namespace talmora {

class MacModel;
class MacSymbolButton;

// The inset along the bottom of the detail area that shows the model's status message, with a
// button that dismisses it; hidden while there is no message.
class StatusBanner : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBanner(MacModel &model, QWidget *parent = nullptr);

    QLabel *text() const { return m_text; }
    MacSymbolButton *dismissButton() const { return m_dismiss; }

    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MacModel &m_model;
    QLabel *m_text = nullptr;
    MacSymbolButton *m_dismiss = nullptr;
};

} // namespace talmora
