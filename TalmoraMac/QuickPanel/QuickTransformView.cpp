/*
 * Draws the quick transform card and builds its content for the controller's stage. Changes of the
 * controller and the model ask for a refresh, which runs once from the event loop; refresh()
 * compares a key of what the content depends on and rebuilds the content when it differs.
 * rebuild() lays the card out in the corner it is attached to, reports the controls' frames to the
 * controller and, if the stage changed on screen, starts a cross-fade in which m_leaving and
 * m_stageProgress decide the rectangle drawn. Clicks go straight to the controller or the model.
 */
#include "QuickPanel/QuickTransformView.h"

#include "Brand/PulseDots.h"
#include "Brand/StageMotion.h"
#include "Brand/Symbol.h"
#include "Model/MacModel.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickTransformController.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

using Stage = QuickTransformController::Stage;
using Look = QuickButton::Look;

// Draws the card faded and scaled about the corner it is attached to.
class QuickCardEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    // The anchor is in the view's logical coordinates, the same that draw() asks the source
    // picture for.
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
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(m_presence);
        // Moving the anchor to the origin, scaling and moving back leaves the anchor where it is.
        // With the anchor at x 300 and a scale of 0.96, a point at x 100 lands at 300 - 200 * 0.96
        // = 108.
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

constexpr double maxPreviewHeight = 190;

// A label for text that may be too long for the card. The ignored width keeps the text from
// widening its layout, and the plain format keeps markup in a user's text from being interpreted;
// the format is set before the text so that it applies from the start.
QLabel *oneLine(const QString &text, const QFont &font, const QColor &colour)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

// The same label at its own full width, for short titles that must not be squeezed by their
// neighbours.
QLabel *idealLabel(const QString &text, const QFont &font, const QColor &colour)
{
    QLabel *label = oneLine(text, font, colour);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// Puts the layout into a widget of its own, which takes ownership of it, so that a bar keeps its
// height whatever its contents ask for.
QWidget *fixedHeight(QLayout *layout, int height)
{
    auto *row = new QWidget;
    row->setLayout(layout);
    row->setFixedHeight(height);
    return row;
}

// The widget and its children as drawn over the card: without the window background that
// QWidget::grab would fill in.
QPixmap transparentPicture(QWidget &widget)
{
    // The picture holds device pixels but is drawn in logical units: at a ratio of 2, a widget of
    // 340 by 200 gives 680 by 400 pixels that still cover 340 by 200.
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap picture(widget.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// The header's source line: the selection's lines joined by single spaces.
QString sourceLine(const QString &source)
{
    // A run of breaks counts as one, so "a\r\n\nb" becomes "a b". Empty parts are skipped, so
    // breaks at the start or the end leave no stray space.
    static const QRegularExpression breaks(u"[\\n\\v\\f\\r\\x{0085}\\x{2028}\\x{2029}]+"_s);
    QStringList pieces = source.split(breaks, Qt::SkipEmptyParts);
    return pieces.join(u' ');
}

} // namespace

QuickTransformView::QuickTransformView(QuickTransformController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setAccessibleName(u"restyle selection"_s);
    // The effect covers the whole view, so the card's shadow, its content and a leaving picture
    // fade and scale together. setGraphicsEffect() takes ownership of it.
    m_effect = new QuickCardEffect(this);
    setGraphicsEffect(m_effect);
    m_presenceMotion = new QVariantAnimation(this);
    m_presenceMotion->setObjectName(u"mac.quick.presence"_s);
    connect(m_presenceMotion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                m_presence = value.toDouble();
                animatePresence();
            });
    // Runs from 0 to 1; followStageChange() turns the progress into opacity, mask and card
    // rectangle.
    m_stageChange = new QVariantAnimation(this);
    m_stageChange->setObjectName(u"mac.quick.stageChange"_s);
    m_stageChange->setStartValue(0.0);
    m_stageChange->setEndValue(1.0);
    connect(m_stageChange, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { followStageChange(value.toDouble()); });
    // finished() comes only when the animation reaches its end, not from stop(), so the stop() in
    // endStageChange() does not lead back here.
    connect(m_stageChange, &QVariantAnimation::finished, this, &QuickTransformView::endStageChange);
    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                if (m_previewScroll)
                    m_previewScroll->verticalScrollBar()->setValue(value.toInt());
            });
    connect(&controller, &QuickTransformController::changed, this,
            &QuickTransformView::scheduleRefresh);
    // The fade starts from the presence drawn now, not from a fixed end, so a card closed while
    // still opening at 0.6 goes from 0.6 down to 0 without a jump.
    connect(&controller, &QuickTransformController::shownChanged, this, [this] {
        m_presenceMotion->stop();
        m_presenceMotion->setStartValue(m_presence);
        m_presenceMotion->setEndValue(m_controller.shown() ? 1.0 : 0.0);
        m_presenceMotion->setDuration(m_controller.shown() ? 160 : 120);
        m_presenceMotion->setEasingCurve(QEasingCurve::OutCubic);
        m_presenceMotion->start();
    });
    // One operation can set off several of these signals; scheduleRefresh() folds those of one
    // turn of the event loop into a single refresh.
    MacModel &model = controller.model();
    for (auto signal :
         {&MacModel::changed, &MacModel::transformChanged, &MacModel::captureStateChanged,
          &MacModel::outcomeChanged, &MacModel::shapeIDChanged, &MacModel::sessionChanged,
          &MacModel::consentChanged})
        connect(&model, signal, this, &QuickTransformView::scheduleRefresh);
    // Brings the effect in line with the initial presence, before any animation has run.
    animatePresence();
}

