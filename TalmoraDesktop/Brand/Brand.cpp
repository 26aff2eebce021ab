/*
 * Supplies the colours, shapes and text escapes the windows share, and the widgets painted with
 * them. The lightness of the application's window colour picks the dark or the light palette, and
 * buttons and key caps ask for it again at each paint. A button's paint event goes through
 * paintCapsule to paintFace, which gets its colours from look, draws fill, border and focus ring,
 * and hands the look back so that the title goes on top. StyledText measures, wraps and paints
 * with the same two fonts, so its hints, lines() and paintEvent must change together. EmptyState
 * stacks such pieces in a layout over strands that it sizes itself.
 */
#include "Brand/Brand.h"

#include "Brand/Pieces.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "Views/StrandField.h"
#include "Views/TalmoraType.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace Brand {

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so a window colour at exactly 128 counts as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor dynamicColor(quint32 dark, quint32 light, bool darkAppearance)
{
    // fromRgb ignores the alpha byte and makes the colour opaque, so a plain 0xRRGGBB value is
    // enough.
    return QColor::fromRgb(darkAppearance ? dark : light);
}

Palette palette(bool dark)
{
    // Each call takes the dark value first, then the light one.
    const auto colour = [dark](quint32 darkValue, quint32 lightValue) {
        return dynamicColor(darkValue, lightValue, dark);
    };
    // The values fill the Palette struct by position, so their order must stay that of its fields;
    // a swap would still compile and give the wrong colours.
    return {colour(0x050505, 0xF4F3EE), colour(0xF4F3EE, 0x050505), colour(0xCFCEC8, 0x2B2B28),
            colour(0x73736F, 0x050505), colour(0x0F0F0E, 0xFFFFFF), colour(0x1A1A19, 0xE8E7E1),
            colour(0x222221, 0xD8D7D0), colour(0x73736F, 0x7D7C76), colour(0xB9B8B2, 0x3F3F3B),
            colour(0x8A8A85, 0x63635E), colour(0xFF8A7A, 0xB3261E)};
}

QString literalAmpersands(const QString &text)
{
    // Works on a copy: "R&D" becomes "R&&D". Apply it once only, since a second pass would give
    // four "&" and show two.
    return QString(text).replace(u'&', u"&&"_s);
}

QString exactText(const QString &outside)
{
    // An empty text stays empty: with the "<qt>" prefix it would no longer count as empty, and a
    // tooltip would not be left out.
    return outside.isEmpty() ? QString() : richText(u"%1"_s, outside);
}

Palette palette()
{
    // Read afresh on each call; a caller that keeps the result keeps the old colours after a
    // change of appearance.
    return palette(isDark(QApplication::palette()));
}

QColor pillInk()
{
    return QColor::fromRgb(0xF4F3EE);
}

