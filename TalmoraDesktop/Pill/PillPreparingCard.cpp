/*
 * Shows that an operation is getting ready, with a cancel button and the route below. One card
 * serves both dictation and commands: the constructor creates the command mark and the pulsing
 * dots side by side, and refreshFace shows one of them and words the title to match.
 */
#include "Pill/PillPreparingCard.h"

#include "Brand/PulseDots.h"
#include "Pill/PillCardParts.h"
#include "Pill/PillCardTexts.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"
#include "Pill/PillRouteLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

PillPreparingCard::PillPreparingCard(PillController &controller, bool reducedMotion,
                                     QWidget *parent)
    : PillCard(controller, u"mac.pill.preparingCard"_s, true, parent)
{
    using namespace PillCardParts;
    QVBoxLayout *layout = column(face(), 0);
    auto *top = new QWidget;
    QHBoxLayout *topRow = row(top, 12, {16, 0, 16, 0});
    // This stretch and the one after the cancel button share the spare width, which keeps the
    // group centred as the title's length changes.
    topRow->addStretch();
    m_commandMark = PillKit::label(u"cmd"_s, PillKit::font(11, QFont::Medium), PillKit::ink());
    topRow->addWidget(m_commandMark);
    m_dots = new PulseDots(reducedMotion);
    topRow->addWidget(m_dots);
    // Empty until refreshFace fills it, since the wording depends on the running operation.
    m_title = PillKit::label({}, PillKit::font(13), PillKit::muted());
    m_title->setObjectName(u"mac.pill.title"_s);
    topRow->addWidget(m_title);
    auto *cancel = textButton(u"cancel"_s, PillKit::font(11, QFont::Medium), PillKit::muted());
    cancel->setObjectName(u"mac.pill.cancel"_s);
    connect(cancel, &QAbstractButton::clicked, this,
            [this] { cancelOperation(this->controller()); });
    topRow->addWidget(cancel);
    topRow->addStretch();
    layout->addWidget(fixedHeight(top, 40));
    m_route = new PillRouteLine(controller);
    layout->addWidget(m_route);
    // Takes any spare height, so the rows stay at the top of a taller card.
    layout->addStretch();
}

void PillPreparingCard::refreshFace()
{
    // Read once, so the mark, the dots and the title cannot disagree within one refresh.
    const bool command = PillCardTexts::commandRunning(controller());
    m_commandMark->setVisible(command);
    m_dots->setVisible(!command);
    PillCardParts::setText(m_title, command ? u"command · getting ready"_s : u"getting ready"_s);
    m_route->refresh();
}

} // namespace talmora
