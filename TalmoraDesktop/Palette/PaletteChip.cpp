/*
 * Draws and lays out one selectable action, and keeps the user's request apart from the selected
 * state. A click or an assistive toggle ends in chosen() with the check state as it was; the state
 * changes when the owner calls setSelected(). That call also drives m_animation, whose values land
 * in m_fill and repaint the chip. Height, detail and ink follow the check state at once, while
 * only the fill fades.
 */
#include "Palette/PaletteChip.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "Palette/PaletteKit.h"
#include "ReducedMotion.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

constexpr int padding = 10;
constexpr int symbolWidth = 18;
constexpr int spacing = 10;
constexpr int lineSpacing = 3;
constexpr double radius = 12;

QFont titleFont()
{
    return PaletteKit::font(13, QFont::DemiBold);
}

QFont detailFont()
{
    return PaletteKit::font(11);
}

} // namespace

PaletteChip::PaletteChip(TransformAction action, bool reduceMotion, QWidget *parent)
    : QAbstractButton(parent), m_action(action), m_reduceMotion(reduceMotion)
{
    setCheckable(true);
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setObjectName(u"mac.transform."_s + action.toRaw());
    setText(action.title());
    setToolTip(Brand::exactText(action.detail()));
    const QString detail = action.detail();
    setAccessibleName(detail.isEmpty() ? action.title() : action.title() + u", "_s + detail);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_animation.setDuration(140);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fill = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &PaletteChip::chosen);
    // Assistive technology toggles a checkable button instead of clicking it.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        {
            // The toggle has already changed the state, so it is put back before chosen() is sent.
            // The blocker keeps this setChecked() from emitting toggled and running the handler
            // again.
            const QSignalBlocker blocker(this);
            setChecked(!checked);
        }
        Q_EMIT chosen();
    });
}

// A click only asks; the palette's state decides which chip is selected.
void PaletteChip::nextCheckState() {}

void PaletteChip::setSelected(bool selected)
{
    const double target = selected ? 1.0 : 0.0;
    const bool changed = isChecked() != selected;
    // Without the blocker, setChecked() would emit toggled, whose handler undoes the change and
    // asks for the choice again. It blocks the chip's signals only, so m_animation still delivers
    // its values.
    QSignalBlocker blocker(this);
    setChecked(selected);
    // Returns only when the fill has also settled at its target, so a fade still running is taken
    // up again below.
    if (!changed && m_animation.state() != QAbstractAnimation::Running && m_fill == target)
        return;
    // The detail appears or goes with the selection, so the layout must ask for the height again.
    updateGeometry();
    m_animation.stop();
    // A hidden chip takes the end value directly, so it does not fade in when it is shown later.
    if (ReducedMotion::keepsStill(m_reduceMotion) || !isVisible()) {
        m_fill = target;
        update();
        return;
    }
    // Starts from the fill as drawn now: a chip deselected at 0.6 fades from 0.6 to 0 without a
    // jump.
    m_animation.setStartValue(m_fill);
    m_animation.setEndValue(target);
    m_animation.start();
}

bool PaletteChip::detailShown() const
{
    return isChecked() && !m_action.detail().isEmpty();
}

QRect PaletteChip::titleRect(int width) const
{
    const int left = padding + symbolWidth + spacing;
    // At a width of 190 the text starts at 10 + 18 + 10 = 38 and gets 190 - 38 - 10 = 142. A chip
    // narrower than its margins gets 0, not a negative width.
    const int textWidth = std::max(0, width - left - padding);
    return {left, padding, textWidth, QFontMetrics(titleFont()).height()};
}

QRect PaletteChip::detailRect(int width) const
{
    const QRect title = titleRect(width);
    if (!detailShown())
        return {title.left(), title.bottom() + 1, title.width(), 0};
    // The height of 10000 leaves the wrapped text free to grow, so only the width limits it.
    // paintEvent() must draw with the same font and width for the measured height to fit.
    const QRect bounds =
        QFontMetrics(detailFont())
            .boundingRect(QRect(0, 0, title.width(), 10000), Qt::TextWordWrap, m_action.detail());
    return {title.left(), title.bottom() + 1 + lineSpacing, title.width(), bounds.height()};
}

int PaletteChip::heightForWidth(int width) const
{
    const QRect detail = detailRect(width);
    // QRect::bottom() is the last row inside, hence the + 1. With a title 16 high, the title ends
    // at 26 and the chip is 36 high; a detail 14 high starts at 29, ends at 43 and makes it 53.
    const int bottom = detailShown() ? detail.bottom() + 1 : titleRect(width).bottom() + 1;
    return bottom + padding;
}

QSize PaletteChip::sizeHint() const
{
    const int width = 190;
    return {width, heightForWidth(width)};
}

QSize PaletteChip::minimumSizeHint() const
{
    // Leaves 40 for the title, which paintEvent() shortens with an ellipsis. The height is the one
    // for the hinted width of 190.
    return {padding * 2 + symbolWidth + spacing + 40, heightForWidth(190)};
}

void PaletteChip::paintEvent(QPaintEvent *)
{
    const Brand::Palette palette = Brand::palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fill > 0) {
        QColor fill = palette.selectionFill;
        // Scales the palette's own alpha: a fill of alpha 0.2 is drawn at 0.1 halfway through the
        // fade.
        fill.setAlphaF(fill.alphaF() * m_fill);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, fill);
    }
    const QColor ink = isChecked() ? palette.ink : palette.secondaryText;
    const double dim = isEnabled() ? 1.0 : 0.45;
    // Set after the fill is painted, so a disabled chip dims its symbol and texts but not its
    // selection fill.
    painter.setOpacity(dim);
    Symbol::paint(painter, PaletteKit::symbol(m_action),
                  QRectF(padding + 1, padding + 2, symbolWidth - 2, symbolWidth - 2), ink);
    const QRect title = titleRect(width());
    painter.setFont(titleFont());
    painter.setPen(palette.ink);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, title.width()));
    if (detailShown()) {
        painter.setFont(detailFont());
        painter.setPen(palette.secondaryText);
        painter.drawText(detailRect(width()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                         m_action.detail());
    }
}

} // namespace talmora
