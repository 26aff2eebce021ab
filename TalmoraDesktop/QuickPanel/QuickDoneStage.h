#pragma once

#include "QuickPanel/QuickStage.h"

class QLabel;

namespace talmora {

class QuickButton;
class ClampedText;

// The rewrite went in: "replaced" with undo while the insertion can be taken back; after an
// undo, its outcome.
class QuickDoneStage : public QuickStage
{
    Q_OBJECT

public:
    explicit QuickDoneStage(QuickTransformController &controller, QWidget *parent = nullptr);

    void refresh() override;

private:
    QWidget *m_undone;
    ClampedText *m_message;
    QLabel *m_replaced;
    QuickButton *m_undo;
};

} // namespace talmora
