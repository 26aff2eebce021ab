#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace talmora {

class X11FloatingWindow;

// The pill's window: frameless, translucent and above other windows, on every virtual desktop,
// and never taking the keyboard focus from the application the user types in. Only its
// controller moves or sizes it.
class PillPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PillPanel(QWidget *parent = nullptr);
    ~PillPanel() override;

    // Told where the pointer is in the panel, or none when it left the panel.
    std::function<void(std::optional<QPoint>)> onMouse;

    // The panel's content, filling it; the panel owns it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    void setFrame(const QRect &frame);
    // The part of the panel that takes the pointer, in its coordinates; elsewhere clicks and
    // moves go to the windows below.
    void setInputRegion(const QRect &region);
    QRect inputRegion() const { return m_inputRegion; }
    // The outline of what the panel draws, in its coordinates. Without a compositing manager the
    // window is cut to it, since its transparent canvas would show black around the card.
    void setShape(const QPainterPath &shape);
    // Shows the panel above other windows without activating this application.
    void present();

protected:
    void enterEvent(QEnterEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void prepareForDesktop();
    void watchPointer(QWidget *widget);
    void reportPointer(QPoint globalPosition);
    void applyInputRegion();
    void applyShape();

    QWidget *m_content = nullptr;
    QRect m_inputRegion;
    QPainterPath m_shape;
    std::unique_ptr<X11FloatingWindow> m_desktop;
};

} // namespace talmora