QColor pillMuted()
{
    return QColor::fromRgb(0x8A8A85);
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

void paintFocusRing(QPainter &painter, const QWidget &widget, const QRectF &capsule)
{
    if (!widget.hasFocus())
        return;
    // The saved state brings back the caller's render hints after the ring.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(pillRing(capsule, 2), widget.palette().color(QPalette::Highlight));
    painter.restore();
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    // Half the shorter side, so a tall rectangle gets round ends too: 100 by 30 and 30 by 100 both
    // take a radius of 15.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath pillRing(const QRectF &rect, double lineWidth)
{
    QPainterPath path;
    // The area inside both outlines is counted twice, which this rule leaves unfilled; only the
    // band between them is painted.
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(rect, rect.height() * 0.5, rect.height() * 0.5);
    // The inner outline takes its radius from its own height, which keeps the band even around the
    // ends. For 100 by 30 and a width of 2, the outer radius is 15, the inner shape is 96 by 26
    // and its radius is 13.
    const QRectF inner = rect.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
    path.addRoundedRect(inner, inner.height() * 0.5, inner.height() * 0.5);
    return path;
}

} // namespace Brand

BrandButton::BrandButton(const QString &title, Kind kind, bool large, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_large(large)
{
    setText(title);
    // The font decides the size hint too, as the title is measured with it.
    setFont(TypeScale::font(large ? TypeScale::emphasis : TypeScale::body, QFont::DemiBold));
}

void BrandButton::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    // A repaint is enough, because the size hint does not depend on the kind.
    update();
}

BrandButton::Look BrandButton::look(Kind kind, bool enabled, bool pressed,
                                    const Brand::Palette &palette)
{
    // Disabled comes first, so a button disabled while held down does not show the pressed
    // colours. A quiet one stays without a fill even then.
    if (!enabled) {
        if (kind == Kind::quiet)
            return {palette.secondaryText, std::nullopt, std::nullopt};
        return {palette.secondaryText, palette.selectionFill, std::nullopt};
    }
    switch (kind) {
    case Kind::accent:
        // The title takes the canvas colour because the fill is ink, the reverse of the other
        // kinds.
        return {palette.canvas, pressed ? palette.inkPressed : palette.ink, std::nullopt};
    case Kind::outline:
        return {palette.ink, pressed ? std::optional(palette.selectionFill) : std::nullopt,
                palette.fieldBorder};
    case Kind::quiet:
        // Quiet falls to the return below: no border, and a fill only while pressed.
        break;
    }
    return {palette.ink, pressed ? std::optional(palette.selectionFill) : std::nullopt,
            std::nullopt};
}

void BrandButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    // A symbol adds 24 to the width hint, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

QSize BrandButton::sizeHint() const
{
    // The padding applies to each side. A regular button with a title 50 wide and a symbol asks
    // for 50 + 2 * 14 + 24 = 102. The title is measured as it is drawn, with "&&" as one "&".
    const int padding = m_large ? 20 : 14;
    const int symbolWidth = m_symbol.isEmpty() ? 0 : symbolSize + symbolGap;
    return {fontMetrics().size(Qt::TextHideMnemonic, text()).width() + 2 * padding + symbolWidth,
            std::max(m_large ? 38 : 30, fontMetrics().height())};
}

BrandButton::Look BrandButton::paintFace(QPainter &painter, const QWidget &control, Kind kind,
                                         bool pressed)
{
    // Antialiasing, brush and, after a fill, the empty pen stay set on the painter, so a caller
    // must set its own pen before it draws the title, as paintEvent does.
    painter.setRenderHint(QPainter::Antialiasing);
    const Look colours = look(kind, control.isEnabled(), pressed, Brand::palette());
    const QRectF bounds = control.rect();
    if (colours.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*colours.fill);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    if (colours.border)
        painter.fillPath(Brand::pillRing(bounds, 1), *colours.border);
    // The ring comes last, so that neither fill nor border covers it.
    Brand::paintFocusRing(painter, control, bounds);
    return colours;
}

BrandButton::Look BrandButton::paintCapsule(QPainter &painter) const
{
    return paintFace(painter, *this, m_kind, isDown());
}

void BrandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Look colours = paintCapsule(painter);
    painter.setPen(colours.title);
    if (m_symbol.isEmpty()) {
        // A title carries "&&" for each "&" it shows (see literalAmpersands).
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextHideMnemonic, text());
        return;
    }
    // The symbol before the title, in the title's colour.
    const int textWidth = fontMetrics().size(Qt::TextHideMnemonic, text()).width();
    // Symbol, gap and title are centred as one group. In a button 102 wide with a title 50 wide,
    // the group is 74 wide, so the symbol starts at 14 and the title at 38.
    const int left = (width() - (symbolSize + symbolGap + textWidth)) / 2;
    Symbol::paint(painter, m_symbol,
                  QRectF(left, (height() - symbolSize) / 2, symbolSize, symbolSize), colours.title);
    painter.drawText(QRectF(left + symbolSize + symbolGap, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic, text());
}

Keycap::Keycap(const QString &glyph, QWidget *parent) : QWidget(parent), m_glyph(glyph)
{
    setFont(TypeScale::font(TypeScale::caption, QFont::Medium));
    // The glyph is only painted, so assistive technology needs it as a name.
    setAccessibleName(glyph);
}

QSize Keycap::sizeHint() const
{
    // Six pixels on each side of the glyph, and never under 22 wide: a glyph 8 wide gives 22, one
    // 15 wide gives 27.
    return {std::max(22, fontMetrics().horizontalAdvance(m_glyph) + 12),
            std::max(20, fontMetrics().height())};
}

