#include "Pill/PillRootView.h"

#include "Brand/StageMotion.h"
#include "Pill/PillAccessibility.h"
#include "Pill/PillCaptureCard.h"
#include "Pill/PillDoneCard.h"
#include "Pill/PillErrorCard.h"
#include "Pill/PillIdleCard.h"
#include "Pill/PillKit.h"
#include "Pill/PillMeetingCard.h"
#include "Pill/PillPreparingCard.h"
#include "Pill/PillResultCard.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

using Kind = PillController::Phase::Kind;

bool fades(const std::optional<PillController::Phase::Kind> &kind)
{
    return kind && *kind != Kind::idle;
}

// How opaque a card is drawn now: a fade's place, or shown or hidden.
double drawnOpacity(const QWidget *card)
{
    if (card->isHidden())
        return 0;
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(card->graphicsEffect());
    return effect ? effect->opacity() : 1;
}

} // namespace

PillRootView::PillRootView(PillController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    installPillAccessibility();
    setObjectName(u"mac.pill.root"_s);
    m_body = new QWidget(this);
    m_body->setObjectName(u"mac.pill.body"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    const auto updateCard = [this] { refresh(); };
    for (auto signal :
         {&PillController::phaseChanged, &PillController::hoveringChanged,
          &PillController::shortcutHintVisibleChanged, &PillController::copiedChanged,
          &PillController::meetingPhaseChanged, &PillController::meetingProblemChanged})
        connect(&controller, signal, this, updateCard);
    connect(&controller, &PillController::canvasChanged, this, &PillRootView::placeCard);
    AppModel &model = controller.model();
    for (auto signal : {&AppModel::captureStateChanged, &AppModel::dictationHeldChanged,
                        &AppModel::outcomeChanged})
        connect(&model, signal, this, updateCard);
    connect(&model, &AppModel::liveTextChanged, this, &PillRootView::refreshWords);
    if (PillMeeting *meeting = controller.environment().meeting) {
        connect(meeting, &PillMeeting::sinceChanged, this, updateCard);
        connect(meeting, &PillMeeting::hearsSystemAudioChanged, this, updateCard);
        connect(meeting, &PillMeeting::problemChanged, this, updateCard);
    }
    m_sizeAnimation.setParent(this);
    connect(&m_sizeAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_bodySize = value.toSize();
                followBody();
                update();
            });
    connect(&m_sizeAnimation, &QVariantAnimation::finished, this, &PillRootView::followBody);
    refresh();
}

bool PillRootView::collapsed() const
{
    return m_controller.phase().kind == Kind::idle && !m_controller.hovering() &&
           !m_controller.shortcutHintVisible() && !m_controller.meetingShowing();
}

QSize PillRootView::cardSize() const
{
    QSize size = m_controller.canvasSize();
    const Kind kind = m_controller.phase().kind;
    if (m_card && (kind == Kind::result || kind == Kind::error)) {
        const int height = m_card->hasHeightForWidth() ? m_card->heightForWidth(size.width())
                                                       : m_card->sizeHint().height();
        size.setHeight(std::min(size.height(), height));
    }
    return size;
}

QWidget *PillRootView::card() const
{
    return m_card;
}

std::optional<PillRootView::Slot> PillRootView::currentSlot() const
{
    const Kind kind = m_controller.phase().kind;
    if (kind == Kind::idle && m_controller.meetingShowing())
        return Slot::meeting;
    switch (kind) {
    case Kind::idle:
        if (collapsed())
            return std::nullopt;
        return Slot::idle;
    case Kind::preparing:
        return Slot::preparing;
    case Kind::listening:
        return Slot::listening;
    case Kind::finishing:
        return Slot::finishing;
    case Kind::result:
        return Slot::result;
    case Kind::done:
        return Slot::done;
    case Kind::error:
        return Slot::error;
    }
    return std::nullopt;
}

// A card is built the first time its slot shows, and kept hidden in the body when it does not.
PillCard *PillRootView::cardIn(Slot slot)
{
    PillCard *&card = m_cards[std::size_t(slot)];
    if (card)
        return card;
    switch (slot) {
    case Slot::idle:
        card = new PillIdleCard(m_controller, m_body);
        break;
    case Slot::preparing:
        card = new PillPreparingCard(m_controller, m_reducedMotion, m_body);
        break;
    case Slot::listening:
    case Slot::finishing:
        card = new PillCaptureCard(m_controller, slot == Slot::listening, m_reducedMotion, m_body);
        break;
    case Slot::result:
        card = new PillResultCard(m_controller, m_body);
        break;
    case Slot::done:
        card = new PillDoneCard(m_controller, m_body);
        break;
    case Slot::error:
        card = new PillErrorCard(m_controller, m_body);
        break;
    case Slot::meeting:
        card = new PillMeetingCard(m_controller, m_body);
        break;
    }
    card->hide();
    return card;
}

void PillRootView::refresh()
{
    const Kind kind = m_controller.phase().kind;
    const std::optional<Slot> slot = currentSlot();
    PillCard *next = slot ? cardIn(*slot) : nullptr;
    if (next)
        next->refresh();
    // Only a change of phase on screen is a transition; any other change of card swaps it.
    const bool transition = isVisible() && m_cardPhase && *m_cardPhase != kind;
    if (next != m_card)
        swapCard(next, transition);
    m_cardPhase = kind;
    placeCard();
    if (m_card)
        m_card->layOut();
}

