/*
 * Holds what the pill's cards share: a stretching face that the subclass fills and, if asked for,
 * a meeting line of fixed place below it. The constructor leaves the values unset, since
 * refreshFace is pure virtual until the subclass exists; refresh brings them in, and layOut then
 * settles the sizes.
 */
#include "Pill/PillCard.h"

#include "Pill/PillCardParts.h"
#include "Pill/PillController.h"
#include "Pill/PillMeetingLine.h"

#include <QVBoxLayout>

namespace talmora {

PillCard::PillCard(PillController &controller, const QString &name, bool meetingLine,
                   QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(name);
    QVBoxLayout *layout = PillCardParts::column(this, 0);
    m_face = new QWidget;
    layout->addWidget(m_face, 1);
    if (meetingLine) {
        m_meetingLine = new PillMeetingLine(controller, 26);
        m_meetingLine->hide();
        layout->addWidget(m_meetingLine);
    }
}

PillCard::~PillCard() = default;

void PillCard::refresh()
{
    refreshFace();
    if (m_meetingLine) {
        const bool meeting = m_controller.meetingPhase() != PillMeeting::Phase::idle;
        // The line gets its values before it is shown, so it does not appear with those of an
        // earlier meeting.
        if (meeting)
            m_meetingLine->refresh();
        m_meetingLine->setVisible(meeting);
    }
}

void PillCard::layOut()
{
    const auto layOutOne = [](QWidget *widget) {
        QLayout *own = widget->layout();
        if (!own)
            return;
        own->activate();
        // Off screen a widget hears of its new size only when it shows: its layout follows it
        // here.
        own->setGeometry(widget->contentsRect());
    };
    // findChildren lists a parent before its own children, so each inner layout is given a
    // rectangle that the outer one has already settled.
    layOutOne(this);
    for (QWidget *child : findChildren<QWidget *>())
        layOutOne(child);
}

} // namespace talmora
