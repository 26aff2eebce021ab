#pragma once

#include "NotesSection/AccountNotesTheme.h"

#include <QAbstractButton>

namespace talmora {

// The meeting's capsule button: prominent (filled with the focus colour, the title in the
// on-accent colour) or outlined (transparent, a muted border, the rule colour while pressed);
// compact ones are smaller. The whole capsule takes clicks.
class MeetingPillStyle : public QAbstractButton
{
    Q_OBJECT

public:
    MeetingPillStyle(const QString &title, const AccountNotesTheme &theme, bool prominent,
                     bool compact, QWidget *parent = nullptr);

    // A small stop square before the title, in the title's colour.
    void setStopSquare(bool shown);
    void setTheme(const AccountNotesTheme &theme);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QFont titleFont() const;

    AccountNotesTheme m_theme;
    bool m_prominent;
    bool m_compact;
    bool m_stopSquare = false;
};

} // namespace talmora