QuickTransformView::~QuickTransformView() = default;

// The width of a stage's card. No value means that the card is as wide as its content asks for,
// which layoutCard() takes from the size hint.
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

// Passes the presence on to the effect. It has to run again whenever m_cardRect changes, because
// the anchor is the corner of that rectangle which the card is attached to.
void QuickTransformView::animatePresence()
{
    const bool leading = m_controller.alignedLeading();
    const bool top = m_controller.alignedTop();
    const QPointF anchor(leading ? m_cardRect.left() : m_cardRect.right(),
                         top ? m_cardRect.top() : m_cardRect.bottom());
    // The card grows by the last 4 % as it appears: a presence of 0.5 gives 0.98, and 1 gives full
    // size. Under reduced motion it only fades.
    const double scale = m_controller.reduceMotion() ? 1.0 : 0.96 + 0.04 * m_presence;
    m_effect->setLook(m_presence, scale, anchor);
}

// Defers the refresh to the event loop. Besides joining requests, this keeps a signal sent during
// a button's click from deleting that button, which belongs to the content, while its click is
// still being handled.
void QuickTransformView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct call of refresh() may have cleared the flag since the timer was set, and then
        // there is nothing left to do.
        if (m_refreshPending)
            refresh();
    });
}

// Everything that changes what the content holds; hover, highlight and flash only repaint.
QString QuickTransformView::structureKey() const
{
    // Whatever a build method reads belongs in this key. A value left out would keep its old look
    // on the card until some other part of the key changes. The scroll position is left out on
    // purpose: refresh() moves the existing scroll area instead.
    const MacModel &model = m_controller.model();
    const Stage stage = m_controller.stage();
    QStringList key{
        QString::number(int(stage)),
        QuickTransformController::toRaw(m_controller.tab()),
        model.shapeID(),
        model.transformSource(),
        model.transformDestinationName().value_or(u"-"_s),
        QString::number(model.transformingLastInsertion()),
        model.transformStatus().value_or(u"-"_s),
        model.transformActionTitle().value_or(u"-"_s),
        model.transformProblem(MacTransformAction::polish, std::nullopt).value_or(u"-"_s),
        model.trimmedTransformSource().value_or(u"-"_s),
        m_controller.workingLabel(),
        QString::number(m_controller.copied()),
        QString::number(m_controller.undoing()),
        QString::number(m_controller.alignedLeading()),
        QString::number(m_controller.alignedTop())};
    // The rows call the controller by position, so a changed order of the formats has to rebuild
    // them too.
    for (const OutputShape &format : m_controller.formats())
        key << format.id << format.name;
    // The id alone would not do: the stages also read the result's text, message, retry flag and
    // receipt to decide which buttons they show.
    if (const std::optional<MacOperationResult> result = m_controller.currentResult())
        key << result->id.toString() << result->text << result->message
            << QString::number(result->retryTransform) << QString::number(bool(result->receipt))
            << result->visibleText();
    // Chooses between the working label and the inserting texts, so it matters to this stage
    // alone.
    if (stage == Stage::working)
        key << QString::number(m_controller.inserting());
    // The separator is a control character that ordinary text does not hold; without one, "ab" and
    // "c" would give the same key as "a" and "bc".
    return key.join(QChar(0x1F));
}

void QuickTransformView::refresh()
{
    // Cleared first, so that a change signalled during the rebuild schedules another refresh
    // instead of being dropped.
    m_refreshPending = false;
    const QString key = structureKey();
    // Without content the card is built whatever the key says, which covers the first refresh.
    if (key != m_key || !m_content) {
        m_key = key;
        rebuild();
    }
    // Comes after the rebuild, so that the scrolling acts on the scroll area now in place. The
    // serial decides rather than the target, so the same target can be asked for twice.
    if (m_previewScroll && m_controller.scrollSerial() != m_scrollSerial) {
        m_scrollSerial = m_controller.scrollSerial();
        m_scrollAnimation.stop();
        // Starting from the bar's present value lets a new request take over from a running one
        // without a jump.
        m_scrollAnimation.setStartValue(m_previewScroll->verticalScrollBar()->value());
        m_scrollAnimation.setEndValue(int(std::lround(m_controller.scrollTarget())));
        m_scrollAnimation.setDuration(150);
        m_scrollAnimation.setEasingCurve(QEasingCurve::OutCubic);
        m_scrollAnimation.start();
    }
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->update();
    update();
}

