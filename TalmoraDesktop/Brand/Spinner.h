#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace talmora {

// A small turning arc, shown while something runs; it turns only while shown. In the ink of the
// current appearance, or in a fixed colour on the always-dark surfaces.
class Spinner : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr);
    Spinner(const QColor &colour, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<QColor> m_colour;
    QVariantAnimation m_turn;
    double m_angle = 0;
};

} // namespace talmora
