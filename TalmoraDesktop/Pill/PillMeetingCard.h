#pragma once

#include "Pill/PillCard.h"

class QLabel;

namespace talmora {

class PillButton;
class PillMeetingLine;

// The idle pill while a meeting runs or has something to say: the meeting's line, and under
// hover above it what is heard and the phase's control (stop, cancel or dismiss).
class PillMeetingCard : public PillCard
{
    Q_OBJECT

public:
    explicit PillMeetingCard(PillController &controller, QWidget *parent = nullptr);

protected:
    void refreshFace() override;

private:
    PillButton *controlButton(const QString &title, const QString &name);

    QWidget *m_controls = nullptr;
    QLabel *m_status = nullptr;
    PillButton *m_stop = nullptr;
    PillButton *m_cancel = nullptr;
    PillButton *m_dismiss = nullptr;
    PillMeetingLine *m_line = nullptr;
};

} // namespace talmora