// Replaces the content by that of the current stage. The order matters: the old content is
// pictured before it is deleted, the new one is laid out before its frames are reported, and the
// stage change starts last because it needs the new m_cardRect.
void QuickTransformView::rebuild()
{
    const int stage = int(m_controller.stage());
    // Only a shown card moves between stages; one that opens or closes fades as a whole.
    const bool stageChanges =
        m_content && m_builtStage && *m_builtStage != stage && isVisible() && m_presence > 0;
    QPixmap leaving;
    if (stageChanges) {
        // A change still running has left an opacity effect and a mask on the content. Ending it
        // first gives a picture of the whole content at full strength.
        endStageChange();
        leaving = transparentPicture(*m_content);
    }
    // Copied now, because layoutCard() overwrites m_cardRect. It is the old card's final
    // rectangle, even if a change towards it was cut short above.
    const QRectF leavingRect = m_cardRect;
    delete m_content;
    m_builtStage = stage;
    switch (m_controller.stage()) {
    case Stage::choosing:
        m_content = buildChoosing();
        break;
    case Stage::working:
        m_content = buildWorking();
        break;
    case Stage::preview:
        m_content = buildPreview();
        break;
    case Stage::problem:
        m_content = buildProblem();
        break;
    case Stage::done:
        m_content = buildDone();
        break;
    }
    // The builders return widgets without a parent. setParent() leaves the content hidden, hence
    // the show() after the layout.
    m_content->setParent(this);
    m_content->setObjectName(u"mac.quick.card"_s);
    layoutCard();
    m_content->show();
    // The pointer's moves over any control reach the panel.
    m_content->setMouseTracking(true);
    for (QWidget *child : m_content->findChildren<QWidget *>())
        child->setMouseTracking(true);
    reportFrames();
    if (stageChanges)
        startStageChange(leaving, leavingRect);
}

// Starts the cross-fade from the old stage's picture and rectangle to the content that rebuild()
// has just laid out.
void QuickTransformView::startStageChange(const QPixmap &leaving, const QRectF &leavingRect)
{
    m_leaving = leaving;
    m_leavingRect = leavingRect;
    // The content owns the effect; endStageChange() deletes it by setting none.
    auto *fade = new QGraphicsOpacityEffect(m_content);
    m_content->setGraphicsEffect(fade);
    const StageMotion motion = StageMotion::forReducedMotion(m_controller.reduceMotion());
    m_stageChange->setDuration(int(motion.duration.count()));
    m_stageChange->setEasingCurve(motion.curve);
    // Applies the first step at once. Otherwise the new content could be painted once in full, at
    // its final size, before the animation's first value arrives.
    followStageChange(0);
    m_stageChange->start();
}

// Applies one step of the stage change: the new content's opacity and mask, the window's shape and
// a repaint for the leaving picture.
void QuickTransformView::followStageChange(double progress)
{
    // Kept unclamped, so the rectangle follows a curve that runs past its ends, while the
    // opacities are clamped to the range from 0 to 1.
    m_stageProgress = progress;
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect()))
        fade->setOpacity(std::clamp(progress, 0.0, 1.0));
    // The new content shows only within the card drawn, which grows or shrinks towards it; the
    // window's shape follows the card drawn too.
    const QRectF drawn = drawnCardRect();
    // The mask is in the content's own coordinates, hence the shift. When a card attached on the
    // right grows from 272 to 340 wide, its content starts 68 further left, so the first mask
    // begins at x 68. toAlignedRect() rounds outwards and so cuts off no partly covered pixel.
    m_content->setMask(drawn.translated(-m_cardRect.topLeft()).toAlignedRect());
    if (onCardChanged)
        onCardChanged(drawn);
    update();
}

// Puts the card in its final state, both when the animation finishes and when rebuild() cuts a
// change short.
void QuickTransformView::endStageChange()
{
    m_stageChange->stop();
    m_stageProgress = 1;
    // The null picture is what marks the card as at rest: drawnCardRect() then returns m_cardRect,
    // and paintEvent() draws no leaving content.
    m_leaving = QPixmap();
    if (m_content) {
        m_content->setGraphicsEffect(nullptr);
        m_content->clearMask();
    }
    if (onCardChanged)
        onCardChanged(m_cardRect);
    update();
}

// The rectangle to paint at this moment. Each edge moves on its own, so an edge that the old and
// new cards share stays still: between widths of 272 and 340 with the same left edge, half way
// gives 306 with only the right edge moved.
QRectF QuickTransformView::drawnCardRect() const
{
    if (m_leaving.isNull())
        return m_cardRect;
    const double p = m_stageProgress;
    const auto between = [p](double from, double to) { return from + (to - from) * p; };
    return QRectF(QPointF(between(m_leavingRect.left(), m_cardRect.left()),
                          between(m_leavingRect.top(), m_cardRect.top())),
                  QPointF(between(m_leavingRect.right(), m_cardRect.right()),
                          between(m_leavingRect.bottom(), m_cardRect.bottom())));
}

// Sizes the content and places it in its corner of the view. The content's geometry is the final
// one from the start; only the mask and the painted rectangle move during a stage change.
void QuickTransformView::layoutCard()
{
    const std::optional<int> fixed = cardWidth(int(m_controller.stage()));
    QLayout *layout = m_content->layout();
    const int width = fixed.value_or(m_content->sizeHint().width());
    // Wrapped text needs more height the narrower it is, so a layout that can tell is asked for
    // the height at this very width. The minimum height counts as well, since the done stage sets
    // one.
    const int height =
        std::max(layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : m_content->sizeHint().height(),
                 m_content->minimumHeight());
    // The margin stays free between the card and the view's edge on the attached side, and the
    // shadow is painted into it. On the right, the card's width is taken off as well.
    const double x =
        m_controller.alignedLeading() ? cardMargin : this->width() - cardMargin - width;
    const double y = m_controller.alignedTop() ? cardMargin : this->height() - cardMargin - height;
    m_cardRect = QRectF(x, y, width, height);
    m_content->setGeometry(m_cardRect.toRect());
    if (layout)
        layout->activate();
    animatePresence();
    if (onCardChanged)
        onCardChanged(m_cardRect);
}

