#pragma once

#include "Pill/PillCard.h"

class QLabel;

namespace talmora {

class PillRouteLine;
class PulseDots;

// While the operation gets ready: "getting ready" (a command says so), cancel, and the route.
class PillPreparingCard : public PillCard
{
    Q_OBJECT

public:
    PillPreparingCard(PillController &controller, bool reducedMotion, QWidget *parent = nullptr);

protected:
    void refreshFace() override;

private:
    QLabel *m_commandMark = nullptr;
    PulseDots *m_dots = nullptr;
    QLabel *m_title = nullptr;
    PillRouteLine *m_route = nullptr;
};

} // namespace talmora
