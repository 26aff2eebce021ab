/*
 * Supplies settings pages with toned labels, form sections and hand-painted controls. A tone is
 * stored as a dynamic property on its widget, so that applyAppearance can walk the tree below a
 * root and colour each marked widget again; the painted controls read Brand::palette() in every
 * paint and need only a repaint. Accessibility works in a similar way: setAccessibleToggle marks a
 * button with a role, and the factory it installs looks for that mark when Qt asks for an
 * interface.
 */
#include "Brand/SettingsKit.h"

#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// Holds a Tone as an int: setTone writes it, and applyAppearance passes over widgets that lack it.
constexpr const char *toneProperty = "talmora.settings.tone";

QColor colourOf(SettingsKit::Tone tone, const Brand::Palette &palette)
{
    switch (tone) {
    case SettingsKit::Tone::muted:
        return palette.secondaryText;
    case SettingsKit::Tone::alarm:
        return palette.alert;
    case SettingsKit::Tone::ink:
        break;
    }
    return palette.ink;
}

// The rounded fill behind a form section's rows.
class GroupFill : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::palette().surface);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

namespace SettingsKit {

void setTone(QWidget *widget, Tone tone)
{
    widget->setProperty(toneProperty, int(tone));
    QPalette palette = widget->palette();
    const QColor colour = colourOf(tone, Brand::palette());
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void applyAppearance(QWidget *root)
{
    const Brand::Palette colours = Brand::palette();
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, colours.canvas);
    palette.setColor(QPalette::WindowText, colours.ink);
    palette.setColor(QPalette::Base, colours.surface);
    palette.setColor(QPalette::AlternateBase, colours.selectionFill);
    palette.setColor(QPalette::Text, colours.ink);
    palette.setColor(QPalette::Button, colours.canvas);
    palette.setColor(QPalette::ButtonText, colours.ink);
    palette.setColor(QPalette::Highlight, colours.tint);
    palette.setColor(QPalette::HighlightedText, colours.canvas);
    palette.setColor(QPalette::PlaceholderText, colours.secondaryText);
    palette.setColor(QPalette::Link, colours.ink);
    root->setPalette(palette);
    root->setAutoFillBackground(true);
    // A marked widget has its own text colours, which the root's new palette does not replace, so
    // each is set again here. findChildren reaches every depth but leaves out the root itself.
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const QVariant tone = widget->property(toneProperty);
        if (tone.isValid())
            setTone(widget, Tone(tone.toInt()));
    }
    root->update();
}

QLabel *label(const QString &text, const QFont &font, Tone tone, QWidget *parent)
{
    QLabel *result = Pieces::label(text, font, colourOf(tone, Brand::palette()), true, parent);
    // The colour is already in place; this call leaves the mark that applyAppearance looks for.
    setTone(result, tone);
    return result;
}

QLabel *sectionHeader(const QString &text, QWidget *parent)
{
    return label(text, TypeScale::sectionHeader(), Tone::muted, parent);
}

QLabel *footnote(const QString &text, QWidget *parent)
{
    return label(text, TypeScale::font(TypeScale::caption), Tone::muted, parent);
}

} // namespace SettingsKit

RoundedField::RoundedField(QWidget *control, int horizontalMargin, int verticalMargin,
                           QWidget *parent)
    : QWidget(parent), m_control(control)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(horizontalMargin, verticalMargin, horizontalMargin, verticalMargin);
    // The field becomes the control's parent and deletes it with itself.
    control->setParent(this);
    control->setFont(TypeScale::font(TypeScale::body));
    // The field draws the fill and the border; the control only its text, in the colours it
    // inherits from the window.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    control->setPalette(palette);
    control->setAutoFillBackground(false);
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->setFrame(false);
    // A scroll area shows its text on a separate viewport widget, whose own fill would otherwise
    // cover the field's.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control)) {
        area->setFrameShape(QFrame::NoFrame);
        area->viewport()->setAutoFillBackground(false);
    }
    layout->addWidget(control);
    // The border depends on the control's focus, and those events go to the control, not to the
    // field.
    control->installEventFilter(this);
    // Focus given to the field goes on to the control.
    setFocusProxy(control);
}

bool RoundedField::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the control handles the event, but update() only schedules a paint,
    // so hasFocus() is up to date by the time paintEvent asks. The event is still passed on to the
    // control.
    if (watched == m_control &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
         event->type() == QEvent::EnabledChange))
        update();
    return QWidget::eventFilter(watched, event);
}

void RoundedField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Brand::Palette colours = Brand::palette();
    const QRectF bounds = rect();
    QPainterPath shape;
    shape.addRoundedRect(bounds, Brand::cardRadius, Brand::cardRadius);
    painter.fillPath(shape, colours.surface);
    const QColor border = m_control->hasFocus() ? colours.ink : colours.fieldBorder;
    QPainterPath inner;
    // The border is a filled ring, the outer shape less one inset by 1 pixel, so it lies wholly
    // inside the widget; a stroke centred on the edge would lose its outer half. The inner radius
    // is 1 smaller to keep the ring even round the corners.
    const QRectF innerBounds = bounds.adjusted(1, 1, -1, -1);
    inner.addRoundedRect(innerBounds, Brand::cardRadius - 1, Brand::cardRadius - 1);
    painter.fillPath(shape.subtracted(inner), border);
}

