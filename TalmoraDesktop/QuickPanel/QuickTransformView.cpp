/*
 * Paints the quick panel's card and keeps the page inside it in step with the controller and the
 * model. Their signals are gathered into one refresh, which picks the page, lays out the card,
 * reports control frames back for pointer tests and follows the scroll. Two animations run over
 * this: one fades and scales the whole view, the other moves the card between two sizes while a
 * picture of the old page fades out. m_cardRect is the card's final place, drawnCardRect() the one
 * painted. m_content stays null until the first refresh.
 */
#include "QuickPanel/QuickTransformView.h"

#include "Brand/StageMotion.h"
#include "Model/AppModel.h"
#include "QuickPanel/QuickChoosingStage.h"
#include "QuickPanel/QuickDoneStage.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickPreviewStage.h"
#include "QuickPanel/QuickProblemStage.h"
#include "QuickPanel/QuickTransformController.h"
#include "QuickPanel/QuickWorkingStage.h"

#include <QGraphicsEffect>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <qdrawutil.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

using Stage = QuickTransformController::Stage;

// Draws the card faded and scaled about the corner it is attached to.
class QuickCardEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setLook(double presence, double scale, QPointF anchor)
    {
        // Fully shown, the card paints directly, without the effect's offscreen pass.
        setEnabled(presence < 1 || scale < 1);
        m_presence = presence;
        m_scale = scale;
        m_anchor = anchor;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        if (m_presence >= 1 && m_scale >= 1) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        // The source comes as a picture together with the place it must be drawn at, so offset has
        // to be passed on to drawPixmap.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(m_presence);
        // Moving to the anchor, scaling and moving back leaves the anchor where it is. With the
        // anchor at x 316 and scale 0.96, a left edge at 44 is drawn at 316 - 272 * 0.96 = 54.88.
        painter->translate(m_anchor);
        painter->scale(m_scale, m_scale);
        painter->translate(-m_anchor);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_presence = 1;
    double m_scale = 1;
    QPointF m_anchor;
};

namespace {

// The widget and its children as drawn over the card: without the window background that
// QWidget::grab would fill in.
QPixmap transparentPicture(QWidget &widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    // Sized in device pixels, then marked with the ratio: at ratio 2 a 272 by 100 widget gives a
    // 544 by 200 picture that still draws as 272 by 100, without blur.
    QPixmap picture(widget.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

QuickTransformView::QuickTransformView(QuickTransformController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setAccessibleName(u"restyle selection"_s);
    m_effect = new QuickCardEffect(this);
    setGraphicsEffect(m_effect);
    m_presenceMotion = new QVariantAnimation(this);
    m_presenceMotion->setObjectName(u"mac.quick.presence"_s);
    connect(m_presenceMotion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_presence = value.toDouble();
                animatePresence();
            });
    m_stageChange = new QVariantAnimation(this);
    m_stageChange->setObjectName(u"mac.quick.stageChange"_s);
    m_stageChange->setStartValue(0.0);
    m_stageChange->setEndValue(1.0);
    connect(m_stageChange, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { followStageChange(value.toDouble()); });
    connect(m_stageChange, &QVariantAnimation::finished, this, &QuickTransformView::endStageChange);
    // m_preview is created further down; that is in time, because followScroll starts this
    // animation only once the preview is the page shown.
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_preview->scrollArea()->verticalScrollBar()->setValue(value.toInt());
            });
    connect(&controller, &QuickTransformController::changed, this,
            &QuickTransformView::scheduleRefresh);
    connect(&controller, &QuickTransformController::shownChanged, this, [this] {
        m_presenceMotion->stop();
        // Starting from the present value lets a panel closed halfway through opening fade back
        // from where it is, without a jump.
        m_presenceMotion->setStartValue(m_presence);
        m_presenceMotion->setEndValue(m_controller.shown() ? 1.0 : 0.0);
        m_presenceMotion->setDuration(m_controller.shown() ? 160 : 120);
        m_presenceMotion->setEasingCurve(QEasingCurve::OutCubic);
        m_presenceMotion->start();
    });
    AppModel &model = controller.model();
    for (auto signal :
         {&AppModel::changed, &AppModel::transformChanged, &AppModel::captureStateChanged,
          &AppModel::outcomeChanged, &AppModel::shapeIDChanged, &AppModel::sessionChanged,
          &AppModel::consentChanged})
        connect(&model, signal, this, &QuickTransformView::scheduleRefresh);
    // The pages in the order of the stages.
    m_preview = new QuickPreviewStage(controller, this);
    // showStage uses the stage's value as the index into this array, so a change to the order of
    // Stage has to be made here as well.
    m_stages = {new QuickChoosingStage(controller, this), new QuickWorkingStage(controller, this),
                m_preview, new QuickProblemStage(controller, this),
                new QuickDoneStage(controller, this)};
    for (QuickStage *stage : m_stages) {
        stage->setObjectName(u"mac.quick.card"_s);
        stage->hide();
    }
    // Presence is still 0, so this sets the effect to fully transparent before the view is first
    // shown.
    animatePresence();
}

