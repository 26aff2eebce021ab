#pragma once

#include "NotesSection/AccountNotesTheme.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace talmora {

class MeetingProblem;
class MeetingSession;

// The card above the notes list: what meeting notes are, the start button (Ctrl+Shift+M) and,
// under a divider, the session's problem.
class MeetingBar : public QWidget
{
    Q_OBJECT

public:
    MeetingBar(MeetingSession &meeting, const AccountNotesTheme &theme, QWidget *parent = nullptr);

    // Why only the transcript will be saved, or none when the notes can be written.
    void setTranscriptOnly(const std::optional<QString> &reason);
    static QString description(const std::optional<QString> &transcriptOnly);

    MeetingProblem *problem() const { return m_problem; }
    QWidget *divider() const { return m_divider; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshProblem();

    MeetingSession &m_meeting;
    AccountNotesTheme m_theme;
    QWidget *m_strands = nullptr;
    QLabel *m_description = nullptr;
    QAbstractButton *m_start = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_problemBox = nullptr;
    MeetingProblem *m_problem = nullptr;
};

} // namespace talmora
