/*
 * Supplies the pieces the cards are built from: a label that elides at its head, button makers,
 * setters that skip equal values, and two shared actions on the controller. The setters compare
 * first, so cards can call them on every refresh without causing layout work or announcements.
 */
#include "Pill/PillCardParts.h"

#include "Model/OperationControls.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

PillHeadElidedText::PillHeadElidedText(const QFont &font, QWidget *parent) : QWidget(parent)
{
    setFont(font);
    // A press on the text goes to the widget beneath it, so the card can react to a click on its
    // words.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void PillHeadElidedText::setText(const QString &text, const QColor &colour)
{
    if (text == m_text && colour == m_colour)
        return;
    const bool newText = text != m_text;
    m_text = text;
    m_colour = colour;
    PillCardParts::setAccessibleName(this, text);
    // The size hint depends on the text's width, so a new colour alone needs a repaint but no new
    // layout.
    if (newText)
        updateGeometry();
    update();
}

QSize PillHeadElidedText::minimumSizeHint() const
{
    // The small minimum width lets a layout squeeze a long transcript, which is then elided,
    // instead of forcing the card wider.
    return {10, fontMetrics().height()};
}

QSize PillHeadElidedText::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

void PillHeadElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_text, Qt::ElideLeft, width()));
}

namespace PillCardParts {

QWidget *fixedHeight(QWidget *widget, int height)
{
    widget->setFixedHeight(height);
    return widget;
}

PillButton *textButton(const QString &title, const QFont &font, const QColor &colour)
{
    auto *button = new PillButton(title, PillButton::Look::text);
    button->setFont(font);
    button->setTitleColour(colour);
    return button;
}

PillButton *crossButton(const QString &title, const QString &name)
{
    auto *button = new PillButton(title, PillButton::Look::symbol);
    button->setSymbol(u"xmark"_s);
    button->setTitleColour(PillKit::muted());
    button->setObjectName(name);
    return button;
}

void setText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void setAccessibleName(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void cancelOperation(PillController &controller)
{
    // The screenshot is dropped even when there are no operations to cancel.
    if (OperationControls *operations = controller.environment().operations)
        operations->cancel(false);
    controller.model().setScreenshotData(std::nullopt);
}

void dismiss(PillController &controller)
{
    // The hint shows while the phase is idle, and setPhase returns early when it is idle already,
    // so the hint needs its own call.
    controller.hideShortcutHint();
    controller.setPhase(PillController::Phase::idle());
}

} // namespace PillCardParts

} // namespace talmora
