#pragma once

#include "Draft/DraftEnvironment.h"
#include "Draft/ListeningRing.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace talmora {

class MacButton;
class MacModel;
class ShortcutHint;

// The draft's first row: the start/stop button (with the listening rings behind it while the
// microphone listens), the shortcut hint while idle or the live level and gesture hint while
// capturing, and the "bring in" menu. It keeps no state of its own: everything follows the
// model's capture state.
class DictationRow : public QWidget
{
    Q_OBJECT

public:
    // The rings are drawn on `ringParent` (the section), under this row, so that they can reach
    // beyond the row's height.
    DictationRow(MacModel &model, DraftEnvironment environment, QWidget *ringParent,
                 QWidget *parent = nullptr);

    // The button's title, symbol and enabled state by capture state.
    struct ButtonLook
    {
        QString title;
        QString symbol;
        bool enabled = true;
    };
    static ButtonLook buttonLook(int captureState);

    QString buttonHelp() const;
    QString gestureHint() const;
    QString bringInSelectionTitle() const;
    ListeningRing *ring() const { return m_ring; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildStatus();
    QWidget *makeCaptureStatus();
    QWidget *makeShortcutHint();
    void placeRing();
    QString dictateLabel() const;

    MacModel &m_model;
    DraftEnvironment m_environment;
    QHBoxLayout *m_row = nullptr;
    MacButton *m_button = nullptr;
    QPointer<ListeningRing> m_ring;
    QPointer<QWidget> m_status;
    QToolButton *m_bringIn = nullptr;
    // What the status area was built for: capture state, recording start, held, hint keys.
    QString m_statusKey;
};

} // namespace talmora