QuickTransformView::~QuickTransformView() = default;

QWidget *QuickTransformView::content() const
{
    return m_content;
}

// No value means the page decides: layoutCard then takes the width from its size hint.
std::optional<int> QuickTransformView::cardWidth(int stage)
{
    switch (Stage(stage)) {
    case Stage::choosing:
    case Stage::working:
        return 272;
    case Stage::preview:
    case Stage::problem:
        return 340;
    case Stage::done:
        return std::nullopt;
    }
    return std::nullopt;
}

// The anchor is a corner of m_cardRect, so this has to run when the card moves as well as when
// presence changes. The scale goes from 0.96 to 1, with 0.98 at half presence; under reduced
// motion only the fade remains.
void QuickTransformView::animatePresence()
{
    const bool leading = m_controller.alignedLeading();
    const bool top = m_controller.alignedTop();
    const QPointF anchor(leading ? m_cardRect.left() : m_cardRect.right(),
                         top ? m_cardRect.top() : m_cardRect.bottom());
    const double scale = m_controller.reduceMotion() ? 1.0 : 0.96 + 0.04 * m_presence;
    m_effect->setLook(m_presence, scale, anchor);
}

// One user action can set off several signals. The first queues a refresh for the next pass of the
// event loop and the rest are absorbed by the flag. A direct refresh() clears the flag, so the
// queued call then does nothing.
void QuickTransformView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending)
            refresh();
    });
}

void QuickTransformView::refresh()
{
    m_refreshPending = false;
    // Has to come first: it sets m_content, which the following steps use without a check.
    showStage();
    followScroll();
    const QList<QWidget *> children = m_content->findChildren<QWidget *>();
    for (QWidget *child : children) {
        // The pointer's moves over any control reach the panel.
        child->setMouseTracking(true);
        child->update();
    }
    update();
}

// Brings the stage's page up to date in place; a change of stage shows the other page, with
// the card moving to its size while the last stage's content fades out.
void QuickTransformView::showStage()
{
    QuickStage *page = m_stages.at(std::size_t(m_controller.stage()));
    // Only a shown card moves between stages; one that opens or closes fades as a whole.
    const bool stageChanges = m_content && m_content != page && isVisible() && m_presence > 0;
    QPixmap leaving;
    if (stageChanges) {
        // Ending an earlier change first takes its fade and mask off the page, so the picture
        // shows that page whole. The picture must also be taken before the page is hidden.
        endStageChange();
        leaving = transparentPicture(*m_content);
    }
    // Copied before layoutCard overwrites it with the new page's card.
    const QRectF leavingRect = m_cardRect;
    // The page gets its new content before it is measured, or the card would be sized for the old
    // content.
    page->refresh();
    if (page != m_content) {
        if (m_content)
            m_content->hide();
        m_content = page;
        m_content->setMouseTracking(true);
        m_content->show();
    }
    layoutCard();
    // The buttons have their final places only after layoutCard, so the frames are reported after
    // it.
    reportFrames();
    if (stageChanges)
        startStageChange(leaving, leavingRect);
}

// The preview follows the scroll the keys ask for.
void QuickTransformView::followScroll()
{
    if (m_content != m_preview || m_controller.scrollSerial() == m_scrollSerial)
        return;
    m_scrollSerial = m_controller.scrollSerial();
    const QScrollBar *bar = m_preview->scrollArea()->verticalScrollBar();
    m_scrollAnimation.stop();
    // Starts at the bar's present value, so a key pressed during a scroll redirects it smoothly
    // from where it is.
    m_scrollAnimation.setStartValue(bar->value());
    m_scrollAnimation.setEndValue(int(std::lround(m_controller.scrollTarget())));
    m_scrollAnimation.setDuration(150);
    m_scrollAnimation.setEasingCurve(QEasingCurve::OutCubic);
    m_scrollAnimation.start();
}

