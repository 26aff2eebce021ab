#pragma once

#include <QPointF>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace talmora {

class QuickTransformController;
class QuickTransformView;
class X11FloatingWindow;

// The quick panel's window: a transparent 428 × 568 canvas, frameless, above other windows, on
// every workspace, never taking the keyboard focus from the application the user types in. Its
// input region is the card as drawn, so the rest of the canvas lets clicks through; without a
// compositing manager the card is also its visible shape, opaque.
class QuickPanel : public QWidget
{
    Q_OBJECT

public:
    explicit QuickPanel(QuickTransformController &controller, QWidget *parent = nullptr);
    ~QuickPanel() override;

    // Told where the pointer is in the panel, or none when it left.
    std::function<void(const std::optional<QPointF> &)> onMouse;

    QuickTransformView *view() const { return m_view; }
    void setFrame(const QRect &frame);
    // Shows the panel above other windows without activating this application.
    void present();
    void orderOut();
    // The card as drawn, in the panel's coordinates: the input region (and the visible shape
    // without a compositing manager).
    void setCardShape(const QRectF &card, double radius);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void prepareForDesktop();

    QuickTransformView *m_view = nullptr;
    QRectF m_card;
    std::unique_ptr<X11FloatingWindow> m_desktop;
    // Whether a compositing manager ran when the panel was last shown.
    bool m_composited = false;
};

} // namespace talmora
