#pragma once

#include <QComboBox>

namespace talmora {

// A choice among a few items in the kit's face, in light and in dark: the outline capsule with
// the kit's focus ring, the current item's text and the kit's chevron, as the kit's pickers
// wear it. Its keys, its popup list and what it tells assistive technology stay QComboBox's.
// It is never editable: there is no field in its face.
class BrandComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit BrandComboBox(QWidget *parent = nullptr);

    // Wide enough for its widest item, as a combo box that adjusts to its contents.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The current item's text as the face shows it: cut short with "…" only where the box is
    // narrower than its hint.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talmora
