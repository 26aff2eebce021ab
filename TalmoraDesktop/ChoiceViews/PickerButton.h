#pragma once

#include "Brand/Brand.h"

#include <QString>
#include <QToolButton>

namespace talmora {

// A button that opens its menu when pressed, in the kit's face in light and in dark: the capsule
// of the kit's outline buttons (of its quiet ones when auto-raised), an optional symbol before
// the title and the kit's chevron after it.
class PickerButton : public QToolButton
{
    Q_OBJECT

public:
    explicit PickerButton(QWidget *parent = nullptr);

    // The kind of the kit's buttons whose face it wears.
    BrandButton::Kind kind() const;
    const QString &symbol() const { return m_symbol; }
    // The symbol shown before the title; none when empty.
    void setSymbol(const QString &symbol);
    // Where the chevron is drawn.
    QRectF chevronRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace talmora
