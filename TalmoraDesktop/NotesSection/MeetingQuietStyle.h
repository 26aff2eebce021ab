#pragma once

#include "NotesSection/AccountNotesTheme.h"

#include <QAbstractButton>

namespace talmora {

// The light text button of the meeting note's bar: its title alone in the ink colour, at 60 %
// opacity while pressed; the whole rectangle takes clicks.
class MeetingQuietStyle : public QAbstractButton
{
    Q_OBJECT

public:
    MeetingQuietStyle(const QString &title, const AccountNotesTheme &theme,
                      QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;

    AccountNotesTheme m_theme;
};

} // namespace talmora
