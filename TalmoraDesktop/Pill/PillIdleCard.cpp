/*
 * Builds the idle pill's face once and afterwards refreshes only what can change: the shortcut
 * named in the tooltip, and the route line. The buttons act through the controller's environment,
 * which is read at each click rather than kept, so a session or callback set after construction is
 * still found.
 */
#include "Pill/PillIdleCard.h"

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

PillIdleCard::PillIdleCard(PillController &controller, QWidget *parent)
    : PillCard(controller, u"mac.pill.idleCard"_s, true, parent)
{
    using namespace PillCardParts;
    QVBoxLayout *layout = column(face(), 0);
    auto *buttons = new QWidget;
    QHBoxLayout *buttonRow = row(buttons, 24);
    buttonRow->addStretch();
    // Kept as a member because refreshFace rewrites its tooltip; the meeting button never changes
    // after construction and stays local.
    m_dictate = textButton(u"Dictate"_s, PillKit::font(13, QFont::Medium), PillKit::ink());
    m_dictate->setSymbol(u"mic.fill"_s);
    m_dictate->setHeight(30);
    m_dictate->setObjectName(u"mac.pill.dictate"_s);
    // Inside the lambda, this->controller() is needed because the constructor's parameter of the
    // same name hides the method. The callback may be unset, and the click then does nothing.
    connect(m_dictate, &QAbstractButton::clicked, this, [this] {
        if (this->controller().environment().toggleDictation)
            this->controller().environment().toggleDictation();
    });
    auto *meeting =
        textButton(u"Meeting notes"_s, PillKit::font(13, QFont::Medium), PillKit::ink());
    meeting->setSymbol(u"record.circle"_s);
    meeting->setHeight(30);
    meeting->setObjectName(u"mac.pill.meeting.start"_s);
    connect(meeting, &QAbstractButton::clicked, this, [this] {
        PillMeeting *session = this->controller().environment().meeting;
        if (session)
            session->start();
        // The phase is read after start(), so idle here means the meeting did not start. The
        // meeting window then opens, as it does when there is no session at all; a successful
        // start leaves it closed.
        if (!session || session->phase() == PillMeeting::Phase::idle)
            this->controller().onOpenMeeting();
    });
    buttonRow->addWidget(m_dictate);
    buttonRow->addWidget(meeting);
    buttonRow->addStretch();
    // The row's height matches the 30 set on both buttons, so change the three together.
    layout->addWidget(fixedHeight(buttons, 30));
    QLabel *hint = PillKit::label(u"double-tap to start or stop hands-free"_s, PillKit::font(11),
                                  PillKit::muted());
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(fixedHeight(hint, 18));
    m_route = new PillRouteLine(controller);
    layout->addWidget(m_route);
}

void PillIdleCard::refreshFace()
{
    const QString key = PillCardTexts::shortcutLabel(controller(), false);
    const QString tip = u"press and hold "_s + key + u" to talk; release to finish"_s + u". "_s +
                        u"double-press "_s + key +
                        u" for hands-free; double-press again to finish"_s;
    // Qt sends a tooltip change event on every set, even for the same text, so an unchanged tip is
    // left alone.
    if (m_dictate->toolTip() != tip)
        m_dictate->setToolTip(tip);
    m_route->refresh();
}

} // namespace talmora
