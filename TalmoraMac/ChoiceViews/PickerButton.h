#pragma once

#include <QToolButton>

namespace talmora {

// A button that opens its menu when pressed, with its down arrow beside the title: the style
// draws the arrow of such a button over the title's end.
class PickerButton : public QToolButton
{
    Q_OBJECT

public:
    explicit PickerButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int arrowWidth() const;
};

} // namespace talmora
