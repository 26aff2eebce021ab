/*
 * Shows the end of a rewrite as one row: a check mark, then either "replaced" with an undo button
 * or, while the controller is undoing, the result's message. The constructor builds the pieces
 * once and wires the button to the controller's undo. After that refresh only reads the
 * controller's current result and undoing flag and switches texts and visibility, so it has to run
 * whenever those change.
 */
#include "QuickPanel/QuickDoneStage.h"

#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickStageParts.h"
#include "QuickPanel/QuickTransformController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QuickDoneStage::QuickDoneStage(QuickTransformController &controller, QWidget *parent)
    : QuickStage(controller, parent), m_undone(new QWidget),
      m_message(QuickStageParts::text(TypeScale::font(TypeScale::body), QuickKit::paper(), 1.5)),
      m_replaced(
          Pieces::label(u"replaced"_s, TypeScale::font(TypeScale::body), QuickKit::paper(), false)),
      m_undo(new QuickButton(QuickButton::Look::secondary, QuickTransformController::undoControl,
                             u"undo"_s, controller))
{
    QHBoxLayout *row = Pieces::row(this, 10, {14, 0, 9, 0});
    auto *check = new QuickGlyph(u"\u2713"_s, TypeScale::font(TypeScale::callout, QFont::Bold),
                                 QuickKit::paper());
    check->setObjectName(u"mac.quick.check"_s);
    row->addWidget(check);
    m_message->setObjectName(u"mac.quick.message"_s);
    m_message->setFixedWidth(250);
    QVBoxLayout *padded = Pieces::column(m_undone, 0, {0, 10, 0, 10});
    padded->addWidget(m_message, 0, Qt::AlignTop);
    row->addWidget(m_undone);
    m_replaced->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_replaced->setObjectName(u"mac.quick.replaced"_s);
    row->addWidget(m_replaced);
    m_undo->setObjectName(u"mac.quick.undo"_s);
    QuickTransformController *target = &controller;
    // The controller is also the connection's context object, so the connection ends with it and
    // the captured pointer is not used afterwards.
    connect(m_undo, &QAbstractButton::clicked, target, [target] { target->undo(); });
    row->addWidget(m_undo);
    setMinimumHeight(44);
}

void QuickDoneStage::refresh()
{
    const QuickTransformController &quick = controller();
    const std::optional<OperationResult> result = quick.currentResult();
    const bool undoing = quick.undoing();
    m_message->showText(result ? result->message : QString());
    m_undone->setVisible(undoing);
    m_replaced->setVisible(!undoing);
    // Undo needs a result that carries a receipt; without one "replaced" stands alone. The button
    // is hidden while undoing, so it cannot be clicked twice.
    m_undo->setVisible(!undoing && result && result->receipt);
}

} // namespace talmora
