/*
 * Shows the model's message in a card and animates its coming, going and change of size. Each
 * messageChanged signal runs refresh, which either jumps to the end state through settle or starts
 * one animation that drives opacity and maximum height together. A new change cuts a running
 * animation short and continues from the opacity and height reached. The dismiss button only
 * clears the model's message, so the banner leaves by the same path.
 */
#include "MainWindow/StatusBanner.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "Model/AppModel.h"
#include "ReducedMotion.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The card around the row: 28 points of space at the sides and 14 below.
constexpr QMargins outside{28, 0, 28, 14};

} // namespace

StatusBanner::StatusBanner(AppModel &model, bool reduceMotion, QWidget *parent)
    : QWidget(parent), m_model(model), m_reduceMotion(reduceMotion)
{
    auto *row = new QHBoxLayout(this);
    // The card's own padding is added to the space around it: 28 + 16 = 44 at the sides, 10 above
    // and 14 + 10 = 24 below.
    row->setContentsMargins(outside + QMargins(16, 10, 16, 10));
    row->setSpacing(10);
    m_text = new QLabel(this);
    m_text->setObjectName(u"mac.status"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, Brand::palette().ink);
    m_text->setPalette(textPalette);
    row->addWidget(m_text, 1, Qt::AlignTop);
    row->addSpacing(8);
    m_dismiss = new SymbolButton(u"xmark"_s, 10, 20, u"dismiss status"_s, this);
    m_dismiss->setColour(Brand::palette().secondaryText);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_dismiss, &QAbstractButton::clicked, this,
            [this] { m_model.setMessage(std::nullopt); });
    // The effect draws only while the banner fades: at rest the banner paints directly.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    m_motion = new QVariantAnimation(this);
    m_motion->setDuration(motionMs);
    m_motion->setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_model, &AppModel::messageChanged, this, &StatusBanner::refresh);
    refresh();
}

double StatusBanner::opacity() const
{
    return m_fade->isEnabled() ? m_fade->opacity() : (isVisible() ? 1.0 : 0.0);
}

int StatusBanner::fullHeight() const
{
    // A hidden banner may not have been laid out at its final width, so the parent's is used; the
    // wrapped text's height depends on it.
    const int width = parentWidget() ? parentWidget()->width() : this->width();
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                         : sizeHint().height();
}

void StatusBanner::settle(bool shown)
{
    m_fade->setEnabled(false);
    // Lifts the cap left by the animation, so that the layout can give the text its full height
    // again.
    setMaximumHeight(QWIDGETSIZE_MAX);
    setVisible(shown);
}

void StatusBanner::refresh()
{
    const std::optional<QString> &message = m_model.message();
    const bool shown = message.has_value();
    // Asks about the banner's own state: isVisible would also be false whenever the window is
    // hidden.
    const bool wasShown = isVisibleTo(parentWidget());
    // A message that goes keeps its words while it fades out.
    if (shown)
        m_text->setText(*message);
    m_motion->stop();
    // The handlers capture the values of one run, so those of the previous run must go before new
    // ones are connected.
    m_motion->disconnect(this);
    if (ReducedMotion::keepsStill(m_reduceMotion) || !window()->isVisible() ||
        (!shown && !wasShown)) {
        settle(shown);
        return;
    }
    const double fromOpacity = wasShown ? opacity() : 0.0;
    const int fromHeight = wasShown ? height() : 0;
    const int toHeight = shown ? fullHeight() : 0;
    const double toOpacity = shown ? 1.0 : 0.0;
    m_fade->setOpacity(fromOpacity);
    m_fade->setEnabled(true);
    setMaximumHeight(fromHeight);
    show();
    connect(m_motion, &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
        const double t = value.toDouble();
        m_fade->setOpacity(fromOpacity + (toOpacity - fromOpacity) * t);
        // Growing from 0 to 60, a value of 0.25 gives 15; shrinking from 60 to 0, it gives 45. The
        // easing is already in the value.
        setMaximumHeight(int(std::lround(fromHeight + (toHeight - fromHeight) * t)));
    });
    connect(m_motion, &QVariantAnimation::finished, this, [this, shown] { settle(shown); });
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    m_motion->start();
}

void StatusBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Brand::Palette colours = Brand::palette();
    const QRectF card = QRectF(rect()).marginsRemoved(outside.toMarginsF());
    const QPainterPath shape = Brand::cardShape(card);
    painter.fillPath(shape, colours.surface);
    // A 1-point hairline inside the card's edge.
    painter.setPen(QPen(colours.hairline, 1));
    // The pen is centred on its path, so moving the path in by 0.5 keeps the whole line within the
    // card.
    painter.drawPath(Brand::cardShape(card.adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace talmora