// Tells the controller where the card and its controls are, in the view's coordinates and as laid
// out at rest, not as drawn during a stage change.
void QuickTransformView::reportFrames()
{
    m_controller.reportFrame(QuickTransformController::card, m_cardRect);
    for (QuickButton *button : m_content->findChildren<QuickButton *>()) {
        // The key cap is built with id 0, which is also the index of the first row; reporting it
        // would give that id two frames.
        if (button->look() == Look::keyCap)
            continue;
        m_controller.reportFrame(button->controlId(),
                                 QRectF(button->mapTo(this, QPoint(0, 0)), button->size()));
    }
}

// Paints the shadow, the card, its border and the leaving picture in this order. The content's
// widgets are children and so are painted on top of all of it.
void QuickTransformView::paintEvent(QPaintEvent *)
{
    if (!m_content)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF drawn = drawnCardRect();
    QPainterPath card;
    card.addRoundedRect(drawn, cardRadius, cardRadius);
    // A soft shadow below the card: black at 0.32 spread over 16, 8 down.
    painter.setPen(Qt::NoPen);
    // Eight layers from the widest to the narrowest, each lying on those before, so the darkness
    // builds up towards the card. The alpha grows as well: step 10 gives 10.2 * 7 / 17 = 4.2, cut
    // to 4, and step 4 gives 7.8, cut to 7.
    for (int step = 16; step > 0; step -= 2) {
        QPainterPath spread;
        spread.addRoundedRect(drawn.translated(0, 8).adjusted(-step, -step, step, step),
                              cardRadius + step, cardRadius + step);
        painter.setBrush(QColor(0, 0, 0, int(0.32 * 255 / 8 * (1.0 - step / 17.0))));
        painter.drawPath(spread);
    }
    painter.setBrush(QuickKit::ink());
    painter.drawPath(card);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QuickKit::veil(0.12), 1));
    QPainterPath border;
    // Half a unit inside the edge, so that the whole width of the line lies within the card; the
    // radius shrinks by the same amount to keep the curves parallel.
    border.addRoundedRect(drawn.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
    painter.drawPath(border);
    if (!m_leaving.isNull())
        paintLeaving(painter, card, drawn);
}

// The last stage's content fading out, held at the card's corner as the card changes size.
void QuickTransformView::paintLeaving(QPainter &painter, const QPainterPath &card,
                                      const QRectF &drawn) const
{
    // The size in logical units, as the picture itself counts device pixels.
    const QSizeF size = m_leaving.deviceIndependentSize();
    const double x = m_controller.alignedLeading() ? drawn.left() : drawn.right() - size.width();
    const double y = m_controller.alignedTop() ? drawn.top() : drawn.bottom() - size.height();
    painter.save();
    // The picture keeps its old size, so a shrinking card has to clip it at its rounded outline.
    painter.setClipPath(card);
    // The counterpart of the new content's opacity: at a progress of 0.25 the old content is at
    // 0.75 and the new at 0.25.
    painter.setOpacity(1 - std::clamp(m_stageProgress, 0.0, 1.0));
    painter.drawPixmap(QPointF(x, y), m_leaving);
    painter.restore();
}

QWidget *QuickTransformView::hairline()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A plain widget paints its palette's window colour only with this set.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QuickKit::veil(0.08));
    line->setPalette(palette);
    return line;
}

QWidget *QuickTransformView::closeHint()
{
    auto *button = new QuickButton(Look::closeHint, QuickTransformController::closeHint, u"esc"_s,
                                   m_controller);
    button->setAccessibleName(u"close, press escape"_s);
    button->setObjectName(u"mac.quick.close"_s);
    MacModel *model = &m_controller.model();
    // The lambda holds the model and not the view, so it touches nothing that closing the card may
    // take away.
    connect(button, &QAbstractButton::clicked, model, [model] { model->closeTransform(); });
    return button;
}

// The top of the choosing and working cards: the source text with the close button, and below it
// where the text comes from.
QWidget *QuickTransformView::header()
{
    const MacModel &model = m_controller.model();
    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    column->setContentsMargins(14, 12, 10, 11);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *source = new QuickText(sourceLine(model.transformSource()), QuickKit::font(13),
                                 QuickKit::paper(), 1.5, 2);
    source->setObjectName(u"mac.quick.source"_s);
    top->addWidget(source, 1, Qt::AlignTop);
    top->addWidget(closeHint(), 0, Qt::AlignTop);
    column->addLayout(top);
    QString place = model.transformingLastInsertion() ? u"last insertion"_s : u"selection"_s;
    // The name is optional: with a destination called Letter the line reads "selection in Letter",
    // without one just "selection".
    if (const std::optional<QString> &name = model.transformDestinationName())
        place += u" in "_s + *name;
    QLabel *placeLine = oneLine(place, QuickKit::font(11), QuickKit::grey());
    placeLine->setObjectName(u"mac.quick.place"_s);
    column->addWidget(placeLine);
    auto *widget = new QWidget;
    widget->setLayout(column);
    return widget;
}

