/*
 * Shows the meeting's phase as one row: a dot, a title, the elapsed time while recording, and a
 * button that opens the notes. The constructor creates all parts and ends with a refresh, so the
 * line is right before its owner first calls refresh(). The controller is held by reference and
 * must outlive the line.
 */
#include "Pill/PillMeetingLine.h"

#include "Brand/Elapsed.h"
#include "Pill/PillCardParts.h"
#include "Pill/PillController.h"
#include "Pill/PillKit.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

QString meetingLineTitle(PillMeeting::Phase phase)
{
    switch (phase) {
    case PillMeeting::Phase::recording:
        return u"Meeting"_s;
    case PillMeeting::Phase::starting:
        return u"Starting meeting…"_s;
    case PillMeeting::Phase::writing:
        return u"Saving meeting…"_s;
    case PillMeeting::Phase::idle:
        break;
    }
    // Idle lands here, because a line shown without a running meeting is there to report
    // something. With no default case, the compiler can warn when a new phase is not handled.
    return u"Meeting needs attention"_s;
}

} // namespace

PillMeetingLine::PillMeetingLine(PillController &controller, int height, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    using namespace PillCardParts;
    setObjectName(u"mac.pill.meetingLine"_s);
    // A click beside its button is no click on the card it sits in.
    setAttribute(Qt::WA_NoMousePropagation);
    QHBoxLayout *layout = row(this, 8, {16, 0, 16, 0});
    // A dot's colour is fixed at construction, so there are two, and refresh() shows one or the
    // other.
    m_recordingDot = new PillDot(PillKit::alert());
    m_quietDot = new PillDot(PillKit::muted());
    layout->addWidget(m_recordingDot);
    layout->addWidget(m_quietDot);
    const QFont font = PillKit::font(12, QFont::Medium);
    m_title = PillKit::label({}, font, PillKit::ink());
    layout->addWidget(m_title);
    m_elapsed = new Elapsed(std::nullopt, font);
    layout->addWidget(m_elapsed);
    layout->addStretch();
    auto *open = textButton(u"Open notes"_s, font, PillKit::ink());
    open->setObjectName(u"mac.pill.meeting.open"_s);
    connect(open, &QAbstractButton::clicked, this, [this] { m_controller.onOpenMeeting(); });
    layout->addWidget(open);
    fixedHeight(this, height);
    // Must come last: refresh() uses the dots, the title and the elapsed time, which are null
    // until created above.
    refresh();
}

void PillMeetingLine::refresh()
{
    PillMeeting *meeting = m_controller.environment().meeting;
    // A missing session counts as idle. Recording therefore implies a session, which is why the
    // start time below is read without another null check.
    const PillMeeting::Phase phase = meeting ? meeting->phase() : PillMeeting::Phase::idle;
    const bool recording = phase == PillMeeting::Phase::recording;
    m_recordingDot->setVisible(recording);
    m_quietDot->setVisible(!recording);
    PillCardParts::setText(m_title, meetingLineTitle(phase));
    // The start time is set before the clock is shown, so an earlier meeting's time does not
    // appear first.
    if (recording)
        m_elapsed->setSince(meeting->since());
    m_elapsed->setVisible(recording);
}

} // namespace talmora