void Keycap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Brand::Palette palette = Brand::palette();
    painter.setPen(QPen(palette.fieldBorder, 1));
    // A stroke one pixel wide is centred on its path; half a pixel inwards puts it on whole pixels
    // and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(palette.secondaryText);
    painter.drawText(rect(), Qt::AlignCenter, m_glyph);
}

StyledText::StyledText(const QString &text, double size, QWidget *parent)
    : QWidget(parent), m_size(size)
{
    // "Good morning Anna" splits into the head "Good morning " and the tail "Anna". The head keeps
    // its final space, so its measured width includes the gap before the tail. A single word has
    // no head and is all tail.
    const qsizetype space = text.lastIndexOf(u' ');
    m_head = space < 0 ? QString() : text.left(space + 1);
    m_tail = space < 0 ? text : text.mid(space + 1);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont StyledText::headFont() const
{
    QFont font = TypeScale::font(m_size, QFont::DemiBold);
    // The tightening grows with the size: at size 20 it takes 0.6 pixels off each letter's
    // advance.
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
    // The 2 spare pixels are the same 2 that lines() takes off the width; at exactly this hint the
    // heading therefore stays on one line.
    return {head.horizontalAdvance(m_head) + tail.horizontalAdvance(m_tail) + 2, lineHeight()};
}

// As narrow as its widest word.
QSize StyledText::minimumSizeHint() const
{
    const QFontMetrics head(headFont());
    int widest = QFontMetrics(tailFont()).horizontalAdvance(m_tail);
    for (const QString &word : m_head.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, head.horizontalAdvance(word));
    return {widest + 2, lineHeight()};
}

int StyledText::heightForWidth(int width) const
{
    // lines() returns at least one line, so the height is never zero, even for an empty heading.
    return int(lines(width).size()) * lineHeight();
}

int StyledText::lineHeight() const
{
    return std::max(QFontMetrics(headFont()).height(), QFontMetrics(tailFont()).height());
}

// The words, as many on each line as fit in the width; the last word on the last line.
QList<StyledText::Line> StyledText::lines(int width) const
{
    const QFontMetrics head(headFont());
    const int room = width - 2;
    // Starts with one empty line, so last() is valid below even when there is no head.
    QList<Line> lines{Line{}};
    for (const QString &word : m_head.split(u' ', Qt::SkipEmptyParts)) {
        // Looked up anew for each word, because an append can move the list's storage and leave an
        // older reference dangling.
        QString &current = lines.last().head;
        const QString longer = current.isEmpty() ? word : current + u' ' + word;
        // A word wider than the room still goes on an empty line and runs over it, as words are
        // not broken.
        if (!current.isEmpty() && head.horizontalAdvance(longer) > room)
            lines.append(Line{word});
        else
            current = longer;
    }
    Line &last = lines.last();
    const QString beforeTail = last.head.isEmpty() ? QString() : last.head + u' ';
    const int tailWidth = QFontMetrics(tailFont()).horizontalAdvance(m_tail);
    if (!beforeTail.isEmpty() && head.horizontalAdvance(beforeTail) + tailWidth > room) {
        lines.append(Line{{}, true});
    } else {
        last.head = beforeTail;
        last.tail = true;
    }
    return lines;
}

void StyledText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics head(headFont());
    const QFontMetrics tail(tailFont());
    // The larger ascent serves both fonts, so head and tail stand on one baseline and neither is
    // cut at the top.
    int baseline = std::max(head.ascent(), tail.ascent());
    for (const Line &line : lines(width())) {
        // Set again for each line, because the tail's font is measured apart and drawn with the
        // same painter.
        painter.setFont(headFont());
        painter.drawText(QPoint(0, baseline), line.head);
        if (line.tail) {
            painter.setFont(tailFont());
            // The head of this line ends in a space from lines(), so its advance is where the tail
            // starts.
            painter.drawText(QPoint(head.horizontalAdvance(line.head), baseline), m_tail);
        }
        baseline += lineHeight();
    }
}

