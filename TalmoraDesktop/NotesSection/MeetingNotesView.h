#pragma once

#include "NotesSection/AccountNotesTheme.h"
#include "NotesSection/MeetingStage.h"

#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace talmora {

class AccountNotesView;
class AccountSync;
class AppModel;
class MeetingBar;
class MeetingProblem;
class MeetingSession;
class SharedStore;

// The main window's meetings section: the meeting bar above the account's notes at rest, and
// the stage over them while a meeting starts, records or is written up. It reads the session's
// published state and calls its operations; it keeps no state of its own.
class MeetingNotesView : public QWidget
{
    Q_OBJECT

public:
    // What the section is made of: the model's parts, or a test's.
    struct Parts
    {
        MeetingSession &meeting;
        SharedStore &store;
        AccountSync *sync = nullptr;
        // Why only the transcript will be saved, or none.
        std::function<std::optional<QString>()> transcriptOnly;
        // Keeps the stage still whatever the desktop says.
        bool reduceMotion = false;
    };

    static constexpr int fadeMilliseconds = 250;
    static constexpr QLatin1StringView promise{"the audio stays on this computer and is never "
                                               "kept. the transcript is sent only to write the "
                                               "notes."};

    MeetingNotesView(AppModel &model, QWidget *parent = nullptr);
    MeetingNotesView(Parts parts, QWidget *parent = nullptr);
    ~MeetingNotesView() override;

    // The stage's values for the session as it is now; none at rest.
    std::optional<MeetingStage::State> stageState() const;

    MeetingBar *bar() const { return m_bar; }
    AccountNotesView *notes() const { return m_notes; }
    MeetingStage *stage() const { return m_stage; }
    // The problem floating over the stage.
    QWidget *floatingProblem() const { return m_floating; }
    double stageOpacity() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void makeParts();
    void refresh();
    void refreshStage();
    void fadeStage(bool in);
    void placeFloating();
    double level() const;

    MeetingSession &m_meeting;
    std::function<std::optional<QString>()> m_transcriptOnly;
    AccountNotesTheme m_theme;
    QWidget *m_underneath = nullptr;
    QWidget *m_barMargin = nullptr;
    bool m_reduceMotion = false;
    MeetingBar *m_bar = nullptr;
    AccountNotesView *m_notes = nullptr;
    MeetingStage *m_stage = nullptr;
    QGraphicsOpacityEffect *m_stageOpacity = nullptr;
    QVariantAnimation *m_fade = nullptr;
    bool m_stageWanted = false;
    QWidget *m_floating = nullptr;
    MeetingProblem *m_floatingProblem = nullptr;
};

} // namespace talmora