// m_rows is installed on m_group in the initialiser list, so m_group has to stay declared before
// it.
FormSection::FormSection(const QString &header, QWidget *parent)
    : QWidget(parent), m_header(SettingsKit::sectionHeader(header)), m_group(new GroupFill(this)),
      m_rows(new QVBoxLayout(m_group))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_header);
    // Comes after addWidget, which gives the header its parent: a label shown without one would
    // open as a window of its own.
    m_header->setVisible(!header.isEmpty());
    m_group->setObjectName(u"formGroup"_s);
    m_rows->setContentsMargins(14, 12, 14, 12);
    m_rows->setSpacing(10);
    layout->addWidget(m_group);
}

// The footer goes below whatever the section's layout already holds, so a second call adds another
// label and does not replace the first.
QLabel *FormSection::setFooter(const QString &text)
{
    QLabel *footer = SettingsKit::footnote(text, this);
    footer->setObjectName(u"formFooter"_s);
    layout()->addWidget(footer);
    return footer;
}

LinkButton::LinkButton(const QString &title, QUrl url, QWidget *parent)
    : QAbstractButton(parent), m_url(std::move(url))
{
    setText(title);
    setFont(TypeScale::font(TypeScale::body));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { QDesktopServices::openUrl(m_url); });
}

QSize LinkButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height() + 2};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The underline goes on a copy, so the widget's own font, which sizeHint measures, stays as
    // set.
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(Brand::palette().ink);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

namespace {

constexpr const char *accessibleRoleProperty = "talmora.settings.accessibleRole";

// A checkable button as assistive technologies see it: the check box or radio button it looks
// like, whose toggle action is a click, as the mouse and the keyboard give it. Qt's own button
// interface toggles the state without the click the button's owner acts on, so the control
// would flip while nothing changed.
class ToggleAccessible : public QAccessibleWidget
{
public:
    ToggleAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        // A choice among several: the chosen one is the selected one too.
        if (role() == QAccessible::RadioButton) {
            state.selectable = true;
            state.selected = button()->isChecked();
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // Toggle and press both end in click(), which emits clicked as a real click does; other
        // actions, such as setting the focus, are left to the base class.
        if (action != toggleAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Checked here as well as in actionNames, since a client can ask for an action without
        // reading the names first.
        if (widget()->isEnabled())
            button()->click();
    }

private:
    // The cast holds because toggleAccessible creates this interface only for an object it has
    // found to be a QAbstractButton.
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *toggleAccessible(const QString &, QObject *object)
{
    const QVariant role = object->property(accessibleRoleProperty);
    auto *button = qobject_cast<QAbstractButton *>(object);
    // Qt puts objects of every kind to the factory; a null answer lets it go on to its other
    // factories, so unmarked widgets keep their usual interface.
    if (!role.isValid() || !button)
        return nullptr;
    return new ToggleAccessible(button, QAccessible::Role(role.toInt()));
}

} // namespace

void SettingsKit::setAccessibleToggle(QAbstractButton *button, QAccessible::Role role)
{
    // A static's initialiser runs once, so the factory is installed by the first call and not
    // again for each button.
    static const bool installed = [] {
        QAccessible::installFactory(toggleAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    button->setCheckable(true);
    // Qt keeps the interface it first gets for an object, so the role has to be set before
    // anything asks for this button's.
    button->setProperty(accessibleRoleProperty, int(role));
    QObject::connect(button, &QAbstractButton::toggled, button, [button] {
        // The bits set in this event name what changed, not the new value: checked is true for
        // switching off too, and the client reads the value from ToggleAccessible::state().
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    });
}

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    // Also makes the button checkable, without which a click would not turn the switch.
    SettingsKit::setAccessibleToggle(this, QAccessible::CheckBox);
    setCursor(Qt::PointingHandCursor);
}

QSize Switch::sizeHint() const
{
    return {38, 22};
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Brand::Palette colours = Brand::palette();
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(isChecked() ? Qt::NoPen : QPen(colours.fieldBorder, 1));
    painter.setBrush(isChecked() ? colours.tint : colours.selectionFill);
    painter.drawRoundedRect(track, radius, radius);
    // At the hinted 38 by 22 the track runs from 1 to 37 and is 20 high, so the knob is 16 across.
    // It starts at x = 3 when off and at 37 - 16 - 2 = 19 when on, 2 pixels inside the track
    // either way.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - knob - 2 : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? colours.canvas : colours.secondaryText);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

AlarmButton::AlarmButton(const QString &title, QWidget *parent)
    : BrandButton(title, Kind::quiet, false, parent)
{
}

// Paints the whole button itself, without BrandButton's painting: there is no fill unless the
// button is held down.
void AlarmButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Brand::Palette colours = Brand::palette();
    const QRectF bounds = rect();
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.selectionFill);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    // Set after the pressed fill, so the dimming applies to the title alone.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(colours.alert);
    painter.drawText(bounds, Qt::AlignCenter, text());
}

} // namespace talmora
