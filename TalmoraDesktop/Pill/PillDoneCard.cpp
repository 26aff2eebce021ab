/*
 * Builds the row for a finished operation once and refills it from the controller in refreshFace.
 * The label comes from the phase's text, while undo depends on the operation controller's current
 * result. refreshFace stores that result's id, and a click on undo passes the stored id back.
 */
#include "Pill/PillDoneCard.h"

#include "Brand/Symbol.h"
#include "Model/OperationControls.h"
#include "Pill/PillCardParts.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace talmora {

PillDoneCard::PillDoneCard(PillController &controller, QWidget *parent)
    : PillCard(controller, u"mac.pill.doneCard"_s, true, parent)
{
    using namespace PillCardParts;
    // This stretch and the one at the end keep the row centred, with or without undo.
    QHBoxLayout *layout = row(face(), 12, {16, 0, 16, 0});
    layout->addStretch();
    layout->addWidget(new SymbolView(u"checkmark"_s, 14, PillKit::ink()));
    m_label = PillKit::label({}, PillKit::font(13), PillKit::ink());
    m_label->setObjectName(u"mac.pill.doneLabel"_s);
    layout->addWidget(m_label);
    m_undo = textButton(u"undo"_s, PillKit::font(11, QFont::Medium), PillKit::ink());
    m_undo->setObjectName(u"mac.pill.undo"_s);
    // Relies on refreshFace offering undo only when operations has delivered a result.
    connect(m_undo, &QAbstractButton::clicked, this,
            [this] { this->controller().environment().operations->undo(m_resultID); });
    layout->addWidget(m_undo);
    layout->addStretch();
}

void PillDoneCard::refreshFace()
{
    OperationControls *operations = controller().environment().operations;
    const std::optional<OperationResult> result = operations ? operations->result() : std::nullopt;
    PillCardParts::setText(m_label, controller().phase().text);
    // Without a receipt there is nothing to take back: the button is hidden and the id reset to
    // null.
    const bool undoable = result && result->receipt;
    m_resultID = undoable ? result->id : QUuid();
    m_undo->setVisible(undoable);
}

} // namespace talmora
