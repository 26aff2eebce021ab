/*
 * Shows a meeting's line and, while the pointer hovers and a session exists, a row of controls
 * above it. The constructor creates every control; refreshFace then chooses the status text and
 * the button that fits the phase. Clicks go straight to the session, and the card keeps no copy of
 * the meeting's state, so it shows a change only at the next refresh.
 */
#include "Pill/PillMeetingCard.h"

#include "Pill/PillCardParts.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"
#include "Pill/PillMeetingLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

PillMeetingCard::PillMeetingCard(PillController &controller, QWidget *parent)
    : PillCard(controller, u"mac.pill.meetingCard"_s, false, parent)
{
    using namespace PillCardParts;
    QVBoxLayout *layout = column(face(), 0);
    m_controls = new QWidget;
    QHBoxLayout *controlRow = row(m_controls, 12, {16, 0, 16, 0});
    m_status = PillKit::label({}, PillKit::font(11), PillKit::muted());
    m_status->setObjectName(u"mac.pill.meetingStatus"_s);
    controlRow->addWidget(m_status);
    controlRow->addStretch();
    // The controls show only beside a session.
    const auto session = [this] { return this->controller().environment().meeting; };
    // Each click handler holds its own copy of the session lambda, which looks the session up at
    // click time. It does not check for null: refreshFace hides the whole row when there is no
    // session.
    m_stop = controlButton(u"Stop"_s, u"mac.pill.meeting.stop"_s);
    connect(m_stop, &QAbstractButton::clicked, this, [session] { session()->stop(std::nullopt); });
    m_cancel = controlButton(u"Cancel"_s, u"mac.pill.meeting.cancel"_s);
    connect(m_cancel, &QAbstractButton::clicked, this, [session] { session()->cancel(); });
    m_dismiss = controlButton(u"Dismiss"_s, u"mac.pill.meeting.dismiss"_s);
    connect(m_dismiss, &QAbstractButton::clicked, this,
            [session] { session()->setProblem(std::nullopt); });
    for (PillButton *button : {m_stop, m_cancel, m_dismiss})
        controlRow->addWidget(button);
    layout->addWidget(fixedHeight(m_controls, 42));
    m_line = new PillMeetingLine(controller, 42);
    layout->addWidget(m_line);
}

PillButton *PillMeetingCard::controlButton(const QString &title, const QString &name)
{
    PillButton *button =
        PillCardParts::textButton(title, PillKit::font(12, QFont::Medium), PillKit::ink());
    button->setObjectName(name);
    return button;
}

void PillMeetingCard::refreshFace()
{
    PillMeeting *meeting = controller().environment().meeting;
    // Refreshed before the early return below, since the line shows without hover too.
    m_line->refresh();
    const bool controls = controller().hovering() && meeting;
    m_controls->setVisible(controls);
    if (!controls)
        return;
    QString status = u"Microphone · no computer audio heard yet"_s;
    // A problem outranks the audio state, so it is reported even when computer audio has been
    // heard.
    if (meeting->problem())
        status = u"Check notes · attention needed"_s;
    else if (meeting->hearsSystemAudio())
        status = u"Microphone + computer audio"_s;
    PillCardParts::setText(m_status, status);
    const PillMeeting::Phase phase = meeting->phase();
    // At most one button shows: stop while recording, cancel while starting, dismiss when idle.
    // While writing there is none, as the meeting has already ended and is being saved.
    m_stop->setVisible(phase == PillMeeting::Phase::recording);
    m_cancel->setVisible(phase == PillMeeting::Phase::starting);
    m_dismiss->setVisible(phase == PillMeeting::Phase::idle);
}

} // namespace talmora
