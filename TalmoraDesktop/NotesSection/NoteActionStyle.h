#pragma once

#include "NotesSection/AccountNotesTheme.h"

#include <QAbstractButton>

namespace talmora {

// The notes screens' main action: a capsule filled with the theme's focus colour, its title in
// the on-accent colour, at 80 % opacity while pressed. The whole capsule takes the press.
class NoteActionStyle : public QAbstractButton
{
    Q_OBJECT

public:
    // `symbol` names a system symbol drawn before the title, or is empty.
    NoteActionStyle(const QString &title, const QString &symbol, const AccountNotesTheme &theme,
                    QWidget *parent = nullptr);

    // The capsule's opacity in a pressed state.
    static double opacity(bool pressed) { return pressed ? 0.8 : 1.0; }
    QSize sizeHint() const override;
    void setTheme(const AccountNotesTheme &theme);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QString m_symbol;
    AccountNotesTheme m_theme;
};

} // namespace talmora
