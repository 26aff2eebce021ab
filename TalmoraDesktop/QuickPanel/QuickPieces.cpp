/*
 * Paints the quick panel's controls and describes them to assistive technology. One button class
 * covers every look: sizeHint sizes a look and paintEvent draws it, and the two repeat the same
 * fonts, margins and gaps, so a change to one needs the same change in the other. Hover,
 * key-triggered and highlight state is not kept in the button but read from the shared controller
 * by id at paint time, so a repaint has to follow a change there. The accessible interface reads
 * the same look and selection, which keeps what is announced in step with what is drawn.
 */
#include "QuickPanel/QuickPieces.h"

#include "Brand/Brand.h"
#include "QuickPanel/QuickTransformController.h"
#include "Views/AccessibleDecoration.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace QuickKit {

QColor paper()
{
    return Brand::pillInk();
}

QColor ink()
{
    return Brand::pillDark();
}

QColor grey()
{
    // This overload ignores the alpha bits, so a six-digit value comes out fully opaque.
    return QColor::fromRgb(0x8A8A85);
}

QColor coral()
{
    return QColor::fromRgb(0xFF8A7A);
}

QColor pressed()
{
    return Brand::dynamicColor(0x2B2B28, 0xCFCEC8, true);
}

QColor veil(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    return white;
}

QString keyGlyph(const QString &textOrSymbol)
{
    if (textOrSymbol == "return"_L1)
        return u"\u21B5"_s;
    if (textOrSymbol == "delete.left"_L1)
        return u"\u232B"_s;
    return textOrSymbol;
}

} // namespace QuickKit

namespace {

constexpr double capPadding = 5;
constexpr double capMinimum = 20;
constexpr double capRadius = 6;

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Has to list the same names as keyGlyph: a name known only there would be drawn as a symbol but
// in the caption font.
bool isSymbol(const QString &key)
{
    return key == "return"_L1 || key == "delete.left"_L1;
}

// Takes the key's name, not its glyph: "return" gets the micro font, while the glyph keyGlyph
// makes of it would count as ordinary text.
QFont capFont(const QString &key)
{
    if (isSymbol(key))
        return TypeScale::font(TypeScale::micro, QFont::DemiBold);
    return TypeScale::font(TypeScale::caption, QFont::DemiBold);
}

} // namespace

namespace {

// A control of the panel as assistive technology hears it: a button that presses, rows and
// tabs selectable and selected as drawn, and a key cap alone (not a control) not at all.
class QuickButtonAccessible final : public QAccessibleWidget
{
public:
    explicit QuickButtonAccessible(QuickButton *button)
        : QAccessibleWidget(button, isCap(button) ? QAccessible::Graphic : QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (isCap(button()))
            return {};
        const QString text = QAccessibleWidget::text(kind);
        // The label stands in when the base class has no accessible name, so a button needs no
        // name set by hand.
        return kind == QAccessible::Name && text.isEmpty() ? button()->text() : text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The constructor gives buttons no focus policy, so they are not announced as able to take
        // the keyboard focus.
        state.focusable = false;
        if (isCap(button())) {
            state.invisible = true;
            return state;
        }
        const QuickButton::Look look = button()->look();
        if (look == QuickButton::Look::row || look == QuickButton::Look::tab) {
            state.selectable = true;
            state.selected = button()->isSelected();
        }
        return state;
    }
    QStringList actionNames() const override
    {
        return isCap(button()) ? QStringList() : QStringList{pressAction()};
    }
    void doAction(const QString &name) override
    {
        // click() emits the same clicked signal as a pointer press, so handlers need no separate
        // accessible route. Other action names are ignored.
        if (name == pressAction() && !isCap(button()))
            button()->click();
    }

private:
    static bool isCap(const QuickButton *button)
    {
        return button->look() == QuickButton::Look::keyCap;
    }
    QuickButton *button() const { return static_cast<QuickButton *>(widget()); }
};

// Qt asks with each class name along an object's meta-object chain, and a null answer lets it go
// on to the next name or factory. Both checks matter: an object can pass the cast while another
// class's name is being asked about.
QAccessibleInterface *quickButtonInterface(const QString &className, QObject *object)
{
    auto *button = qobject_cast<QuickButton *>(object);
    if (!button || className != "talmora::QuickButton"_L1)
        return nullptr;
    return new QuickButtonAccessible(button);
}

} // namespace

QuickButton::QuickButton(Look look, int id, const QString &title,
                         QuickTransformController &controller, QWidget *parent)
    : QAbstractButton(parent), m_look(look), m_id(id), m_title(title), m_controller(controller)
{
    // Accessible factories are registered for the whole process, so the first button made installs
    // this one for all.
    static std::once_flag accessible;
    std::call_once(accessible, [] { QAccessible::installFactory(&quickButtonInterface); });
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setText(title);
    if (look == Look::keyCap)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuickButton::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    // m_title is what gets measured and painted, while the base class text feeds the accessible
    // name, so both change together. The width follows the title in most looks, hence the new
    // layout pass.
    m_title = title;
    setText(title);
    updateGeometry();
}

