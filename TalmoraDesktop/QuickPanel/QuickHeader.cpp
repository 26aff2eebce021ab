/*
 * Shows the text being rewritten and, beneath it, where that text is. The constructor lays out the
 * labels once; refresh fills them from the controller's model. Nothing here listens for changes,
 * so the owner has to call refresh after the model changes, and the place line is empty until the
 * first call.
 */
#include "QuickPanel/QuickHeader.h"

#include "Brand/Pieces.h"
#include "Brand/TypeScale.h"
#include "Model/AppModel.h"
#include "QuickPanel/QuickPieces.h"
#include "QuickPanel/QuickStageParts.h"
#include "QuickPanel/QuickTransformController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

// The header's source line: the selection's lines joined by single spaces.
QString headerSourceLine(const QString &source)
{
    static const QRegularExpression breaks(u"[\\n\\v\\f\\r\\x{0085}\\x{2028}\\x{2029}]+"_s);
    // Skipping empty parts means leading, trailing and repeated breaks add no spaces: "a\r\n\nb"
    // becomes "a b". Spaces inside a line are kept.
    QStringList pieces = source.split(breaks, Qt::SkipEmptyParts);
    return pieces.join(u' ');
}

} // namespace

QuickHeader::QuickHeader(QuickTransformController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller),
      m_source(QuickStageParts::text(TypeScale::font(TypeScale::body), QuickKit::paper(), 1.5, 2)),
      m_place(
          Pieces::label(QString(), TypeScale::font(TypeScale::caption), QuickKit::grey(), false))
{
    QVBoxLayout *column = Pieces::column(this, 5, {14, 12, 10, 11});
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_source->setObjectName(u"mac.quick.source"_s);
    top->addWidget(m_source, 1, Qt::AlignTop);
    top->addWidget(QuickStageParts::closeHint(controller), 0, Qt::AlignTop);
    column->addLayout(top);
    // The ignored width keeps a long destination name from widening the header.
    m_place->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_place->setObjectName(u"mac.quick.place"_s);
    column->addWidget(m_place);
}

void QuickHeader::refresh()
{
    const AppModel &model = m_controller.model();
    m_source->showText(headerSourceLine(model.transformSource()));
    QString place = model.transformingLastInsertion() ? u"last insertion"_s : u"selection"_s;
    // Without a destination name the line is just "selection" or "last insertion".
    if (const std::optional<QString> &name = model.transformDestinationName())
        place += u" in "_s + *name;
    m_place->setText(place);
}

} // namespace talmora
