#pragma once

#include "Pill/PillController.h"
#include "ReducedMotion.h"

#include <QPainterPath>
#include <QPointer>
#include <QSize>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QPainter;

namespace talmora {

// The view the pill's panel hosts: it draws the pill's body and shows the card of the
// controller's phase. It keeps no state of its own beyond its transitions: every change of the
// controller, the model or the meeting builds the card again from their values. While it is on
// screen, a new phase's card fades in over the old one and the body moves to the new size.
class PillRootView : public QWidget
{
    Q_OBJECT

public:
    explicit PillRootView(PillController &controller, QWidget *parent = nullptr);

    // The card on show; none while the idle pill is collapsed.
    QWidget *card() const { return m_card; }
    // Builds the card again from the current values.
    void refresh();

    // Transitions ease out briefly under reduced motion and spring otherwise: when set here, or
    // when the desktop asks for it at the time of the transition.
    bool reducedMotion() const { return ReducedMotion::keepsStill(m_reducedMotion); }
    void setReducedMotion(bool reduced) { m_reducedMotion = reduced; }
    // The body's size as drawn now, on its way to the card's size.
    QSize bodySize() const { return m_bodySize; }
    // Where the body is drawn now, in the view's coordinates, and its outline.
    QRect bodyRect() const;
    QPainterPath bodyShape() const;
    const QVariantAnimation &sizeAnimation() const { return m_sizeAnimation; }

    // What the cards show, derived on every build.
    bool commandRunning() const;
    bool showsDetailLine() const;
    bool collapsed() const;
    // The phase's canvas; the result and error cards are only as high as their content.
    QSize cardSize() const;
    QString listeningTitle() const;
    QString finishingTitle() const;
    QString gestureHint() const;
    QString routeText() const;
    QString routeAccessibilityText() const;

Q_SIGNALS:
    // The body moved or changed its size.
    void bodyChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeCard();
    QWidget *makeIdleCard();
    QWidget *makeListeningCard(bool listening);
    QWidget *makePreparingCard();
    QWidget *makeResultCard(const QString &text);
    QWidget *makeDoneCard(const QString &label);
    QWidget *makeErrorCard(const QString &message);
    QWidget *makeMeetingCard();
    QWidget *makeMeetingLine(int height);
    QWidget *makeRouteLine();
    QWidget *makeDismissButton();
    QWidget *makeCancelSymbol();
    void dismiss();
    void cancelOperation();
    QString shortcutLabel(bool command) const;
    void placeCard();
    void moveBody(QSize target);
    void followBody();
    void fade(QWidget *card, double from, double to);
    static void paintShadow(QPainter &painter, const QRectF &body, double radius);

    PillController &m_controller;
    // The body's area: the cards are its children, so that its edge clips them.
    QWidget *m_body = nullptr;
    QPointer<QWidget> m_card;
    // The phase the card on show was built for.
    std::optional<PillController::Phase::Kind> m_cardPhase;
    QSize m_bodySize;
    QVariantAnimation m_sizeAnimation;
    bool m_reducedMotion = false;
};

} // namespace talmora
