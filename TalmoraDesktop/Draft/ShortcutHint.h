#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;

namespace talmora {

// The idle dictation hint: "press and hold" with every key cap of the dictation shortcut when
// that fits the width it is given, else "hold" with one key cap of the shortcut's name; then
// "or double-tap for hands-free". It is the first item of its row to give up width.
class ShortcutHint : public QWidget
{
    Q_OBJECT

public:
    ShortcutHint(const QStringList &keyCaps, const QString &label, const QString &spokenKeyCaps,
                 QWidget *parent = nullptr);

    bool showsLongForm() const;
    // The shortcut's keys changed: the same hint shows the new caps.
    void setKeys(const QStringList &keyCaps, const QString &label, const QString &spokenKeyCaps);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void chooseForm();

    QWidget *m_long = nullptr;
    QWidget *m_short = nullptr;
    QHBoxLayout *m_longCaps = nullptr;
    QHBoxLayout *m_shortCaps = nullptr;
    QWidget *m_handsFree = nullptr;
};

} // namespace talmora
