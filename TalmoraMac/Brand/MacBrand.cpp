/*
 * Supplies the colours and outlines the windows share, and the small widgets painted with them: a
 * pill button, a key cap, a two-font heading and an empty-state panel. Colours are chosen as dark
 * and light pairs according to the application palette's window colour. The button and key cap ask
 * for them on every paint, while the empty state takes them once, when it is built. The size hints
 * measure with the same fonts the paint handlers draw with, so a change to one must be carried
 * over to the other.
 */
#include "Brand/MacBrand.h"

#include "Brand/MacSymbol.h"

#include "Views/StrandField.h"
#include "Views/TalmoraType.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace MacBrand {

// Lightness runs from 0 to 255: a window colour of 0x050505 gives 5 and counts as dark, 0xF4F3EE
// gives 241 and counts as light. Exactly 128 is light.
bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor dynamicColor(quint32 dark, quint32 light, bool darkAppearance)
{
    // fromRgb ignores the alpha byte, so plain 0xRRGGBB values come out opaque.
    return QColor::fromRgb(darkAppearance ? dark : light);
}

Palette palette(bool dark)
{
    const auto colour = [dark](quint32 darkValue, quint32 lightValue) {
        return dynamicColor(darkValue, lightValue, dark);
    };
    // The values fill the Palette fields by position, so their order must follow the struct's
    // declaration. In each pair the dark value comes first.
    return {colour(0x050505, 0xF4F3EE), colour(0xF4F3EE, 0x050505), colour(0xCFCEC8, 0x2B2B28),
            colour(0x73736F, 0x050505), colour(0x0F0F0E, 0xFFFFFF), colour(0x1A1A19, 0xE8E7E1),
            colour(0x222221, 0xD8D7D0), colour(0x73736F, 0x7D7C76), colour(0xB9B8B2, 0x3F3F3B),
            colour(0x8A8A85, 0x63635E), colour(0xFF8A7A, 0xB3261E)};
}

Palette palette()
{
    // Read afresh on each call, so callers that ask while painting follow a change of appearance.
    return palette(isDark(QApplication::palette()));
}

QColor pillInk()
{
    // Fixed in both appearances, unlike the colours of palette().
    return QColor::fromRgb(0xF4F3EE);
}

QColor pillDark()
{
    return QColor::fromRgb(0x050505);
}

QPainterPath cardShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cardRadius, cardRadius);
    return path;
}

// The ring lies wholly inside the rectangle, so a widget can pass its own bounds without the edge
// being clipped. With height 30 and line width 1 the outer radius is 15 and the inner one 14,
// which keeps the band equally wide around the ends.
QPainterPath pillRing(const QRectF &rect, double lineWidth)
{
    QPainterPath path;
    // Odd-even filling leaves the area inside both outlines empty, which makes this a ring rather
    // than a solid pill.
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(rect, rect.height() * 0.5, rect.height() * 0.5);
    const QRectF inner = rect.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
    path.addRoundedRect(inner, inner.height() * 0.5, inner.height() * 0.5);
    return path;
}

} // namespace MacBrand

MacButton::MacButton(const QString &title, Kind kind, bool large, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_large(large)
{
    setText(title);
    QFont font = QApplication::font();
    font.setPixelSize(large ? 14 : 13);
    font.setWeight(QFont::DemiBold);
    // Set on the widget itself, so that sizeHint() and paintEvent() measure and draw with the same
    // font.
    setFont(font);
}

// Picks colours from its arguments alone; an absent fill or border means that part is not painted.
// The disabled state is settled first, so pressed has no effect on a disabled button.
MacButton::Look MacButton::look(Kind kind, bool enabled, bool pressed,
                                const MacBrand::Palette &palette)
{
    if (!enabled) {
        if (kind == Kind::quiet)
            return {palette.secondaryText, std::nullopt, std::nullopt};
        // A disabled accent and a disabled outline button look the same: filled, without a border.
        return {palette.secondaryText, palette.selectionFill, std::nullopt};
    }
    switch (kind) {
    case Kind::accent:
        return {palette.canvas, pressed ? palette.inkPressed : palette.ink, std::nullopt};
    case Kind::outline:
        return {palette.ink, pressed ? std::optional(palette.selectionFill) : std::nullopt,
                palette.fieldBorder};
    // Leaves the switch for the return below it, which is the enabled quiet look: no border, and a
    // fill only while pressed.
    case Kind::quiet:
        break;
    }
    return {palette.ink, pressed ? std::optional(palette.selectionFill) : std::nullopt,
            std::nullopt};
}

// A title 60 pixels wide asks for 88 by 30, or 100 by 38 when large. A font taller than the
// minimum raises the height instead of being cut.
QSize MacButton::sizeHint() const
{
    const int padding = m_large ? 20 : 14;
    return {fontMetrics().horizontalAdvance(text()) + 2 * padding,
            std::max(m_large ? 38 : 30, fontMetrics().height())};
}

void MacButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look colours = look(m_kind, isEnabled(), isDown(), MacBrand::palette());
    const QRectF bounds = rect();
    // Fill, ring and title are painted in this order, since each would otherwise be covered by the
    // one before it.
    if (colours.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*colours.fill);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    if (colours.border)
        painter.fillPath(MacBrand::pillRing(bounds, 1), *colours.border);
    painter.setPen(colours.title);
    painter.drawText(bounds, Qt::AlignCenter, text());
}

