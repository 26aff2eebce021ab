/*
 * Draws a sidebar row as a checkable button whose mark reports the section shown, not the last
 * click. The mark, font and colours are set together in setSelected, and a flag tells its own
 * toggles from those made elsewhere. A toggle from elsewhere is undone and turned into a click,
 * which leaves the choice to the click's listeners.
 */
#include "MainWindow/SectionRow.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

QString symbolOf(MainSection section)
{
    switch (section) {
    case MainSection::draft:
        return u"square.and.pencil"_s;
    case MainSection::history:
        return u"clock"_s;
    case MainSection::notes:
        return u"waveform"_s;
    }
    return u"square.and.pencil"_s;
}

} // namespace

SectionRow::SectionRow(MainSection section, QWidget *parent)
    : QAbstractButton(parent), m_section(section)
{
    setObjectName(u"mac.section."_s + section.toRaw());
    setCheckable(true);
    setAutoExclusive(false);
    setCursor(Qt::PointingHandCursor);
    setText(section.label());
    setAccessibleName(section.label());
    setToolTip(helpText(section));
    setFixedHeight(32);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    m_symbol = new SymbolView(symbolOf(section), 15, QColor(), this);
    m_symbol->setFixedWidth(18);
    row->addWidget(m_symbol);
    m_label = new QLabel(section.label(), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label);
    row->addStretch();
    // Gives the symbol, made with an invalid colour, its first real one; it needs both child
    // widgets and runs before the toggled handler exists.
    setSelected(false);
    // An assistive technology activates a checkable button by toggling it: that means the same
    // as a click, and the mark keeps following the navigation.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (m_selecting)
            return;
        // If an outside toggle turns the mark on, checked is true and setSelected(false) takes it
        // back. The click then reports the wish without moving the mark, since nextCheckState does
        // nothing.
        setSelected(!checked);
        click();
    });
}

QString SectionRow::helpText(MainSection section)
{
    return section.label() + u" "_s + section.shortcut().toString(QKeySequence::NativeText);
}

void SectionRow::setSelected(bool selected)
{
    // Checked: the row carries the selected state for assistive technologies.
    m_selecting = true;
    // The toggled signal fires inside this call, so the flag must be up around it, or the handler
    // would undo the change.
    setChecked(selected);
    m_selecting = false;
    const Brand::Palette colours = Brand::palette();
    m_symbol->setColour(selected ? colours.ink : colours.secondaryText);
    QFont font = QApplication::font();
    font.setPixelSize(14);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    m_label->setFont(font);
    QPalette labelPalette = m_label->palette();
    // Inside a button a label may draw with the button's text role.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        labelPalette.setColor(role, colours.ink);
    m_label->setPalette(labelPalette);
    update();
}

QSize SectionRow::sizeHint() const
{
    // The sidebar's 204 less the margins of 10 on either side of the rows gives 184.
    return {184, 32};
}

void SectionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    if (isChecked()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::palette().selectionFill);
        // Half the height as radius, 16 for a row of 32, makes the ends full half circles.
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    Brand::paintFocusRing(painter, *this, bounds);
}

} // namespace talmora
