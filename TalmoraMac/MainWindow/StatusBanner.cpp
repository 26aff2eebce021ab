/*
 * Shows the model's status message in a card and hides itself when there is none. The model alone
 * holds the message: the dismiss button clears it there, and the model's change signal brings the
 * banner up to date through refresh().
 */
#include "MainWindow/StatusBanner.h"

#include "Brand/MacBrand.h"
#include "Brand/MacSymbol.h"
#include "Model/MacModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The card around the row: 28 points of space at the sides and 14 below.
constexpr QMargins outside{28, 0, 28, 14};

} // namespace

StatusBanner::StatusBanner(MacModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *row = new QHBoxLayout(this);
    // The layout adds the card's own padding to the space around it, giving 44 at the sides, 10
    // above and 24 below.
    row->setContentsMargins(outside + QMargins(16, 10, 16, 10));
    row->setSpacing(10);
    m_text = new QLabel(this);
    m_text->setObjectName(u"mac.status"_s);
    // Plain text shows a message that contains markup as it was written.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, MacBrand::palette().ink);
    m_text->setPalette(textPalette);
    row->addWidget(m_text, 1, Qt::AlignTop);
    row->addSpacing(8);
    m_dismiss = new MacSymbolButton(MacSymbol::xmark, 10, 20, u"dismiss status"_s, this);
    m_dismiss->setColour(MacBrand::palette().secondaryText);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_dismiss, &QAbstractButton::clicked, this,
            [this] { m_model.setMessage(std::nullopt); });
    connect(&m_model, &MacModel::messageChanged, this, &StatusBanner::refresh);
    // The model may hold a message from before the connection was made.
    refresh();
}

void StatusBanner::refresh()
{
    const std::optional<QString> &message = m_model.message();
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

void StatusBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MacBrand::Palette colours = MacBrand::palette();
    // The same margins the layout counts in, so the card lies around the text and the button.
    const QRectF card = QRectF(rect()).marginsRemoved(outside.toMarginsF());
    const QPainterPath shape = MacBrand::cardShape(card);
    painter.fillPath(shape, colours.surface);
    // A 1-point hairline inside the card's edge.
    painter.setPen(QPen(colours.hairline, 1));
    // A stroke lies half on each side of its path; an inset of half the pen's width keeps all of
    // it within the card.
    painter.drawPath(MacBrand::cardShape(card.adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace talmora
