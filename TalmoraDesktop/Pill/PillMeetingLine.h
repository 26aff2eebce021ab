#pragma once

#include <QWidget>

class QLabel;

namespace talmora {

class Elapsed;
class PillController;
class PillDot;

// The meeting's line: its dot, what it does, how long it has recorded, and "Open notes".
class PillMeetingLine : public QWidget
{
    Q_OBJECT

public:
    PillMeetingLine(PillController &controller, int height, QWidget *parent = nullptr);

    void refresh();

private:
    PillController &m_controller;
    PillDot *m_recordingDot = nullptr;
    PillDot *m_quietDot = nullptr;
    QLabel *m_title = nullptr;
    Elapsed *m_elapsed = nullptr;
};

} // namespace talmora
