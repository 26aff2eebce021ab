#pragma once

#include "Pill/PillCard.h"

#include <QUuid>

class QLabel;

namespace talmora {

class PillButton;

// A finished operation: a checkmark, what happened ("inserted", "pasted"), and undo while the
// insertion can be taken back.
class PillDoneCard : public PillCard
{
    Q_OBJECT

public:
    explicit PillDoneCard(PillController &controller, QWidget *parent = nullptr);

protected:
    void refreshFace() override;

private:
    QLabel *m_label = nullptr;
    PillButton *m_undo = nullptr;
    // The result undo takes back.
    QUuid m_resultID;
};

} // namespace talmora
