#pragma once

#include "QuickPanel/QuickStage.h"

class QLabel;
class QScrollArea;

namespace talmora {

class QuickButton;
class QuickPreviewText;
class ClampedText;

// The rewrite to look at before it goes in: the action's title, the text, and replace and copy
// (or, where only copying is left, copy alone under the status line), then "another".
class QuickPreviewStage : public QuickStage
{
    Q_OBJECT

public:
    explicit QuickPreviewStage(QuickTransformController &controller, QWidget *parent = nullptr);

    QScrollArea *scrollArea() const;
    void refresh() override;

private:
    QWidget *buildTitle();
    QWidget *buildBar();

    QLabel *m_title = nullptr;
    QuickPreviewText *m_text;
    ClampedText *m_status;
    QuickButton *m_replace = nullptr;
    QuickButton *m_copy = nullptr;
};

} // namespace talmora
