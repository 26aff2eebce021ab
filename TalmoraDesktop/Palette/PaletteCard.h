#pragma once

#include <QWidget>

namespace talmora {

// A card of the kit: a rounded rectangle in the card fill, its border stroked inside the edge.
class PaletteCard : public QWidget
{
    Q_OBJECT

public:
    explicit PaletteCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace talmora
