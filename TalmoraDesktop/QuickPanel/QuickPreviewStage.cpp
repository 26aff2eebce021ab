/*
 * Shows a finished rewrite for approval, stacked as title row, hairline, text, status line and
 * button row. The constructor builds the widgets once through buildTitle() and buildBar(), which
 * also set m_title, m_replace and m_copy; refresh() uses all three unchecked and so needs both to
 * have run. refresh() reads the controller and its model and writes their values into the existing
 * widgets. Clicks go the other way, straight to the controller.
 */
#include "QuickPanel/QuickPreviewStage.h"

#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "Model/AppModel.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickPreviewText.h"
#include "QuickPanel/QuickStageParts.h"
#include "QuickPanel/QuickTransformController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

using Look = QuickButton::Look;

QuickPreviewStage::QuickPreviewStage(QuickTransformController &controller, QWidget *parent)
    : QuickStage(controller, parent), m_text(new QuickPreviewText(controller)),
      m_status(QuickStageParts::statusLine())
{
    QVBoxLayout *column = Pieces::column(this, 0);
    column->addWidget(buildTitle());
    column->addWidget(QuickStageParts::hairline());
    column->addWidget(m_text);
    // The holder made by padded() is what refresh() shows and hides, so that the line's margins go
    // with it.
    column->addWidget(QuickStageParts::padded(m_status));
    column->addWidget(buildBar());
}

QScrollArea *QuickPreviewStage::scrollArea() const
{
    return m_text->scrollArea();
}

QWidget *QuickPreviewStage::buildTitle()
{
    auto *title = new QHBoxLayout;
    title->setSpacing(7);
    title->setContentsMargins(14, 0, 10, 0);
    m_title = Pieces::label(QString(), TypeScale::font(TypeScale::callout, QFont::DemiBold),
                            QuickKit::paper(), false);
    // Fixed at its size hint, the title leaves the spare width to the stretch, which pushes the
    // close hint to the right edge.
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_title->setObjectName(u"mac.quick.title"_s);
    title->addWidget(m_title);
    QLabel *preview =
        Pieces::label(u"preview"_s, TypeScale::font(TypeScale::caption), QuickKit::grey(), false);
    preview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    title->addWidget(preview);
    title->addStretch(1);
    title->addSpacing(8);
    title->addWidget(QuickStageParts::closeHint(controller()));
    return QuickStageParts::fixedHeight(title, 40);
}

// Replace and copy, then "another" on the right.
QWidget *QuickPreviewStage::buildBar()
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->setContentsMargins(14, 0, 4, 12);
    QuickTransformController *target = &controller();
    m_replace = QuickStageParts::action(controller(), QuickTransformController::replace,
                                        u"replace"_s, u"mac.quick.replace"_s);
    m_replace->setKey(u"return"_s);
    m_replace->setAccessibleName(u"replace selection, press return"_s);
    // With the controller as context object, the connection ends when either the button or the
    // controller is destroyed.
    connect(m_replace, &QAbstractButton::clicked, target, [target] { target->applyPreview(); });
    bar->addWidget(m_replace);
    m_copy = QuickStageParts::action(controller(), QuickTransformController::copy, u"copy"_s,
                                     u"mac.quick.copy"_s);
    connect(m_copy, &QAbstractButton::clicked, target, [target] { target->copyResult(); });
    bar->addWidget(m_copy);
    bar->addStretch(1);
    bar->addSpacing(8);
    bar->addWidget(QuickStageParts::anotherButton(controller()));
    return QuickStageParts::holding(bar);
}

void QuickPreviewStage::refresh()
{
    const QuickTransformController &quick = controller();
    const AppModel &model = quick.model();
    const std::optional<OperationResult> result = quick.currentResult();
    m_title->setText(model.transformActionTitle().value_or(u"preview"_s));
    // Without a result the text is emptied, so that no earlier rewrite stays in view.
    m_text->refresh(result ? result->text : QString());
    // Where the selection cannot take the rewrite, copying is the one way left: it comes first.
    const bool statusLine = quick.statusLineShown();
    m_status->setText(statusLine ? model.transformStatus().value_or(QString()) : QString());
    // The parent is the holder from padded(); hiding the line alone would leave its bottom margin
    // of 10 pixels.
    m_status->parentWidget()->setVisible(statusLine);
    m_replace->setVisible(!statusLine);
    // Copy takes over the prominent look and the return cap while replace is hidden, so one
    // visible button at a time carries them.
    m_copy->setLook(statusLine ? Look::prominent : Look::secondary);
    m_copy->setKey(statusLine ? u"return"_s : QString());
    m_copy->setAccessibleName(statusLine ? u"copy the rewrite, press return"_s : QString());
    m_copy->setTitle(quick.copied() ? u"copied"_s : u"copy"_s);
}

} // namespace talmora