void QuickTransformView::startStageChange(const QPixmap &leaving, const QRectF &leavingRect)
{
    m_leaving = leaving;
    m_leavingRect = leavingRect;
    // The widget owns its effect, so endStageChange deletes this one by setting none.
    auto *fade = new QGraphicsOpacityEffect(m_content);
    m_content->setGraphicsEffect(fade);
    const StageMotion motion = StageMotion::forReducedMotion(m_controller.reduceMotion());
    m_stageChange->setDuration(int(motion.duration.count()));
    m_stageChange->setEasingCurve(motion.curve);
    // Applies the first frame before the animation starts; otherwise the new page could show for a
    // moment at full opacity and without its mask.
    followStageChange(0);
    m_stageChange->start();
}

void QuickTransformView::followStageChange(double progress)
{
    m_stageProgress = progress;
    // Opacity is held within 0 and 1, while the rectangle below uses the progress as it comes, so
    // a curve that overshoots can carry the card past its target.
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect()))
        fade->setOpacity(std::clamp(progress, 0.0, 1.0));
    // The new content shows only within the card drawn, which grows or shrinks towards it; the
    // window's shape follows the card drawn too.
    const QRectF drawn = drawnCardRect();
    // A mask is given in the page's own coordinates, hence the shift by the card's corner.
    // Rounding outwards keeps partly covered pixels at the edge.
    m_content->setMask(drawn.translated(-m_cardRect.topLeft()).toAlignedRect());
    if (onCardChanged)
        onCardChanged(drawn);
    update();
}

// Serves both the natural end and a change cut short by the next one, and does no harm when none
// is under way. Dropping the picture is what makes drawnCardRect() return the final card again.
void QuickTransformView::endStageChange()
{
    m_stageChange->stop();
    m_stageProgress = 1;
    m_leaving = QPixmap();
    if (m_content) {
        m_content->setGraphicsEffect(nullptr);
        m_content->clearMask();
    }
    if (onCardChanged)
        onCardChanged(m_cardRect);
    update();
}

QRectF QuickTransformView::drawnCardRect() const
{
    if (m_leaving.isNull())
        return m_cardRect;
    const double p = m_stageProgress;
    // Each edge moves on its own, so the attached corner stays put. Growing from 272 to 340 with
    // the left edge at 44, the right edge goes from 316 to 384 and stands at 350 halfway.
    const auto between = [p](double from, double to) { return from + (to - from) * p; };
    return QRectF(QPointF(between(m_leavingRect.left(), m_cardRect.left()),
                          between(m_leavingRect.top(), m_cardRect.top())),
                  QPointF(between(m_leavingRect.right(), m_cardRect.right()),
                          between(m_leavingRect.bottom(), m_cardRect.bottom())));
}

void QuickTransformView::layoutCard()
{
    const std::optional<int> fixed = cardWidth(int(m_controller.stage()));
    QLayout *layout = m_content->layout();
    const int width = fixed.value_or(m_content->sizeHint().width());
    // A layout whose height depends on its width, as with wrapped text, is asked for the height at
    // exactly this width; other pages use their size hint. Neither goes below the page's minimum
    // height.
    const int height =
        std::max(layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : m_content->sizeHint().height(),
                 m_content->minimumHeight());
    // The card keeps the margin on its attached side: when not leading, a view 400 wide places a
    // 272 wide card at 400 - 44 - 272 = 84.
    const double x =
        m_controller.alignedLeading() ? cardMargin : this->width() - cardMargin - width;
    const double y = m_controller.alignedTop() ? cardMargin : this->height() - cardMargin - height;
    const QRectF card(x, y, width, height);
    m_content->setGeometry(card.toRect());
    // Places the children at once instead of on a later event, because reportFrames reads their
    // positions next.
    if (layout)
        layout->activate();
    // An update that leaves the card's size leaves a stage change under way undisturbed.
    if (card == m_cardRect)
        return;
    m_cardRect = card;
    // The scaling corner is taken from the card, so it must follow the new rectangle.
    animatePresence();
    if (onCardChanged)
        onCardChanged(m_cardRect);
}

// Gives the controller the frames its pointerMoved tests, all in the view's coordinates. Without
// the card's own frame the done timer could not tell that the pointer rests on it.
void QuickTransformView::reportFrames()
{
    m_controller.reportFrame(QuickTransformController::card, m_cardRect);
    for (QuickButton *button : m_content->findChildren<QuickButton *>()) {
        // Visibility is asked relative to the page, so buttons count even while the panel itself
        // is still hidden, and only those hidden within the page are left out.
        if (button->look() == QuickButton::Look::keyCap || !button->isVisibleTo(m_content))
            continue;
        m_controller.reportFrame(button->controlId(),
                                 QRectF(button->mapTo(this, QPoint(0, 0)), button->size()));
    }
}

