#pragma once

#include "Draft/DraftEnvironment.h"
#include "Draft/ListeningRing.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace talmora {

class Elapsed;
class BrandButton;
class AppModel;
class ShortcutHint;
class WaveBars;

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
    DictationRow(AppModel &model, DraftEnvironment environment, QWidget *ringParent,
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
    // The shortcut hint while idle, else the live level (and while recording the clock and the
    // gesture hint): both are built once and shown by turns.
    void refreshStatus();
    void refreshShortcutHint();
    QWidget *makeCaptureStatus();
    void placeRing();
    QString dictateLabel() const;

    AppModel &m_model;
    DraftEnvironment m_environment;
    QHBoxLayout *m_row = nullptr;
    BrandButton *m_button = nullptr;
    QPointer<ListeningRing> m_ring;
    ShortcutHint *m_shortcutHint = nullptr;
    QWidget *m_captureStatus = nullptr;
    WaveBars *m_bars = nullptr;
    Elapsed *m_elapsed = nullptr;
    QLabel *m_gestureHint = nullptr;
    QToolButton *m_bringIn = nullptr;
};

} // namespace talmora