// The bottom bar of the choosing card. Its hint depends on the tab, which is part of the structure
// key, so switching tabs builds it again.
QWidget *QuickTransformView::moreOptionsRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(14, 0, 4, 0);
    const bool formats = m_controller.tab() == QuickTransformController::Tab::formats;
    // One line that ends in "…" where "more options" leaves it too little room.
    const QString hintText =
        formats ? u"uses each format\u2019s preferences"_s : u"keeps the rest"_s;
    auto *hint = new QuickText(hintText, QuickKit::font(11), QuickKit::grey(), 0, 1);
    hint->setObjectName(u"mac.quick.hint"_s);
    row->addWidget(hint, 1);
    row->addSpacing(8);
    auto *more = new QuickButton(Look::keyed, QuickTransformController::moreOptions,
                                 u"more options"_s, m_controller);
    more->setKey(u"0"_s);
    more->setAccessibleName(u"more options, press 0"_s);
    more->setObjectName(u"mac.quick.more"_s);
    MacModel *model = &m_controller.model();
    connect(more, &QAbstractButton::clicked, model,
            [model] { model->resetTransformSession(MacTransformAction::writingChoices); });
    row->addWidget(more);
    return fixedHeight(row, 38);
}

// Builds either a notice or the two tabs with their list. The header above and the options row
// below are the same in both cases.
QWidget *QuickTransformView::buildChoosing()
{
    MacModel &model = m_controller.model();
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header());
    column->addWidget(hairline());
    // One action is asked as a sample for all of them: a problem with polish takes the place of
    // both lists.
    if (const std::optional<QString> problem =
            model.transformProblem(MacTransformAction::polish, std::nullopt)) {
        auto *notice = new QVBoxLayout;
        notice->setSpacing(10);
        notice->setContentsMargins(14, 14, 14, 14);
        auto *message = new QuickText(*problem, QuickKit::font(12.5), QuickKit::paper(), 1.5);
        message->setObjectName(u"mac.quick.notice"_s);
        notice->addWidget(message);
        // The account button appears only when there is no trimmed source; any other problem is
        // shown as text alone.
        if (!model.trimmedTransformSource()) {
            auto *account =
                new QuickButton(Look::prominent, QuickTransformController::accountPrivacy,
                                u"account & privacy"_s, m_controller);
            account->setKey(u"return"_s);
            account->setAccessibleName(u"account and privacy settings, press return"_s);
            account->setObjectName(u"mac.quick.account"_s);
            connect(account, &QAbstractButton::clicked, &model, [&model] {
                model.closeTransform();
                model.showAccountSettings();
            });
            notice->addWidget(account, 0, Qt::AlignLeft);
        }
        column->addLayout(notice);
    } else {
        auto *switcher = new QHBoxLayout;
        switcher->setSpacing(2);
        switcher->setContentsMargins(6, 8, 10, 0);
        // The id is the one under which reportFrames() reports the button. The click handler
        // copies the tab and the controller's pointer, as it outlives this function's variables.
        const auto tabButton = [&](QuickTransformController::Tab tab, int id,
                                   const QString &title) {
            auto *button = new QuickButton(Look::tab, id, title, m_controller);
            button->setSelected(m_controller.tab() == tab);
            button->setAccessibleName(title + u", press tab to switch lists"_s);
            button->setObjectName(u"mac.quick.tab."_s + QuickTransformController::toRaw(tab));
            QuickTransformController *controller = &m_controller;
            connect(button, &QAbstractButton::clicked, controller,
                    [controller, tab] { controller->selectTab(tab); });
            switcher->addWidget(button);
        };
        tabButton(QuickTransformController::Tab::formats, QuickTransformController::formatsTab,
                  u"turn into"_s);
        tabButton(QuickTransformController::Tab::actions, QuickTransformController::actionsTab,
                  u"edit"_s);
        switcher->addStretch(1);
        switcher->addSpacing(8);
        auto *tabCap = new QuickButton(Look::keyCap, 0, u"tab"_s, m_controller);
        tabCap->setObjectName(u"mac.quick.tabCap"_s);
        switcher->addWidget(tabCap);
        column->addLayout(switcher);

        auto *list = new QVBoxLayout;
        list->setSpacing(0);
        list->setContentsMargins(6, 4, 6, 6);
        // The index serves as the control's id and as the argument of run(), so rows must be added
        // in the order of the controller's own list. The spoken key counts from one: index 0 is
        // "press 1".
        const auto addRow = [&](int index, const QString &title, const QString &detail,
                                const QString &identifier) {
            auto *row = new QuickButton(Look::row, index, title, m_controller);
            row->setDetail(detail);
            row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            row->setAccessibleName(title + u", press "_s + QString::number(index + 1));
            row->setObjectName(identifier);
            QuickTransformController *controller = &m_controller;
            connect(row, &QAbstractButton::clicked, controller,
                    [controller, index] { controller->run(index); });
            list->addWidget(row);
        };
        // Only a format can carry the "current" mark, when its id equals the model's shape id.
        if (m_controller.tab() == QuickTransformController::Tab::formats) {
            const QList<OutputShape> &formats = m_controller.formats();
            for (qsizetype i = 0; i < formats.size(); ++i)
                addRow(int(i), formats[i].name,
                       formats[i].id == model.shapeID() ? u"current"_s : QString(),
                       u"mac.quick.format."_s + formats[i].id);
        } else {
            const QList<MacTransformAction> &actions = QuickTransformController::actions();
            for (qsizetype i = 0; i < actions.size(); ++i)
                addRow(int(i), actions[i].title(),
                       actions[i] == MacTransformAction::translate ? u"choose language\u2026"_s
                                                                   : QString(),
                       u"mac.quick.action."_s + actions[i].toRaw());
        }
        column->addLayout(list);
        // The last status stays visible under the list, so the user can choose again with the
        // message in view.
        if (const std::optional<QString> &status = model.transformStatus()) {
            auto *line = new QuickText(*status, QuickKit::font(11.5), QuickKit::coral(), 1.5);
            line->setObjectName(u"mac.quick.status"_s);
            auto *padded = new QVBoxLayout;
            padded->setContentsMargins(14, 0, 14, 10);
            padded->addWidget(line);
            column->addLayout(padded);
        }
    }
    column->addWidget(hairline());
    column->addWidget(moreOptionsRow());
    auto *content = new QWidget;
    content->setLayout(column);
    return content;
}

