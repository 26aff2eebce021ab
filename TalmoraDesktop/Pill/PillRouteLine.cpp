/*
 * Shows up to three stacked lines about the route that the controller and its model report, with
 * one further text as both tooltip and accessible name. It connects to no signals, so its owner
 * has to call refresh() when these values change.
 */
#include "Pill/PillRouteLine.h"

#include "Brand/Brand.h"
#include "Pill/PillCardParts.h"
#include "Pill/PillCardTexts.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

PillRouteLine::PillRouteLine(PillController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(u"mac.pill.route"_s);
    QVBoxLayout *layout = PillCardParts::column(this, 2, {16, 0, 16, 7});
    const QFont font = PillKit::font(11);
    m_format = PillKit::label({}, font, PillKit::ink());
    m_speech = PillKit::label({}, font, PillKit::muted());
    m_processing = PillKit::label({}, font, PillKit::ink());
    layout->addWidget(m_format);
    layout->addWidget(m_speech);
    layout->addWidget(m_processing);
    layout->addStretch();
    // Gives the labels, the tooltip and the height their first values, so the line is complete
    // before its owner refreshes it.
    refresh();
}

void PillRouteLine::refresh()
{
    using namespace PillCardParts;
    const bool command = PillCardTexts::commandRunning(m_controller);
    AppModel &model = m_controller.model();
    const QString accessibility = PillCardTexts::routeAccessibilityText(m_controller);
    // Names of formats and applications come from outside: never read as markup.
    const QString tip = Brand::exactText(accessibility);
    if (toolTip() != tip)
        setToolTip(tip);
    PillCardParts::setAccessibleName(this, accessibility);
    m_format->setVisible(!command);
    if (!command)
        setText(m_format, model.formatSummary());
    setText(m_speech, model.speechRouteSummary());
    setText(m_processing, PillCardTexts::routeText(m_controller));
    // The height follows the lines shown: 52 with the format, 36 for a command, which hides that
    // line and gives back its 16.
    fixedHeight(this, command ? 36 : 52);
}

} // namespace talmora
