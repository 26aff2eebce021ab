#pragma once

#include "Pill/PillController.h"
#include "ReducedMotion.h"

#include <array>

#include <QPainterPath>
#include <QSize>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QPainter;

namespace talmora {

class PillCard;

// The view the pill's panel hosts: it draws the pill's body and shows the card of the
// controller's phase. Each card is built the first time it shows and kept: a change of the
// controller, the model or the meeting updates the card on show in place, so a partial
// transcript changes one label and the focus and a screen reader's place survive. While it is
// on screen, a new phase's card fades in over the old one and the body moves to the new size.
class PillRootView : public QWidget
{
    Q_OBJECT

public:
    explicit PillRootView(PillController &controller, QWidget *parent = nullptr);

    // The card on show; none while the idle pill is collapsed.
    QWidget *card() const;
    // Shows the phase's card, updated to the current values.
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

    bool collapsed() const;
    // The phase's canvas; the result and error cards are only as high as their content.
    QSize cardSize() const;

Q_SIGNALS:
    // The body moved or changed its size.
    void bodyChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The cards, one of each, in the order of their slots.
    enum class Slot
    {
        idle,
        preparing,
        listening,
        finishing,
        result,
        done,
        error,
        meeting
    };
    static constexpr std::size_t slotCount = 8;

    // The slot of the card for the current values; none while collapsed.
    std::optional<Slot> currentSlot() const;
    PillCard *cardIn(Slot slot);
    void refreshWords();
    void swapCard(PillCard *next, bool transition);
    void placeCard();
    void moveBody(QSize target);
    void followBody();
    void fade(QWidget *card, double from, double to);
    static void stopFade(QWidget *card);
    static void paintShadow(QPainter &painter, const QRectF &body, double radius);

    PillController &m_controller;
    // The body's area: the cards are its children, so that its edge clips them.
    QWidget *m_body = nullptr;
    std::array<PillCard *, slotCount> m_cards{};
    PillCard *m_card = nullptr;
    // The phase the card on show was built for.
    std::optional<PillController::Phase::Kind> m_cardPhase;
    QSize m_bodySize;
    QVariantAnimation m_sizeAnimation;
    bool m_reducedMotion = false;
};

} // namespace talmora
