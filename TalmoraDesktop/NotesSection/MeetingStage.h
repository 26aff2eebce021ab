#pragma once

#include "Meeting/MeetingStageLine.h"
#include "NotesSection/AccountNotesTheme.h"

#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace talmora {

class MeetingPillStyle;
class StrandField;

// The running meeting, full size: what is listened to, the strands following the sound level,
// the phase in the display type with the elapsed clock, the live transcript, stop or cancel,
// and the privacy line. It takes plain values and actions, never a session; its two timers run
// only while it is shown.
class MeetingStage : public QWidget
{
    Q_OBJECT

public:
    enum class Phase
    {
        starting,
        listening,
        writing
    };

    using Line = MeetingStageLine;

    // What the stage shows; the caller sets it whenever anything changes.
    struct State
    {
        Phase phase = Phase::starting;
        std::optional<QDateTime> since;
        QList<Line> lines;
        QString partial;
        QString source;
        QString promise;

        friend bool operator==(const State &, const State &) = default;
    };

    static constexpr int strandMilliseconds = 80;
    static constexpr int clockMilliseconds = 1000;
    // A new phase title cross-fades with the old, and the clock's changed digits count up, this
    // fast; both change at once under reduced motion.
    static constexpr int phaseFadeMilliseconds = 250;
    static constexpr int clockCountMilliseconds = 300;

    MeetingStage(const AccountNotesTheme &theme, std::function<double()> level,
                 const QString &stopIdentifier, std::function<void()> onStop,
                 std::function<void()> onCancel, bool reduceMotion, QWidget *parent = nullptr);
    ~MeetingStage() override;

    void setState(const State &state);
    const State &state() const { return m_state; }
    // The clock the elapsed time is read from; the system clock unless a test sets one.
    void setClock(std::function<QDateTime()> now);

    static QString phaseTitle(Phase phase);
    QString elapsedText() const;
    bool timersRunning() const;
    // The recording dot's opacity now.
    double dotOpacity() const;

    QVariantAnimation *titleFade() const { return m_titleFade; }
    QVariantAnimation *clockCount() const { return m_clockCount; }
    QLabel *phaseLine() const { return m_phaseLine; }
    QLabel *placeholder() const { return m_placeholder; }
    QAbstractButton *stopButton() const;
    QAbstractButton *cancelButton() const;
    QWidget *spinner() const { return m_spinner; }
    // The transcript's rows as shown: their stamps and texts, the partial row last.
    QList<std::pair<QString, QString>> shownRows() const;
    QScrollArea *transcript() const { return m_scroll; }
    StrandField *strands() const { return m_strands; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeTopBar();
    QWidget *makeStage();
    QWidget *makeTranscript();
    QWidget *makeControls();
    QVariantAnimation *progressAnimation(int milliseconds, const std::function<void(double)> &step);
    bool moves(const QWidget *changed) const;
    void refreshPhase();
    void showTitle(const QString &title);
    void refreshTranscript(bool linesChanged, bool partialChanged);
    void refreshClock();
    void refreshTimers();
    void strandTick();
    void scrollToEnd(bool animated);

    AccountNotesTheme m_theme;
    std::function<double()> m_level;
    std::function<void()> m_onStop;
    std::function<void()> m_onCancel;
    bool m_reduceMotion;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    State m_state;
    bool m_everShown = false;

    QTimer m_strandTimer;
    QTimer m_clockTimer;
    QVariantAnimation *m_pulse = nullptr;
    QVariantAnimation *m_scrolling = nullptr;
    QVariantAnimation *m_titleFade = nullptr;
    QVariantAnimation *m_clockCount = nullptr;

    QWidget *m_dot = nullptr;
    QLabel *m_source = nullptr;
    StrandField *m_strands = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_phaseLine = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_placeholder = nullptr;
    MeetingPillStyle *m_cancel = nullptr;
    MeetingPillStyle *m_stop = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_promise = nullptr;
};

} // namespace talmora
