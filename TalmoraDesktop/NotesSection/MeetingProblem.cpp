/*
 * Builds a row holding the session's problem text, a retry button and a dismiss button. The row
 * keeps no copy of the problem: clicks go straight to the session, and refresh() reads the result
 * back. Nothing here listens for session changes, so the owner has to call refresh() after each
 * one. The session is held by reference and must outlive the widget.
 */
#include "NotesSection/MeetingProblem.h"

#include "Brand/Brand.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "Meeting/MeetingSession.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace talmora {

MeetingProblem::MeetingProblem(MeetingSession &meeting, const AccountNotesTheme &theme,
                               QWidget *parent)
    : QWidget(parent), m_meeting(meeting)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_text = new QLabel(this);
    m_text->setObjectName(u"mac.meeting.problem"_s);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(TypeScale::font(TypeScale::body));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, theme.alarm);
    m_text->setPalette(palette);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    m_retry = new BrandButton(u"write notes"_s, BrandButton::Kind::quiet, false, this);
    m_retry->setObjectName(u"mac.meeting.retry"_s);
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_meeting.retryNotes(); });
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    // Kept in a typed local first, because m_dismiss is a plain QAbstractButton pointer without
    // setColour.
    auto *dismiss = new SymbolButton(u"xmark"_s, 10, 20, u"dismiss"_s, this);
    dismiss->setColour(theme.muted);
    dismiss->setObjectName(u"mac.meeting.problem.dismiss"_s);
    m_dismiss = dismiss;
    connect(m_dismiss, &QAbstractButton::clicked, this,
            [this] { m_meeting.setProblem(std::nullopt); });
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    refresh();
}

void MeetingProblem::refresh()
{
    // Without a problem the label becomes empty; the row does not hide itself.
    m_text->setText(m_meeting.problem().value_or(QString()));
    m_retry->setVisible(m_meeting.canRetry() && m_meeting.phase() == MeetingSession::Phase::idle);
}

} // namespace talmora
