#pragma once

#include "QuickPanel/QuickStage.h"

class QLabel;

namespace talmora {

class QuickHeader;

// While the rewrite runs or the result goes in: the selection, the pulsing dots and what is
// being done.
class QuickWorkingStage : public QuickStage
{
    Q_OBJECT

public:
    explicit QuickWorkingStage(QuickTransformController &controller, QWidget *parent = nullptr);

    void refresh() override;

private:
    QuickHeader *m_header;
    QLabel *m_label;
};

} // namespace talmora