// Builds the card shown while an operation runs: the header and one line with moving dots.
QWidget *QuickTransformView::buildWorking()
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header());
    column->addWidget(hairline());
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(14, 0, 14, 0);
    row->addWidget(new PulseDots(m_controller.reduceMotion()));
    // Inserting covers two directions, and undoing tells them apart: restoring the original or
    // replacing the selection. Before that, the controller's own label names the work.
    const QString text =
        m_controller.inserting()
            ? (m_controller.undoing() ? u"restoring the original"_s : u"replacing the selection"_s)
            : m_controller.workingLabel();
    QLabel *label = oneLine(text, QuickKit::font(13), QuickKit::paper());
    label->setObjectName(u"mac.quick.working"_s);
    row->addWidget(label, 1);
    column->addWidget(fixedHeight(row, 46));
    auto *content = new QWidget;
    content->setLayout(column);
    return content;
}

// The result stages' bar ends with "another" on the right, under the stage's own column.
QWidget *QuickTransformView::withAnotherButton(QVBoxLayout *column, QHBoxLayout *bar)
{
    // The stage's own buttons have to be in the bar already: the stretch added here pushes what
    // follows to the right. The column is finished here too, so the caller adds nothing after this
    // call.
    QuickTransformController *controller = &m_controller;
    bar->addStretch(1);
    bar->addSpacing(8);
    auto *another =
        new QuickButton(Look::keyed, QuickTransformController::another, u"another"_s, m_controller);
    another->setKey(u"delete.left"_s);
    another->setAccessibleName(u"choose another style, press Backspace"_s);
    another->setObjectName(u"mac.quick.another"_s);
    connect(another, &QAbstractButton::clicked, controller,
            [controller] { controller->chooseAnother(); });
    bar->addWidget(another);
    column->addLayout(bar);
    auto *content = new QWidget;
    content->setLayout(column);
    return content;
}

// Builds the title bar, the scrolling rewrite, an optional status line and the buttons.
QWidget *QuickTransformView::buildPreview()
{
    const MacModel &model = m_controller.model();
    const std::optional<MacOperationResult> result = m_controller.currentResult();
    // Decides two things below: whether the status is shown, and whether copy takes the place of
    // replace as the main button. It must be true only while the model has a status, because the
    // status is read without a check.
    const bool statusLine = m_controller.statusLineShown();
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto *title = new QHBoxLayout;
    title->setSpacing(7);
    title->setContentsMargins(14, 0, 10, 0);
    QLabel *action = idealLabel(model.transformActionTitle().value_or(u"preview"_s),
                                QuickKit::font(12, QFont::DemiBold), QuickKit::paper());
    action->setObjectName(u"mac.quick.title"_s);
    title->addWidget(action);
    title->addWidget(idealLabel(u"preview"_s, QuickKit::font(11), QuickKit::grey()));
    title->addStretch(1);
    title->addSpacing(8);
    title->addWidget(closeHint());
    column->addWidget(fixedHeight(title, 40));
    column->addWidget(hairline());
    column->addWidget(previewText(result ? result->text : QString()));
    if (statusLine) {
        auto *line =
            new QuickText(*model.transformStatus(), QuickKit::font(11.5), QuickKit::coral(), 1.5);
        line->setObjectName(u"mac.quick.status"_s);
        auto *padded = new QVBoxLayout;
        padded->setContentsMargins(14, 0, 14, 10);
        padded->addWidget(line);
        column->addLayout(padded);
    }

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->setContentsMargins(14, 0, 4, 12);
    QuickTransformController *controller = &m_controller;
    const QString copyTitle = m_controller.copied() ? u"copied"_s : u"copy"_s;
    // With a status line, copy is the only action on the rewrite and carries the return key.
    // Without one, replace has that key and copy stands beside it as the secondary button.
    if (statusLine) {
        auto *copy = new QuickButton(Look::prominent, QuickTransformController::copy, copyTitle,
                                     m_controller);
        copy->setKey(u"return"_s);
        copy->setAccessibleName(u"copy the rewrite, press return"_s);
        copy->setObjectName(u"mac.quick.copy"_s);
        connect(copy, &QAbstractButton::clicked, controller,
                [controller] { controller->copyResult(); });
        bar->addWidget(copy);
    } else {
        auto *replace = new QuickButton(Look::prominent, QuickTransformController::replace,
                                        u"replace"_s, m_controller);
        replace->setKey(u"return"_s);
        replace->setAccessibleName(u"replace selection, press return"_s);
        replace->setObjectName(u"mac.quick.replace"_s);
        connect(replace, &QAbstractButton::clicked, controller,
                [controller] { controller->applyPreview(); });
        bar->addWidget(replace);
        auto *copy = new QuickButton(Look::secondary, QuickTransformController::copy, copyTitle,
                                     m_controller);
        copy->setObjectName(u"mac.quick.copy"_s);
        connect(copy, &QAbstractButton::clicked, controller,
                [controller] { controller->copyResult(); });
        bar->addWidget(copy);
    }
    return withAnotherButton(column, bar);
}

