#pragma once

#include "NotesSection/AccountNotesTheme.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace talmora {

class MeetingSession;

// The meeting's problem: its text, "write notes" while the notes can be tried again at rest,
// and a dismiss mark that clears the problem.
class MeetingProblem : public QWidget
{
    Q_OBJECT

public:
    MeetingProblem(MeetingSession &meeting, const AccountNotesTheme &theme,
                   QWidget *parent = nullptr);

    // Shows the session's problem as it is now.
    void refresh();

    QLabel *text() const { return m_text; }
    QAbstractButton *dismissButton() const { return m_dismiss; }

private:
    MeetingSession &m_meeting;
    QLabel *m_text = nullptr;
    QAbstractButton *m_retry = nullptr;
    QAbstractButton *m_dismiss = nullptr;
};

} // namespace talmora
