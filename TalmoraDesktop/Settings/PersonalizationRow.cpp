#include "Settings/PersonalizationRow.h"

#include "Brand/Brand.h"
#include "Brand/ClampedText.h"
#include "Brand/SettingsKit.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// A line of a row, clamped to whole lines ending in "…"; the whole text stays its accessible
// name. It asks for no width of its own, so a long word or text never widens the list past its
// rows' buttons.
ClampedText *personalizationRowText(const QFont &font, SettingsKit::Tone tone, int maximumLines,
                                    QWidget *parent)
{
    auto *result = new ClampedText(QString(), font, QColor(), maximumLines, parent);
    SettingsKit::setTone(result, tone);
    QSizePolicy policy = result->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    result->setSizePolicy(policy);
    return result;
}

} // namespace

PersonalizationRow::PersonalizationRow(const QUuid &id, int detailLines, QWidget *parent)
    : QWidget(parent), m_id(id), m_title(personalizationRowText(TypeScale::font(TypeScale::body),
                                                                SettingsKit::Tone::ink, 2, this)),
      m_detail(personalizationRowText(TypeScale::font(TypeScale::caption), SettingsKit::Tone::muted,
                                      detailLines, this)),
      m_edit(new BrandButton(u"edit"_s, BrandButton::Kind::quiet, false, this)),
      m_delete(new SymbolButton(u"trash"_s, 16, 28, QString(), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    layout->addLayout(texts, 1);
    layout->addWidget(m_edit);
    m_delete->setColour(Brand::palette().secondaryText);
    layout->addWidget(m_delete);
    connect(m_edit, &QAbstractButton::clicked, this, [this] { Q_EMIT editClicked(m_id); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { Q_EMIT deleteClicked(m_id); });
}

void PersonalizationRow::showContent(const Content &content)
{
    // The accessible names keep the whole texts, as a clamped text is made with.
    for (const auto &[line, text] :
         {std::pair{m_title, content.title}, {m_detail, content.detail}}) {
        line->setText(text);
        line->setAccessibleName(text);
    }
    m_detail->setVisible(!content.detail.isEmpty());
    m_edit->setObjectName(content.namePrefix + u".edit."_s + content.title);
    const QString deleteLabel = u"delete "_s + content.title;
    m_delete->setObjectName(content.namePrefix + u".delete."_s + content.title);
    m_delete->setAccessibleName(deleteLabel);
    m_delete->setToolTip(Brand::exactText(deleteLabel));
    if (m_selected != content.selected) {
        m_selected = content.selected;
        update();
    }
}

QAbstractButton *PersonalizationRow::deleteButton() const
{
    return m_delete;
}

// The delete symbol's colour follows the appearance, as the texts' tones do.
void PersonalizationRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_delete->setColour(Brand::palette().secondaryText);
}

// The selected-row colour for the item in the form, the field colour else.
void PersonalizationRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const Brand::Palette colours = Brand::palette();
    painter.setBrush(m_selected ? colours.selectionFill : colours.surface);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace talmora
