#pragma once

#include <QWidget>

#include <functional>

namespace talmora {

// The listening and finishing card: a single click anywhere outside its buttons acts, and
// assistive technology finds the action named "stop" on it.
class PillCaptureCard : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    std::function<void()> onClick;
    std::function<void()> onStop;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// Tells Qt's accessibility, once per process, what the pill's widgets are beyond their names:
// the level bars and the pulse dots are decoration that assistive technology passes over, and
// the capture card offers "stop".
void installPillAccessibility();

} // namespace talmora
