/*
 * Stacks the selection's header, a hairline and a row of dots and text in a column, and on refresh
 * asks the controller which step is under way. The page keeps no state of its own: the words are
 * worked out anew at each refresh, so a step change shows only once refresh is called.
 */
#include "QuickPanel/QuickWorkingStage.h"

#include "Brand/Pieces.h"
#include "Brand/PulseDots.h"
#include "Brand/TypeScale.h"
#include "QuickPanel/QuickHeader.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickStageParts.h"
#include "QuickPanel/QuickTransformController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QuickWorkingStage::QuickWorkingStage(QuickTransformController &controller, QWidget *parent)
    : QuickStage(controller, parent), m_header(new QuickHeader(controller)),
      m_label(Pieces::label(QString(), TypeScale::font(TypeScale::body), QuickKit::paper(), false))
{
    QVBoxLayout *column = Pieces::column(this, 0);
    column->addWidget(m_header);
    column->addWidget(QuickStageParts::hairline());
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(14, 0, 14, 0);
    // Built once, the dots follow the desktop's motion setting themselves.
    row->addWidget(new PulseDots(controller.keepsStill()));
    // The ignored width keeps a long text from widening the panel; the stretch below gives the
    // label what the dots leave.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_label->setObjectName(u"mac.quick.working"_s);
    row->addWidget(m_label, 1);
    column->addWidget(QuickStageParts::fixedHeight(row, 46));
}

void QuickWorkingStage::refresh()
{
    m_header->refresh();
    const QuickTransformController &quick = controller();
    // Undoing is asked about only while inserting; before that the controller's own working label
    // is shown.
    m_label->setText(quick.inserting() ? (quick.undoing() ? u"restoring the original"_s
                                                          : u"replacing the selection"_s)
                                       : quick.workingLabel());
}

} // namespace talmora