QMargins QuickTransformView::shadowMargins()
{
    // The part of the picture that must not be stretched: the spread, the rounded corner and one
    // point more, 16 + 16 + 1 = 33 on each side.
    const int corner = shadowSpread + int(cardRadius) + 1;
    return {corner, corner, corner, corner};
}

// A soft shadow below the card: black at 0.32 spread over 16, 8 down. Drawn once around a card
// just large enough for its corners, and stretched along the card's straight edges: its layers
// are the same all along them.
const QPixmap &QuickTransformView::shadow()
{
    // The picture is kept until the pixel ratio changes, as when the view moves to another screen,
    // and is then drawn anew.
    const qreal ratio = devicePixelRatioF();
    if (!m_shadow.isNull() && m_shadow.devicePixelRatio() == ratio)
        return m_shadow;
    const QMargins margins = shadowMargins();
    // Two points between the corners: the middle, stretched under the card.
    const QSize size(margins.left() + margins.right() + 2, margins.top() + margins.bottom() + 2);
    m_shadow = QPixmap(size * ratio);
    m_shadow.setDevicePixelRatio(ratio);
    m_shadow.fill(Qt::transparent);
    QPainter painter(&m_shadow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF card =
        QRectF(QPointF(), size).adjusted(shadowSpread, shadowSpread, -shadowSpread, -shadowSpread);
    // Layers from the widest to the narrowest lie over one another, so the shade deepens towards
    // the card. Each inner layer is also darker itself: step 14 has alpha 1 and step 8 has alpha
    // 5, both cut down to whole numbers.
    for (int step = shadowSpread; step > 0; step -= 2) {
        QPainterPath spread;
        spread.addRoundedRect(card.adjusted(-step, -step, step, step), cardRadius + step,
                              cardRadius + step);
        painter.setBrush(QColor(0, 0, 0, int(0.32 * 255 / 8 * (1.0 - step / 17.0))));
        painter.drawPath(spread);
    }
    return m_shadow;
}

void QuickTransformView::paintEvent(QPaintEvent *)
{
    if (!m_content)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shadow, fill, border and clip all derive from this one rectangle, so they stay together
    // while the card changes size.
    const QRectF drawn = drawnCardRect();
    QPainterPath card;
    card.addRoundedRect(drawn, cardRadius, cardRadius);
    // The corners keep their size and only the parts between them stretch. The target reaches 16
    // beyond the card on each side, so a 272 wide card gets a shadow 304 wide.
    qDrawBorderPixmap(&painter,
                      drawn.translated(0, 8)
                          .adjusted(-shadowSpread, -shadowSpread, shadowSpread, shadowSpread)
                          .toRect(),
                      shadowMargins(), shadow());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuickKit::ink());
    painter.drawPath(card);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QuickKit::veil(0.12), 1));
    QPainterPath border;
    // A line one wide is centred on its path, so half a point of inset, with the radius reduced to
    // match, keeps it wholly inside the card.
    border.addRoundedRect(drawn.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
    painter.drawPath(border);
    // Painted over the card's fill but beneath the new page, since child widgets paint after their
    // parent.
    if (!m_leaving.isNull())
        paintLeaving(painter, card, drawn);
}

// The last stage's content fading out, held at the card's corner as the card changes size.
void QuickTransformView::paintLeaving(QPainter &painter, const QPainterPath &card,
                                      const QRectF &drawn) const
{
    const QSizeF size = m_leaving.deviceIndependentSize();
    // The picture is never scaled: it keeps its size at the attached corner, and the clip cuts off
    // what a shrinking card no longer covers.
    const double x = m_controller.alignedLeading() ? drawn.left() : drawn.right() - size.width();
    const double y = m_controller.alignedTop() ? drawn.top() : drawn.bottom() - size.height();
    painter.save();
    painter.setClipPath(card);
    // The counterpart of the new page's opacity in followStageChange: at progress 0.25 the old
    // content is at 0.75 and the new at 0.25.
    painter.setOpacity(1 - std::clamp(m_stageProgress, 0.0, 1.0));
    painter.drawPixmap(QPointF(x, y), m_leaving);
    painter.restore();
}

} // namespace talmora