namespace {

// The strands behind an empty state: at 0.6 opacity, in a band at the top and one at the
// bottom that fade out toward the sides, leaving the middle clear for the heading and text.
class EmptyStrands : public StrandField
{
public:
    EmptyStrands(const QColor &ink, QWidget *parent)
        : StrandField(0.82, 0, ink, {0.84, 0.86}, 0.22, 24, 0.06, 0.94, false, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        // The strands go into an image of their own because the masks below erase by alpha; done
        // on the widget directly, they would also erase the page behind. It has device pixels,
        // while the painter works in the widget's coordinates.
        QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        // A new image holds undefined pixels, so it is cleared before the strands are drawn.
        layer.fill(Qt::transparent);
        QPainter strands(&layer);
        strands.setRenderHint(QPainter::Antialiasing);
        paintFrame(strands, size(), nextFrame());
        // From here on a fill adds nothing: it scales what is already in the layer by the fill's
        // alpha, so only the alpha of the gradient colours matters.
        strands.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // At a height of 400 the strands are whole down to 64, gone from 136 to 264, and whole
        // again from 336.
        QLinearGradient vertical(0, 0, 0, height());
        const QColor opaque(0, 0, 0, 255);
        const QColor clear(0, 0, 0, 0);
        for (const auto &[at, colour] : {std::pair{0.0, opaque},
                                         {0.16, opaque},
                                         {0.34, clear},
                                         {0.66, clear},
                                         {0.84, opaque},
                                         {1.0, opaque}})
            vertical.setColorAt(at, colour);
        strands.fillRect(rect(), vertical);
        // The second mask multiplies with the first. At a width of 500 the strands rise from
        // nothing to full over the first 70 pixels and fall again from 430.
        QLinearGradient horizontal(0, 0, width(), 0);
        for (const auto &[at, colour] :
             {std::pair{0.0, clear}, {0.14, opaque}, {0.86, opaque}, {1.0, clear}})
            horizontal.setColorAt(at, colour);
        strands.fillRect(rect(), horizontal);
        strands.end();
        QPainter painter(this);
        // Set for the finished layer as a whole, so crossing strands are not dimmed separately.
        painter.setOpacity(0.6);
        painter.drawImage(QPointF(0, 0), layer);
    }
};

} // namespace

EmptyState::EmptyState(const QString &symbol, const QString &title, const QString &detail,
                       const std::optional<QString> &actionTitle, std::function<void()> action,
                       QWidget *parent)
    : QWidget(parent)
{
    const Brand::Palette colours = Brand::palette();
    auto *strands = new EmptyStrands(colours.ink, this);
    // Keeps the strands beneath the symbol, the texts and the button.
    strands->lower();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    // This stretch and the one at the end share the spare height, which centres the column.
    layout->addStretch();
    // The symbol at the system font's 26 points: its name is never shown as text.
    auto *symbolView = new SymbolView(symbol, 26, colours.secondaryText, this);
    symbolView->setObjectName(u"emptyState.symbol"_s);
    layout->addWidget(symbolView, 0, Qt::AlignHCenter);
    auto *heading = new StyledText(title, TypeScale::heading, this);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel *detailLabel =
        Pieces::label(detail, TypeScale::font(TypeScale::body), colours.secondaryText, true, this);
    detailLabel->setObjectName(u"emptyState.detail"_s);
    detailLabel->setAlignment(Qt::AlignCenter);
    // Centred in the column a wrapping label takes its narrow size hint and is cut: it takes
    // the width of its text up to 340 points, and the height of that width, both measured in
    // its own font (set above, so that a page's font does not change it afterwards).
    detailLabel->setFixedWidth(
        std::min(340, detailLabel->fontMetrics().horizontalAdvance(detail) + 2));
    // Must follow the fixed width, since it measures for the width the label has now.
    detailLabel->setMinimumHeight(detailLabel->heightForWidth(detailLabel->width()));
    layout->addWidget(detailLabel, 0, Qt::AlignHCenter);
    // Both are needed: a title without an action, or an action without a title, gives no button.
    if (actionTitle && action) {
        layout->addSpacing(4);
        auto *button = new BrandButton(*actionTitle, BrandButton::Kind::outline, false, this);
        button->setObjectName(u"emptyState.action"_s);
        // With the page as context, the connection ends when the page is destroyed. The action is
        // moved away here and must not be used afterwards.
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    m_strands = strands;
}

void EmptyState::resizeEvent(QResizeEvent *event)
{
    // The strands are in no layout, so they are fitted here to the whole page, margins included.
    m_strands->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace talmora