void QuickButton::setLook(Look look)
{
    if (look == m_look)
        return;
    m_look = look;
    updateGeometry();
    update();
}

// A tab carries its own flag from setSelected; a row is selected while the controller's
// highlighted id equals its own; other looks never are.
bool QuickButton::isSelected() const
{
    if (m_look == Look::tab)
        return m_selected;
    return m_look == Look::row && m_controller.highlighted() == m_id;
}

bool QuickButton::isHot() const
{
    return m_controller.hot() == m_id;
}

bool QuickButton::isFired() const
{
    return m_controller.fired() == m_id;
}

// An empty hot or fired equals no id and leaves the resting fill. Fired is tested first: a
// secondary button that is both hot and fired gets 0.28, not 0.2.
QColor QuickButton::actionFill(bool prominent, int id, std::optional<int> hot,
                               std::optional<int> fired)
{
    if (prominent) {
        if (fired == id)
            return QuickKit::pressed();
        QColor fill = QuickKit::paper();
        if (hot == id)
            fill.setAlphaF(0.86f);
        return fill;
    }
    if (fired == id)
        return QuickKit::veil(0.28);
    return QuickKit::veil(hot == id ? 0.2 : 0.12);
}

// The width never drops below the height, so narrow keys become squares: an 8-wide glyph gives
// max(8 + 10, 20) = 20, a 16-wide one gives 26.
QSizeF QuickButton::keyCapSize(const QString &glyph, const QFont &font) const
{
    const QFontMetricsF metrics(font);
    return {
        std::max(metrics.horizontalAdvance(QuickKit::keyGlyph(glyph)) + 2 * capPadding, capMinimum),
        capMinimum};
}

// Centres the cap in the given height: in a 32-high row the 20-high cap starts 6 down. It leaves
// the painter's pen, brush and font changed, so callers set their own before drawing further text.
void QuickButton::paintKeyCap(QPainter &painter, const QPointF &topLeft, const QString &glyph,
                              const QFont &font, bool lit, double height) const
{
    const QSizeF size = keyCapSize(glyph, font);
    const QRectF cap(QPointF(topLeft.x(), topLeft.y() + (height - size.height()) / 2), size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit ? QuickKit::paper() : QuickKit::veil(0.08));
    painter.drawPath(roundedRect(cap, capRadius));
    painter.setPen(lit ? QuickKit::ink() : QuickKit::grey());
    painter.setFont(font);
    painter.drawText(cap, Qt::AlignCenter, QuickKit::keyGlyph(glyph));
}

QSize QuickButton::sizeHint() const
{
    switch (m_look) {
    case Look::row:
        return {200, 32};
    case Look::tab: {
        const QFontMetricsF metrics(TypeScale::font(TypeScale::callout, QFont::DemiBold));
        return {int(std::ceil(metrics.horizontalAdvance(m_title) + 20)), 24};
    }
    case Look::prominent:
    case Look::secondary: {
        const QFontMetricsF metrics(TypeScale::font(TypeScale::callout, QFont::DemiBold));
        // The 24 is 12 on each side, matching the x where the title is painted; a key adds a gap
        // of 6 and its glyph. A 40-wide title with a 10-wide glyph gives 40 + 24 + 6 + 10 = 80.
        double width = metrics.horizontalAdvance(m_title) + 24;
        if (!m_key.isEmpty())
            width += 6 + QFontMetricsF(TypeScale::font(TypeScale::micro, QFont::Bold))
                             .horizontalAdvance(QuickKit::keyGlyph(m_key));
        return {int(std::ceil(width)), 26};
    }
    case Look::keyed: {
        const QFontMetricsF metrics(TypeScale::font(TypeScale::caption, QFont::Medium));
        // Margins of 6 at both ends and a gap of 6: a 50-wide title with a 20-wide cap gives 88,
        // and the cap is painted from 62 to 82.
        const double width =
            metrics.horizontalAdvance(m_title) + 6 + keyCapSize(m_key, capFont(m_key)).width() + 12;
        return {int(std::ceil(width)), 26};
    }
    case Look::closeHint:
    case Look::keyCap: {
        const QSizeF cap = keyCapSize(m_title, capFont(m_title));
        return {int(std::ceil(cap.width())), int(cap.height())};
    }
    }
    return {};
}

void QuickButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The pressed look: the label dims while the pointer holds it down.
    painter.setOpacity(isDown() ? 0.7 : 1.0);
    const QRectF bounds = rect();
    switch (m_look) {
    case Look::row: {
        const bool highlighted = m_controller.highlighted() == m_id;
        // Fired outranks highlighted for the veil, so a highlighted row still brightens from 0.1
        // to 0.2 when fired. The cap is lit by the highlight alone.
        if (isFired() || highlighted) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QuickKit::veil(isFired() ? 0.2 : 0.1));
            painter.drawPath(roundedRect(bounds, 9));
        }
        // Ids count from zero and caps from one, so the row with id 0 shows "1".
        const QString number = QString::number(m_id + 1);
        const QFont font = capFont(number);
        paintKeyCap(painter, {8, 0}, number, font, highlighted, bounds.height());
        const double titleX = 8 + keyCapSize(number, font).width() + 10;
        double detailWidth = 0;
        if (!m_detail.isEmpty()) {
            const QFont detailFont = TypeScale::font(TypeScale::caption);
            detailWidth = QFontMetricsF(detailFont).horizontalAdvance(m_detail);
            painter.setFont(detailFont);
            painter.setPen(QuickKit::grey());
            painter.drawText(
                QRectF(bounds.width() - 8 - detailWidth, 0, detailWidth + 1, bounds.height()),
                Qt::AlignRight | Qt::AlignVCenter, m_detail);
            // Reserves a gap only when there is a detail. In a 300-wide row with a 20-wide cap and
            // a 40-wide detail, titleX is 38 and the title gets 300 - 8 - 38 - 48 = 206 before it
            // is elided.
            detailWidth += 8;
        }
        const QFont titleFont = TypeScale::font(TypeScale::body, QFont::Medium);
        painter.setFont(titleFont);
        painter.setPen(QuickKit::paper());
        const double titleWidth = bounds.width() - 8 - titleX - detailWidth;
        painter.drawText(QRectF(titleX, 0, titleWidth, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, titleWidth));
        return;
    }
    case Look::tab: {
        // Selection outranks hover, and an empty value means no pill is painted.
        const std::optional<double> veil = m_selected ? std::optional(0.12)
                                           : isHot()  ? std::optional(0.06)
                                                      : std::nullopt;
        if (veil) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QuickKit::veil(*veil));
            painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        }
        painter.setFont(TypeScale::font(TypeScale::callout, QFont::DemiBold));
        painter.setPen(m_selected ? QuickKit::paper() : QuickKit::grey());
        painter.drawText(bounds, Qt::AlignCenter, m_title);
        return;
    }
    case Look::prominent:
    case Look::secondary: {
        const bool prominent = m_look == Look::prominent;
        painter.setPen(Qt::NoPen);
        painter.setBrush(actionFill(prominent, m_id, m_controller.hot(), m_controller.fired()));
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        const QColor glyph = prominent ? QuickKit::ink() : QuickKit::paper();
        const QFont titleFont = TypeScale::font(TypeScale::callout, QFont::DemiBold);
        const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(m_title);
        painter.setFont(titleFont);
        painter.setPen(glyph);
        painter.drawText(QRectF(12, 0, titleWidth + 1, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_title);
        if (!m_key.isEmpty()) {
            // Multiplies the opacity already set, so the key dims along with a held button: 0.7 *
            // 0.6 = 0.42. Nothing is drawn afterwards, so it is not restored.
            painter.setOpacity(painter.opacity() * 0.6);
            painter.setFont(TypeScale::font(TypeScale::micro, QFont::Bold));
            painter.drawText(QRectF(12 + titleWidth + 6, 0, bounds.width(), bounds.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, QuickKit::keyGlyph(m_key));
        }
        return;
    }
    case Look::keyed: {
        const bool fired = isFired();
        const std::optional<double> veil = fired     ? std::optional(0.16)
                                           : isHot() ? std::optional(0.08)
                                                     : std::nullopt;
        if (veil) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QuickKit::veil(*veil));
            painter.drawPath(roundedRect(bounds, 8));
        }
        const QFont titleFont = TypeScale::font(TypeScale::caption, QFont::Medium);
        const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(m_title);
        painter.setFont(titleFont);
        painter.setPen(QuickKit::paper());
        painter.drawText(QRectF(6, 0, titleWidth + 1, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_title);
        // Hover brings up the veil but leaves the cap unlit; only firing lights it.
        paintKeyCap(painter, {6 + titleWidth + 6, 0}, m_key, capFont(m_key), fired,
                    bounds.height());
        return;
    }
    case Look::closeHint:
        // Hover lights this cap, while the keyCap look always passes false because it is not a
        // control.
        paintKeyCap(painter, {0, 0}, m_title, capFont(m_title), isHot(), bounds.height());
        return;
    case Look::keyCap:
        paintKeyCap(painter, {0, 0}, m_title, capFont(m_title), false, bounds.height());
        return;
    }
}

QuickGlyph::QuickGlyph(const QString &glyph, const QFont &font, const QColor &colour,
                       QWidget *parent)
    : QLabel(parent)
{
    static std::once_flag decoration;
    // The exemption is given to the class through its meta-object, so one call covers every glyph.
    std::call_once(decoration, [] { treatAsDecoration(QuickGlyph::staticMetaObject); });
    setTextFormat(Qt::PlainText);
    setText(glyph);
    setFont(font);
    QPalette palette = this->palette();
    // QLabel draws plain text in the WindowText role; editing a copy of the palette keeps the
    // other roles.
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace talmora
