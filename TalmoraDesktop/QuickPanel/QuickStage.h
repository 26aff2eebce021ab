#pragma once

#include <QWidget>

namespace talmora {

class QuickTransformController;

// One stage of the quick panel's card (the lists, the working line, the preview, the problem or
// the done line). A stage is built once with its controls; refresh() gives its labels and
// controls what the controller and the model publish now, in place, so that the widgets, the
// focus and assistive technology's place on them stay through every update.
class QuickStage : public QWidget
{
    Q_OBJECT

public:
    explicit QuickStage(QuickTransformController &controller, QWidget *parent = nullptr);

    virtual void refresh() = 0;

protected:
    QuickTransformController &controller() const { return m_controller; }

private:
    QuickTransformController &m_controller;
};

} // namespace talmora