Keycap::Keycap(const QString &glyph, QWidget *parent) : QWidget(parent), m_glyph(glyph)
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    setFont(font);
    // The glyph is painted by hand, so assistive tools would find no text here without this name.
    setAccessibleName(glyph);
}

// Narrow glyphs share one width: 7 pixels plus 12 makes 19, raised to 22, while a 30 pixel text
// gets 42.
QSize Keycap::sizeHint() const
{
    return {std::max(22, fontMetrics().horizontalAdvance(m_glyph) + 12),
            std::max(20, fontMetrics().height())};
}

void Keycap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MacBrand::Palette palette = MacBrand::palette();
    painter.setPen(QPen(palette.fieldBorder, 1));
    // The half-pixel inset centres the one-pixel pen on the outermost pixels, so the border is
    // neither clipped nor smeared over two rows.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(palette.secondaryText);
    painter.drawText(rect(), Qt::AlignCenter, m_glyph);
}

StyledText::StyledText(const QString &text, double size, QWidget *parent)
    : QWidget(parent), m_size(size)
{
    // Splits at the last space and leaves that space in the head: "No entries yet" becomes "No
    // entries " and "yet". A single word goes entirely to the tail and is drawn in the tail font.
    const qsizetype space = text.lastIndexOf(u' ');
    m_head = space < 0 ? QString() : text.left(space + 1);
    m_tail = space < 0 ? text : text.mid(space + 1);
    setAccessibleName(text);
}

QFont StyledText::headFont() const
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(m_size));
    font.setWeight(QFont::DemiBold);
    // The spacing is in pixels and scales with the size: at 22 it draws the letters 0.66 pixels
    // closer, and 0.22 in the tail.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.03 * m_size);
    return font;
}

QFont StyledText::tailFont() const
{
    QFont font = TalmoraType::font(TalmoraType::italicScale * m_size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.01 * m_size);
    return font;
}

QSize StyledText::sizeHint() const
{
    const QFontMetrics head(headFont());
    const QFontMetrics tail(tailFont());
    return {head.horizontalAdvance(m_head) + tail.horizontalAdvance(m_tail) + 2,
            std::max(head.height(), tail.height())};
}

void StyledText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics head(headFont());
    const QFontMetrics tail(tailFont());
    // Both parts share the larger ascent as baseline, so two fonts of different height still stand
    // on one line and neither is cut at the top.
    const int baseline = std::max(head.ascent(), tail.ascent());
    painter.setFont(headFont());
    painter.drawText(QPoint(0, baseline), m_head);
    painter.setFont(tailFont());
    // The tail starts where the head's advance ends, the same sum sizeHint() uses for the width.
    painter.drawText(QPoint(head.horizontalAdvance(m_head), baseline), m_tail);
}

EmptyState::EmptyState(const QString &symbol, const QString &title, const QString &detail,
                       const std::optional<QString> &actionTitle, std::function<void()> action,
                       QWidget *parent)
    : QWidget(parent)
{
    const MacBrand::Palette colours = MacBrand::palette();
    auto *strands =
        new StrandField(0.82, 0, colours.ink, {0.84, 0.86}, 0.22, 24, 0.06, 0.94, false, this);
    // The strands stay behind the text and button. They are not part of the layout; resizeEvent()
    // gives them their size.
    strands->lower();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addStretch();
    // The symbol drawn, not its name.
    if (const std::optional<MacSymbol> drawn = macSymbolNamed(symbol)) {
        // An unknown symbol name adds nothing to the layout, so the heading simply moves up.
        auto *symbolView = new SymbolView(*drawn, 26, 26, this);
        symbolView->setColour(colours.secondaryText);
        layout->addWidget(symbolView, 0, Qt::AlignHCenter);
    }
    auto *heading = new StyledText(title, 22, this);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    auto *detailLabel = new QLabel(this);
    // Set before the text, so that markup characters in the detail are shown as typed instead of
    // being interpreted.
    detailLabel->setTextFormat(Qt::PlainText);
    detailLabel->setText(detail);
    detailLabel->setWordWrap(true);
    detailLabel->setAlignment(Qt::AlignCenter);
    detailLabel->setMaximumWidth(340);
    QPalette detailPalette = detailLabel->palette();
    detailPalette.setColor(QPalette::WindowText, colours.secondaryText);
    detailLabel->setPalette(detailPalette);
    // Centred between stretches rather than by alignment, which would cut the wrapped lines
    // to a single line's height.
    auto *detailRow = new QHBoxLayout;
    detailRow->addStretch();
    detailRow->addWidget(detailLabel, 1);
    detailRow->addStretch();
    layout->addLayout(detailRow);
    // The button needs both a title and a callable action; with either one missing the panel is
    // text only.
    if (actionTitle && action) {
        layout->addSpacing(4);
        auto *button = new MacButton(*actionTitle, MacButton::Kind::outline, false, this);
        button->setObjectName(u"emptyState.action"_s);
        // With this widget as context the connection ends when the panel is destroyed. The action
        // is moved away here, so it must not be used afterwards.
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    // resizeEvent() uses this pointer unchecked, so it has to be set before the panel can receive
    // a resize.
    m_strands = strands;
}

void EmptyState::resizeEvent(QResizeEvent *event)
{
    m_strands->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace talmora