// A partial transcript changes only the words of the card on show.
void PillRootView::refreshWords()
{
    const std::optional<Slot> slot = currentSlot();
    if (!m_card || !slot || m_cards[std::size_t(*slot)] != m_card) {
        refresh();
        return;
    }
    m_card->refreshWords();
    m_card->layOut();
}

void PillRootView::swapCard(PillCard *next, bool transition)
{
    const Kind kind = m_controller.phase().kind;
    // A card still fading in hands its opacity on to the card that replaces it.
    double opacity = 1;
    // A card's own button may be what changed the phase: the old card stays until its signal
    // is done, and takes no more clicks.
    if (m_card) {
        opacity = drawnOpacity(m_card);
        m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (transition && fades(m_cardPhase)) {
            fade(m_card, opacity, 0);
        } else {
            stopFade(m_card);
            m_card->hide();
        }
    }
    m_card = next;
    if (!m_card)
        return;
    // The card may be on its way out still: it comes back from where it is.
    const double from = drawnOpacity(m_card);
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_card->raise();
    m_card->show();
    if (transition && fades(kind))
        fade(m_card, from, 1);
    else if (!transition && opacity < 1)
        fade(m_card, opacity, 1);
    else
        stopFade(m_card);
}

void PillRootView::stopFade(QWidget *card)
{
    for (auto *running : card->findChildren<QPropertyAnimation *>(Qt::FindDirectChildrenOnly)) {
        disconnect(running, nullptr, card, nullptr);
        running->stop();
    }
    card->setGraphicsEffect(nullptr);
}

// The card's opacity follows the phase's transition; a card fading out hides at its end.
void PillRootView::fade(QWidget *card, double from, double to)
{
    // A fade already running on the card gives way.
    stopFade(card);
    const StageMotion motion = StageMotion::forReducedMotion(reducedMotion());
    auto *effect = new QGraphicsOpacityEffect(card);
    effect->setOpacity(from);
    card->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", card);
    animation->setDuration(int(motion.duration.count()));
    animation->setEasingCurve(motion.curve);
    animation->setStartValue(from);
    animation->setEndValue(to);
    const bool in = to > from;
    connect(animation, &QAbstractAnimation::finished, card, [card, in] {
        if (!in)
            card->hide();
        card->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PillRootView::placeCard()
{
    const QSize target = cardSize();
    if (m_card) {
        m_card->setGeometry(pillContentRect(size(), target, m_controller.layoutPlacement())
                                .translated(-m_body->pos()));
    }
    moveBody(target);
    update();
}

// The body moves to the card's size; off screen, or the first time, it is there at once.
void PillRootView::moveBody(QSize target)
{
    const bool running = m_sizeAnimation.state() == QAbstractAnimation::Running;
    if (running && m_sizeAnimation.endValue().toSize() == target)
        return;
    m_sizeAnimation.stop();
    if (!isVisible() || !m_bodySize.isValid() || m_bodySize == target) {
        m_bodySize = target;
        followBody();
        return;
    }
    const StageMotion motion = StageMotion::forReducedMotion(reducedMotion());
    m_sizeAnimation.setDuration(int(motion.duration.count()));
    m_sizeAnimation.setEasingCurve(motion.curve);
    m_sizeAnimation.setStartValue(m_bodySize);
    m_sizeAnimation.setEndValue(target);
    m_sizeAnimation.start();
}

QRect PillRootView::bodyRect() const
{
    return pillContentRect(size(), m_bodySize, m_controller.layoutPlacement());
}

QPainterPath PillRootView::bodyShape() const
{
    const QRectF body = bodyRect();
    const double radius = std::min(22.0, body.height() * 0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    return shape;
}

// The cards show only inside the body, which may still be on its way to the card's size: they
// are children of a widget that is the body, so the body's edge clips them. (A mask on a card
// that fades would be drawn offset by the mask's corner.)
void PillRootView::followBody()
{
    const QRect body = bodyRect();
    if (m_body->geometry() != body) {
        const QPoint shift = m_body->pos() - body.topLeft();
        m_body->setGeometry(body);
        // The cards keep their place on the panel while the body that clips them moves.
        for (QWidget *card : m_body->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            card->move(card->pos() + shift);
    }
    Q_EMIT bodyChanged();
}

void PillRootView::resizeEvent(QResizeEvent *event)
{
    placeCard();
    QWidget::resizeEvent(event);
}

// A soft shadow 4 down that fades out over 12: nested outlines 1 apart, each adding a little
// black, so that the darkness falls off smoothly (quadratically) and no band shows.
void PillRootView::paintShadow(QPainter &painter, const QRectF &body, double radius)
{
    constexpr int reach = pillShadowRoom - 4;
    constexpr double darkest = 0.24;
    const auto darkness = [](double distance) {
        const double left = 1 - distance / reach;
        return darkest * left * left;
    };
    for (int i = reach; i >= 1; --i) {
        QPainterPath outline;
        outline.addRoundedRect(body.adjusted(-i, -i + 4, i, i + 4), radius + i, radius + i);
        painter.fillPath(outline, QColor::fromRgbF(0, 0, 0, darkness(i - 1) - darkness(i)));
    }
}

void PillRootView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    const double radius = std::min(22.0, body.height() * 0.5);
    const QPainterPath shape = bodyShape();
    const bool isCollapsed = collapsed();
    if (!isCollapsed)
        paintShadow(painter, body, radius);
    painter.fillPath(shape, isCollapsed ? QColor(255, 255, 255, 87) : PillKit::dark());
    painter.setPen(isCollapsed ? QPen(QColor(0, 0, 0, 46), 0.5)
                               : QPen(QColor(255, 255, 255, 26), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace talmora
