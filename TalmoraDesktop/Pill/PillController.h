#pragma once

#include "Model/AppModel.h"
#include "Pill/PillGeometry.h"
#include "Pill/PillMeeting.h"
#include "Pill/PillRecoveryAction.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace talmora {

class Shortcuts;
class OperationControls;
class PillPanel;

// The one object behind the dictation pill, on the main thread: it turns the model's capture
// state and outcome and the meeting's phase and problem into the pill's phase, decides when the
// panel shows and where, and owns every delay of the pill as a named single-shot timer.
class PillController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(bool hovering READ hovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool shortcutHintVisible READ shortcutHintVisible NOTIFY shortcutHintVisibleChanged)
    Q_PROPERTY(QSize canvas READ canvas NOTIFY canvasChanged)
    Q_PROPERTY(bool idleVisible READ idleVisible WRITE setIdleVisible NOTIFY idleVisibleChanged)

public:
    using Placement = PillPlacement;

    // What the pill shows; the result text, the done label or the error message as payload.
    struct Phase
    {
        enum class Kind
        {
            result,
            done,
            error,
            idle,
            preparing,
            listening,
            finishing
        };

        Kind kind = Kind::idle;
        QString text;

        static Phase result(const QString &text) { return {Kind::result, text}; }
        static Phase done(const QString &label) { return {Kind::done, label}; }
        static Phase error(const QString &message) { return {Kind::error, message}; }
        static Phase idle() { return {Kind::idle, {}}; }
        static Phase preparing() { return {Kind::preparing, {}}; }
        static Phase listening() { return {Kind::listening, {}}; }
        static Phase finishing() { return {Kind::finishing, {}}; }

        friend bool operator==(const Phase &, const Phase &) = default;
    };

    static constexpr QLatin1StringView idleKey{"pill.idle"};
    static constexpr QLatin1StringView placementKey{"pill.placement"};
    // Posted on the default notification centre by the settings page after it wrote one of the
    // two keys; answered by reloadDefaults.
    static constexpr QLatin1StringView preferencesNotification{"talmora.mac.pillPreferences"};
    static constexpr QLatin1StringView noWordsText{"no words were heard. try again."};
    static constexpr QLatin1StringView copyFailedText{"copy failed."};
    static constexpr QLatin1StringView insertedLabel{"inserted"};
    static constexpr QLatin1StringView pastedLabel{"pasted"};

    static constexpr std::chrono::milliseconds hideDelay{180};
    static constexpr std::chrono::milliseconds doneDismissal{6000};
    static constexpr std::chrono::milliseconds errorDismissal{7000};
    static constexpr std::chrono::milliseconds copyFailureDismissal{6000};
    static constexpr std::chrono::milliseconds hoverDismissalRetry{1500};
    static constexpr std::chrono::milliseconds orderOutDelay{450};
    static constexpr std::chrono::milliseconds shrinkDelay{520};
    static constexpr std::chrono::milliseconds copiedFeedback{1600};
    static constexpr std::chrono::milliseconds shortcutHintDuration{2500};

    // The pill's collaborators besides the model; tests replace them.
    struct Environment
    {
        // The operation controller; none counts as at rest without a result.
        OperationControls *operations = nullptr;
        // The meeting session; none counts as an idle meeting without a problem.
        PillMeeting *meeting = nullptr;
        // The shortcuts whose keys the cards name.
        const Shortcuts *shortcuts = nullptr;
        // The screens in the system's order, and the pointer, in global coordinates.
        std::function<QList<PillScreen>()> screens;
        std::function<QPoint()> pointer;
        // The model's dictation toggle and its copy of a result by id (true when copied).
        std::function<void()> toggleDictation;
        std::function<bool(const QUuid &)> copyResult;
        // Opens the desktop's sound settings, the microphone's place on this system.
        std::function<void()> openSoundSettings;

        // The desktop's screens, pointer and sound settings; the application sets the rest.
        static Environment live();
    };

    PillController(AppModel &model, Environment environment, QObject *parent = nullptr);
    ~PillController() override;

    // Set by the application before bind.
    std::function<void()> onOpen = [] {};
    std::function<void()> onOpenMeeting = [] {};
    std::function<void(bool)> onIdleHover = [](bool) {};
    // The application is active and its main window or rewrite palette is the key window.
    std::function<bool()> isWindowFront = [] { return false; };

    AppModel &model() const { return m_model; }
    const Environment &environment() const { return m_environment; }

    // Subscribes to the model, the meeting and the desktop, and lays the pill out once.
    void bind();

    const Phase &phase() const { return m_phase; }
    // The one way the phase changes.
    void setPhase(const Phase &phase);
    bool isPresented() const { return m_isPresented; }
    bool hovering() const { return m_hovering; }
    bool shortcutHintVisible() const { return m_shortcutHintVisible; }
    QSize canvas() const { return m_canvas; }
    const std::optional<QDateTime> &listeningSince() const { return m_listeningSince; }
    const std::optional<QUuid> &copied() const { return m_copied; }
    PillMeeting::Phase meetingPhase() const { return m_meetingPhase; }
    const std::optional<QString> &meetingProblem() const { return m_meetingProblem; }
    // A meeting runs or has something to say.
    bool meetingShowing() const;

    bool idleVisible() const { return m_idleVisible; }
    void setIdleVisible(bool visible);
    Placement placement() const { return m_placement; }
    void setPlacement(Placement placement);

    void showShortcutHint();
    void hideShortcutHint();
    void scheduleDismiss(std::chrono::milliseconds delay);
    // The result card's insert keeps the card up until the insertion's outcome.
    void cancelDismissal();
    void updatePresentation();

    // Placement and geometry.
    const std::optional<PillScreen> &screen() const { return m_screen; }
    // The placement the pill is laid out for: the setting when the screen was last chosen.
    Placement layoutPlacement() const { return m_layout; }
    PillPanel *panel() const { return m_panel.get(); }
    void refreshScreen();
    QSize canvasSize() const;
    void resizeCanvas();
    void layoutPanel();
    void makePanel();
    // Where the pointer counts as on the pill, in the panel's coordinates: the body as drawn
    // now (the card, or the collapsed bar and 10 around it while idle).
    QRect hitRect() const;
    // The pointer in the panel's coordinates, or none when it left the panel.
    void pointerMoved(const std::optional<QPoint> &point);
    void setHoverIntent(bool inside);
    void applyHover(bool hovering);
    void reloadDefaults();

    // Actions of the cards.
    void copyResult(const QUuid &id);
    void openPrivacySettings(PillRecoveryAction action);

