#pragma once

#include "QuickPanel/QuickStage.h"

namespace talmora {

class QuickButton;
class ClampedText;

// The rewrite did not come: why, and retry where trying again can help, copy where there is
// text to keep, then "another".
class QuickProblemStage : public QuickStage
{
    Q_OBJECT

public:
    explicit QuickProblemStage(QuickTransformController &controller, QWidget *parent = nullptr);

    void refresh() override;

private:
    ClampedText *m_message;
    QuickButton *m_retry = nullptr;
    QuickButton *m_copy = nullptr;
};

} // namespace talmora
