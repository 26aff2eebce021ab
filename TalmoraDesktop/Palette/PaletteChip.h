#pragma once

#include "Transform/TransformAction.h"

#include <QAbstractButton>
#include <QVariantAnimation>

namespace talmora {

// One action of the palette's column: its symbol and title, and under the title its detail
// while selected. Checkable, so assistive technology reads the selected one as checked; a
// click or a screen reader's toggle only asks to choose it (chosen), the palette decides what
// is selected. The selection fill fades in unless the desktop asks for reduced motion.
class PaletteChip : public QAbstractButton
{
    Q_OBJECT

public:
    PaletteChip(TransformAction action, bool reduceMotion, QWidget *parent = nullptr);

    TransformAction action() const { return m_action; }
    void setSelected(bool selected);
    // How far the selection fill is drawn, 0 to 1.
    double fill() const { return m_fill; }
    bool detailShown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void chosen();

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;

private:
    // The title and, when shown, the detail, laid out in a width.
    QRect titleRect(int width) const;
    QRect detailRect(int width) const;

    TransformAction m_action;
    bool m_reduceMotion;
    double m_fill = 0;
    QVariantAnimation m_animation;
};

} // namespace talmora