Q_SIGNALS:
    void phaseChanged();
    void isPresentedChanged();
    void hoveringChanged();
    void shortcutHintVisibleChanged();
    void canvasChanged();
    void listeningSinceChanged();
    void copiedChanged();
    void meetingPhaseChanged();
    void meetingProblemChanged();
    void idleVisibleChanged();
    void placementChanged();

private:
    void applyCaptureState(AppModel::CaptureState state);
    void outcomeChanged();
    void showOutcome(const AppModel::Outcome &outcome);
    void showError(const QString &message);
    void meetingChanged();
    void relayout();
    void watchScreen(QScreen *screen);
    bool operationsAtRest() const;
    void dismissExpired();
    void persistIdleVisible();
    void applyPlacement();
    void setCanvas(QSize canvas);
    void setHovering(bool hovering);
    void setShortcutHintVisible(bool visible);
    void setCopied(const std::optional<QUuid> &id);
    void setIsPresented(bool presented);
    // Assigns and notifies when the value changed, and says whether it did: a repeat of the
    // value held sends nothing, so that the cards do not lay out again for it.
    template <typename T, typename U>
    bool publish(T &field, U &&value, void (PillController::*signal)())
    {
        if (field == value)
            return false;
        field = std::forward<U>(value);
        Q_EMIT(this->*signal)();
        return true;
    }

    AppModel &m_model;
    Environment m_environment;
    PillMeeting::Phase m_meetingPhase = PillMeeting::Phase::idle;
    std::optional<QString> m_meetingProblem;
    Phase m_phase;
    bool m_isPresented = false;
    bool m_hovering = false;
    bool m_shortcutHintVisible = false;
    QSize m_canvas{40, 6};
    std::optional<QDateTime> m_listeningSince;
    std::optional<QUuid> m_copied;
    bool m_idleVisible = true;
    Placement m_placement = Placement::notch;
    std::unique_ptr<PillPanel> m_panel;
    std::optional<PillScreen> m_screen;
    // The placement the screen was chosen for: the layout keeps it while a card shows.
    Placement m_layout = Placement::notch;
    bool m_hoverIntent = false;
    // The capture state last applied; the model notifies repeats too.
    std::optional<AppModel::CaptureState> m_captureState;
    bool m_bound = false;

    QTimer m_hideTimer;
    QTimer m_shrinkTimer;
    QTimer m_dismissTimer;
    QTimer m_orderOutTimer;
    QTimer m_copiedTimer;
    QTimer m_shortcutHintTimer;
};

} // namespace talmora
