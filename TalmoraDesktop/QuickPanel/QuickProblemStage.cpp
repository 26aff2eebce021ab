/*
 * Explains why a rewrite failed and offers retry or copy, never both, beside "another". The
 * constructor builds both buttons and connects them to the controller; refresh() then sets the
 * message and picks the button to show from the current result.
 */
#include "QuickPanel/QuickProblemStage.h"

#include "Brand/Pieces.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "Model/AppModel.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickStageParts.h"
#include "QuickPanel/QuickTransformController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QuickProblemStage::QuickProblemStage(QuickTransformController &controller, QWidget *parent)
    : QuickStage(controller, parent),
      m_message(QuickStageParts::text(TypeScale::font(TypeScale::body), QuickKit::paper(), 1.5))
{
    // The right margin is 0 here because each row sets its own: 10 beside the close hint, 4 at the
    // end of the bar.
    QVBoxLayout *column = Pieces::column(this, 12, {14, 12, 0, 12});
    auto *messageRow = new QHBoxLayout;
    messageRow->setSpacing(9);
    messageRow->setContentsMargins(0, 0, 10, 0);
    messageRow->addWidget(
        new SymbolView(u"exclamationmark.circle.fill"_s, TypeScale::body, QuickKit::coral()), 0,
        Qt::AlignTop);
    m_message->setObjectName(u"mac.quick.message"_s);
    // The stretch gives the message the width that the icon and the close hint leave over.
    messageRow->addWidget(m_message, 1, Qt::AlignTop);
    messageRow->addWidget(QuickStageParts::closeHint(controller), 0, Qt::AlignTop);
    column->addLayout(messageRow);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->setContentsMargins(0, 0, 4, 0);
    QuickTransformController *target = &controller;
    m_retry = QuickStageParts::action(controller, QuickTransformController::retry, u"retry"_s,
                                      u"mac.quick.retry"_s);
    m_retry->setKey(u"return"_s);
    connect(m_retry, &QAbstractButton::clicked, target, [target] { target->retryProblem(); });
    bar->addWidget(m_retry);
    m_copy = QuickStageParts::action(controller, QuickTransformController::copy, u"copy"_s,
                                     u"mac.quick.copy"_s);
    connect(m_copy, &QAbstractButton::clicked, target, [target] { target->copyResult(); });
    bar->addWidget(m_copy);
    bar->addStretch(1);
    bar->addSpacing(8);
    bar->addWidget(QuickStageParts::anotherButton(controller));
    column->addLayout(bar);
}

void QuickProblemStage::refresh()
{
    const QuickTransformController &quick = controller();
    const std::optional<OperationResult> result = quick.currentResult();
    // The model's status takes precedence over the result's own message; with neither, the message
    // is empty.
    m_message->showText(
        quick.model().transformStatus().value_or(result ? result->message : QString()));
    const bool retry = result && result->retryTransform;
    m_retry->setVisible(retry);
    // Copy needs visible text and a result that cannot be retried. Without a result both buttons
    // are hidden and "another" remains.
    m_copy->setVisible(!retry && result && !result->visibleText().isEmpty());
    // The title returns to "copy" when the controller's copied timer clears the flag and
    // publishes.
    m_copy->setTitle(quick.copied() ? u"copied"_s : u"copy"_s);
}

} // namespace talmora
