#pragma once

#include <QWidget>

class QLabel;

namespace talmora {

class PillController;

// The route under a card: the format, the speech route, and what the processing adds; a
// command shows no format.
class PillRouteLine : public QWidget
{
    Q_OBJECT

public:
    explicit PillRouteLine(PillController &controller, QWidget *parent = nullptr);

    void refresh();

private:
    PillController &m_controller;
    QLabel *m_format = nullptr;
    QLabel *m_speech = nullptr;
    QLabel *m_processing = nullptr;
};

} // namespace talmora
