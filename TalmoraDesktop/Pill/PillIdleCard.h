#pragma once

#include "Pill/PillCard.h"

namespace talmora {

class PillButton;
class PillRouteLine;

// The idle pill opened by hover or the shortcut hint: "Dictate" and "Meeting notes", the
// hands-free hint and the route.
class PillIdleCard : public PillCard
{
    Q_OBJECT

public:
    explicit PillIdleCard(PillController &controller, QWidget *parent = nullptr);

protected:
    void refreshFace() override;

private:
    PillButton *m_dictate = nullptr;
    PillRouteLine *m_route = nullptr;
};

} // namespace talmora
