#pragma once

#include <QWidget>

class QLabel;

namespace talmora {

class MacModel;
class SymbolButton;

// The inset along the bottom of the detail area that shows the model's status message, with a
// button that dismisses it; hidden while there is no message.
class StatusBanner : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBanner(MacModel &model, QWidget *parent = nullptr);

    QLabel *text() const { return m_text; }
    SymbolButton *dismissButton() const { return m_dismiss; }

    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MacModel &m_model;
    QLabel *m_text = nullptr;
    SymbolButton *m_dismiss = nullptr;
};

} // namespace talmora