// The rewrite at its height up to 190, scrolling beyond that with the end faded until reached;
// the place stays while the same operation is previewed, and writes the controller's scroll.
QWidget *QuickTransformView::previewText(const QString &text)
{
    const std::optional<QUuid> &operation = m_controller.model().transformOperationID();
    const int kept = m_previewScroll && m_previewID == operation
                         ? m_previewScroll->verticalScrollBar()->value()
                         : 0;
    // Has to be worked out before m_previewID takes the new id, or no preview would ever count as
    // fresh.
    const bool fresh = m_previewID != operation;
    m_previewID = operation;

    auto *body = new QuickText(text, QuickKit::font(13), QuickKit::paper(), 2);
    auto *inner = new QWidget;
    auto *padded = new QVBoxLayout(inner);
    padded->setContentsMargins(14, 12, 14, 12);
    padded->addWidget(body);
    // The same as the preview stage's width in cardWidth(); the two have to change together, or
    // the text would be measured for a width it does not get.
    const int width = 340;
    // Includes the margins of 12 above and below the text.
    const int height = padded->totalHeightForWidth(width);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"mac.quick.preview"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The text's own height for the card's width: the scroll area never squeezes it.
    inner->setFixedSize(width, height);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    scroll->setWidget(inner);
    // A text 150 high gets 150 and does not scroll; one 400 high gets 190 and scrolls over the
    // remaining 210.
    scroll->setFixedHeight(int(std::min<double>(height, maxPreviewHeight)));
    // Scroll area, viewport and inner widget are all made transparent, so that the card painted by
    // the view shows through them.
    QPalette clear = scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    scroll->setPalette(clear);
    scroll->viewport()->setPalette(clear);
    inner->setPalette(clear);
    scroll->setStyleSheet(u"QScrollBar:vertical{background:transparent;width:6px;margin:2px;}"
                          "QScrollBar::handle:vertical{background:rgba(255,255,255,60);"
                          "border-radius:2px;min-height:20px;}"
                          "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"_s);

    // The fade at the bottom: the card's ink over the last 22 % while more text follows.
    class Fade : public QWidget
    {
    public:
        explicit Fade(QScrollArea *scroll) : QWidget(scroll), m_scroll(scroll)
        {
            // The fade lies over the text, so the wheel and the pointer have to pass through it to
            // the scroll area.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // One step short of the maximum counts as the end: with a maximum of 210, from 209 on. A
        // text that fits has a maximum of 0 and is at its end from the start, so it gets no fade.
        bool atEnd() const
        {
            const QScrollBar *bar = m_scroll->verticalScrollBar();
            return bar->value() >= bar->maximum() - 1;
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            if (atEnd())
                return;
            QPainter painter(this);
            // Over a height of 190 the gradient starts at 148.2. Both stops have the ink's colour
            // and differ only in alpha.
            QLinearGradient gradient(0, height() * 0.78, 0, height());
            QColor clear = QuickKit::ink();
            clear.setAlpha(0);
            gradient.setColorAt(0, clear);
            gradient.setColorAt(1, QuickKit::ink());
            painter.fillRect(QRectF(0, height() * 0.78, width(), height() * 0.22), gradient);
        }

    private:
        QScrollArea *m_scroll;
    };
    auto *fade = new Fade(scroll);
    fade->setObjectName(u"mac.quick.fade"_s);
    QuickTransformController *controller = &m_controller;
    // Reports the position and range to the controller and keeps the fade over the whole scroll
    // area, as no layout places it. It captures pointers by value because it runs long after this
    // function has returned.
    const auto follow = [scroll, fade, controller] {
        const QScrollBar *bar = scroll->verticalScrollBar();
        controller->setScroll({double(bar->value()), double(std::max(bar->maximum(), 0))});
        fade->setGeometry(scroll->rect());
        fade->update();
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, scroll, follow);
    // The range is set by the layout and can change while the value stays the same, so the value's
    // signal alone would miss it.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll, follow);
    // A new operation starts at the top; this clears the previous one's position right away
    // instead of waiting for the timer below.
    if (fresh)
        m_controller.setScroll({});
    m_previewScroll = scroll;
    // Waits until the layout has given the bar its range, since a value set earlier would be cut
    // to the old range. follow() is called as well because setting an unchanged value sends no
    // signal. With the scroll area as context, the call lapses if the area is deleted first.
    QTimer::singleShot(0, scroll, [scroll, kept, follow] {
        scroll->verticalScrollBar()->setValue(kept);
        follow();
    });

    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    // Text that fits ends with its own margin of 12; text cut off at 190 does not, so it gets a
    // gap of 10 before the buttons.
    column->setContentsMargins(0, 0, 0, height > maxPreviewHeight ? 10 : 0);
    column->addWidget(scroll);
    return holder;
}

// Builds the message of a failed operation with the one main action that fits it, if any.
QWidget *QuickTransformView::buildProblem()
{
    const MacModel &model = m_controller.model();
    const std::optional<MacOperationResult> result = m_controller.currentResult();
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    // The right margin is left to the rows, which need different ones: 10 beside the close button
    // and 4 beside "another".
    column->setContentsMargins(14, 12, 0, 12);

    auto *messageRow = new QHBoxLayout;
    messageRow->setSpacing(9);
    messageRow->setContentsMargins(0, 0, 10, 0);
    messageRow->addWidget(new SymbolView(u"exclamationmark.circle.fill"_s, 13, QuickKit::coral()),
                          0, Qt::AlignTop);
    // The model's status goes before the result's own message; with neither, the text is empty.
    const QString message = model.transformStatus().value_or(result ? result->message : QString());
    auto *text = new QuickText(message, QuickKit::font(12.5), QuickKit::paper(), 1.5);
    text->setObjectName(u"mac.quick.message"_s);
    messageRow->addWidget(text, 1, Qt::AlignTop);
    messageRow->addWidget(closeHint(), 0, Qt::AlignTop);
    column->addLayout(messageRow);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->setContentsMargins(0, 0, 4, 0);
    QuickTransformController *controller = &m_controller;
    // Retry comes first. If the operation cannot be retried but left some text, that text can be
    // copied instead. With no result, or one without text, only "another" remains.
    if (result && result->retryTransform) {
        auto *retry = new QuickButton(Look::prominent, QuickTransformController::retry, u"retry"_s,
                                      m_controller);
        retry->setKey(u"return"_s);
        retry->setObjectName(u"mac.quick.retry"_s);
        connect(retry, &QAbstractButton::clicked, controller,
                [controller] { controller->retryProblem(); });
        bar->addWidget(retry);
    } else if (result && !result->visibleText().isEmpty()) {
        auto *copy = new QuickButton(Look::prominent, QuickTransformController::copy,
                                     m_controller.copied() ? u"copied"_s : u"copy"_s, m_controller);
        copy->setObjectName(u"mac.quick.copy"_s);
        connect(copy, &QAbstractButton::clicked, controller,
                [controller] { controller->copyResult(); });
        bar->addWidget(copy);
    }
    return withAnotherButton(column, bar);
}

// Builds the short confirmation: after an undo the result's message, otherwise "replaced" with an
// undo button if the result has a receipt.
QWidget *QuickTransformView::buildDone()
{
    const std::optional<MacOperationResult> result = m_controller.currentResult();
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(14, 0, 9, 0);
    auto *check = new QuickGlyph(u"\u2713"_s, QuickKit::font(12, QFont::Bold), QuickKit::paper());
    check->setObjectName(u"mac.quick.check"_s);
    row->addWidget(check);
    if (m_controller.undoing()) {
        auto *message = new QuickText(result ? result->message : QString(), QuickKit::font(12.5),
                                      QuickKit::paper(), 1.5);
        message->setObjectName(u"mac.quick.message"_s);
        // This stage has no fixed card width, so the wrapping message needs a width of its own to
        // be measured against.
        message->setFixedWidth(250);
        message->setContentsMargins(0, 10, 0, 10);
        auto *padded = new QVBoxLayout;
        padded->setContentsMargins(0, 10, 0, 10);
        padded->addWidget(message);
        row->addLayout(padded);
    } else {
        QLabel *replaced = idealLabel(u"replaced"_s, QuickKit::font(13), QuickKit::paper());
        replaced->setObjectName(u"mac.quick.replaced"_s);
        row->addWidget(replaced);
        if (result && result->receipt) {
            auto *undo = new QuickButton(Look::secondary, QuickTransformController::undoControl,
                                         u"undo"_s, m_controller);
            undo->setObjectName(u"mac.quick.undo"_s);
            QuickTransformController *controller = &m_controller;
            connect(undo, &QAbstractButton::clicked, controller,
                    [controller] { controller->undo(); });
            row->addWidget(undo);
        }
    }
    auto *content = new QWidget;
    content->setLayout(row);
    // The row has no margins above or below; layoutCard() reads this minimum, so that a single
    // line still gives a card 44 high.
    content->setMinimumHeight(44);
    return content;
}

} // namespace talmora
