#pragma once

#include "Desktop/DictationGesture.h"
#include "Desktop/Shortcuts.h"
#include "Model/AppModel.h"
#include "Navigation/Navigation.h"
#include "Pill/PillController.h"
#include "QuickPanel/QuickTransformController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace talmora {

class AppOperations;
class DraftCommands;
class HotKeys;
class MainWindow;
class KeyMonitor;
class SettingsView;
class PaletteWindow;
class PillMeeting;
class OperationControls;
class SystemTray;
class Workspace;
struct RunningApplication;

// Owns the application's long-lived objects for the life of the process (the model, the
// dictation gesture, the shortcuts, the status item and its menu), runs the launch sequence,
// follows the desktop's activations and sleep, routes the global shortcuts, and guards
// quitting. Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // A modal question: the message, the informative text and the buttons in order.
    struct Alert
    {
        QString message;
        QString informativeText;
        QStringList buttons;
    };

    // The answer to a request to quit.
    enum class TerminateReply
    {
        terminateCancel,
        terminateNow,
        terminateLater
    };

    // A menu item's key equivalent: the key in lower case (empty for none) and the modifier
    // flags in the event-flag encoding.
    struct KeyEquivalent
    {
        QString key;
        quint64 modifiers = 0;

        friend bool operator==(const KeyEquivalent &, const KeyEquivalent &) = default;
    };

    // The delegate's collaborators; tests replace them.
    struct Environment
    {
        AppModel::Environment model;
        // The operation pipeline; none leaves the commands that start operations disabled.
        AppOperations *operations = nullptr;
        // Makes the pipeline on the delegate's model when operations is none; the delegate
        // owns what it makes.
        std::function<std::unique_ptr<AppOperations>(AppModel &)> makeOperations;
        // The pill's desktop: its screens, the pointer and the sound settings; the delegate
        // sets the rest when it makes the pill.
        PillController::Environment pill;
        // Makes the pipeline as the pill reads it; none counts as an operation at rest.
        std::function<std::unique_ptr<OperationControls>()> makePillOperations;
        // The quick panel's desktop: its screens and clicks; the delegate sets the rest.
        QuickTransformController::Environment quick;
        // The desktop's applications, shortcut keys and key watching.
        Workspace *workspace = nullptr;
        HotKeys *hotKeys = nullptr;
        KeyMonitor *keyMonitor = nullptr;
        std::shared_ptr<DictationGesture::Clock> gestureClock;
        // Asks another application to expose its accessibility tree.
        std::function<void(const RunningApplication &)> exposeAccessibility;
        // Gives back at the end what those requests changed on the desktop.
        std::function<void()> endAccessibility;
        // Whether a paste still holds the user's clipboard, and putting every held one back.
        std::function<bool()> pasteHoldsClipboard;
        std::function<void()> restoreClipboards;
        // Runs a modal alert; the index of the chosen button.
        std::function<int(const Alert &)> runAlert;
        // Whether the desktop shows tray icons.
        SystemTray *tray = nullptr;
        // A desktop notification.
        std::function<void(const QString &summary, const QString &body)> notify;
        // Ends the application's event loop.
        std::function<void()> terminate;

        // The live collaborators of the application.
        static Environment live();
    };

    static constexpr QLatin1StringView pendingPasteMessage{"talmora is still pasting"};
    static constexpr QLatin1StringView pendingPasteText{
        "the other app has not taken your text yet, so your clipboard is on hold. quitting now "
        "puts the old clipboard back, and a late paste would use that instead."};
    static constexpr QLatin1StringView keepOpenButton{"keep talmora open"};
    static constexpr QLatin1StringView restoreAndQuitButton{"put it back and quit"};
    static constexpr QLatin1StringView meetingNotSavedMessage{"the meeting could not be saved"};
    static constexpr QLatin1StringView meetingStaysOpenText{
        "talmora will stay open so your transcript can be recovered."};
    static constexpr QLatin1StringView callbackScheme{"talmora-apple"};

    explicit AppDelegate(Environment environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    AppModel &model() const { return *m_model; }
    Navigation &nav() const { return *m_nav; }
    // The main window, made on first show and kept.
    MainWindow *window() const { return m_window.get(); }
    Shortcuts &shortcuts() const { return *m_shortcuts; }
    QSystemTrayIcon *statusItem() const { return m_statusItem; }
    QMenu *menu() const { return m_menu.get(); }
    // The dictation pill, made at launch.
    PillController *pill() const { return m_pill.get(); }
    // The quick panel's controller, made at launch.
    QuickTransformController *quick() const { return m_quick.get(); }
    const std::optional<QUuid> &heldDictationID() const { return m_heldDictationID; }
    const std::optional<std::pair<Shortcuts::Action, QUuid>> &heldCommand() const
    {
        return m_heldCommand;
    }
    bool finishingMeetingForQuit() const { return m_finishingMeetingForQuit; }

    // The launch sequence, once the event loop runs.
    void setUpAfterLaunch();
    // A later start of the program handed its arguments to this one: a sign-in callback goes to
    // the sign-in; anything else is the user starting the program again, which brings the main
    // window back.
    void handleArguments(const QStringList &arguments);

    // A dictation key that is also a modifier of the other applications (Right Ctrl) starts a
    // held dictation only once it has been held alone this long, so that the right hand's
    // Ctrl+C, Ctrl+click or Ctrl+scroll never starts one.
    static constexpr double heldAloneDelay = 0.3;
    bool holdPending() const { return m_pendingHold != nullptr; }

    // The quit guard; a later reply comes through terminate() once the meeting is saved.
    TerminateReply confirmTermination();
    // The status menu's quit: asks the quit guard and ends the application when it agrees.
    void quit();
    // The application ends: closes the meeting, cancels the operation, stops the shortcuts.
    void applicationWillTerminate();

    // Workspace observers.
    void activated(const RunningApplication &application);
    void willSleep();

    // Status item and menu.
    static QString statusSymbol(AppModel::CaptureState state, bool meetingRecording);
    static QString statusLabel(AppModel::CaptureState state, bool meetingRecording);
    static KeyEquivalent keyEquivalent(const std::optional<Shortcuts::Binding> &binding);
    QString gestureHint() const;
    void updateStatusItem();
    void refreshMenu();
    QAction *dictateItem() const { return m_dictateItem; }
    QAction *commandItem() const { return m_commandItem; }
    QAction *meetingItem() const { return m_meetingItem; }
    QAction *transformItem() const { return m_transformItem; }
    QAction *insertLastItem() const { return m_insertLastItem; }
    QAction *idlePillItem() const { return m_idlePillItem; }
    QAction *notchItem() const { return m_notchItem; }
    QAction *bottomItem() const { return m_bottomItem; }
    // The key equivalent the last refresh gave an item.
    KeyEquivalent keyEquivalentOf(const QAction *item) const;

    // Shortcut routing and the gesture.
    void handleShortcut(Shortcuts::Action action, bool isDown);
    void handleGestureIntent(DictationGesture::Intent intent);
    bool canBeginHold() const;
    bool canToggle() const;
    void handleShortcutReset();
    void operationSettled(bool busy);
    void toggleQuickTransform();
    // Shows the transform in the quick panel or in the palette, or hides both.
    void syncTransformPanels(bool showing, bool quick);
    // The palette window with a fresh palette for the transform session, in front and active.
    void showPalette();
    // The palette window, made on first show and kept when closed; none before.
    PaletteWindow *paletteWindow() const { return m_paletteWindow.get(); }

    // The settings window, made on first use and kept when closed; none before.
    SettingsView *settingsWindow() const { return m_settingsWindow.get(); }
    // Selects the tab first when one is given, then brings the window to the front.
    void showSettingsWindow(std::optional<SettingsTab> tab = std::nullopt);
    // Ctrl+, opens settings while the window is active.
    void addSettingsShortcut(QWidget &window);
    // Ctrl+Q quits through the quit guard while the window is active.
    void addQuitShortcut(QWidget &window);
    // The status menu's quit, which the main window's menu bar shares.
    QAction *quitItem() const { return m_quitItem; }

    // Menu actions.
    void openSettingsWindow();
    // The main window: made once and brought to the front.
    void showMainWindow();
    void openDraftSection();
    void openMeetingsSection();
    // A section command (Ctrl+1 to Ctrl+3): the user's choice of section, then the window.
    void showSection(MainSection section);
    // The application is active and its main window or the palette is the active window.
    bool isWindowFront() const;

    void importSelected();
    // The field in front is kept for the reply, then the main window shows the reply page.
    void screenshot();
    void toggle();
    void command();
    void toggleMeeting();
    void transformSelected();
    void insertLast();
    void toggleIdlePill();
    void placeAtNotch();
    void placeAtBottom();

private:
    bool isBusy() const;
    void buildStatusItem();
    void buildMenu();
    void wireGesture();
    void startShortcuts();
    void makePill();
    void installSettingsCallbacks();
    void makeSettingsWindow();
    void makeQuickTransform();
    void followTransform();
    void makePaletteWindow();
    void hidePalette();
    // A new transform session while the palette shows gets a fresh palette.
    void renewPaletteForSession();
    void observeOperation();
    SystemTray &tray() const;
    void trayChanged(bool available);
    void sayWhereTheMenuIs();
    void applyKeyEquivalent(QAction *item, Shortcuts::Action action);
    void refreshMeetingItem();
    void cancelKeepingWords();
    void voiceCommandStart();
    void voiceCommandStop();
    void cancelShortcut();
    QCoro::Task<> finishMeetingForQuit();
    KeyMonitor &keyMonitor() const;
    bool dictationKeyIsShared() const;
    void beginHeldDictation();
    void dropPendingHold();
    int runQuitAlert(const Alert &alert);
    QIcon statusIcon(const QString &symbol) const;
    void makeMainWindow();
    // The program's menu and the draft menu, in the main window's menu bar.
    void addMenuBar(const DraftCommands &draft);
    void transformSelectionInPalette();
    void addSectionCommands();
    void mainWindowClosed();

    Environment m_environment;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<Navigation> m_nav = std::make_unique<Navigation>();
    std::unique_ptr<AppOperations> m_ownOperations;
    std::unique_ptr<Shortcuts> m_shortcuts;
    QSystemTrayIcon *m_statusItem = nullptr;
    std::unique_ptr<QMenu> m_menu;
    bool m_finishingMeetingForQuit = false;
    bool m_quitAlertOpen = false;
    // Where the menu is without a tray is said once in the process's life.
    bool m_saidWhereTheMenuIs = false;
    std::shared_ptr<DictationGesture::Clock> m_clock;
    DictationGesture m_dictationGesture;
    // When the dictation key last went down, and a held dictation waiting for it to have been
    // held alone, with the watch on the pointer's buttons meanwhile.
    std::optional<double> m_dictateDownAt;
    std::unique_ptr<DictationGesture::Clock::Task> m_pendingHold;
    std::optional<KeyMonitor::Token> m_pointerWatch;
    std::optional<QUuid> m_heldDictationID;
    std::optional<std::pair<Shortcuts::Action, QUuid>> m_heldCommand;
    QAction *m_dictateItem = nullptr;
    QAction *m_commandItem = nullptr;
    QAction *m_meetingItem = nullptr;
    QAction *m_transformItem = nullptr;
    QAction *m_insertLastItem = nullptr;
    QAction *m_idlePillItem = nullptr;
    QAction *m_notchItem = nullptr;
    QAction *m_bottomItem = nullptr;
    QAction *m_settingsItem = nullptr;
    QAction *m_quitItem = nullptr;
    // The values the settle and cancel-key subscriptions last passed on.
    std::optional<bool> m_lastBusy;
    std::optional<bool> m_lastCancelKey;
    // The pill's views of the pipeline and the meeting outlive the pill that reads them.
    std::unique_ptr<OperationControls> m_pillOperations;
    std::unique_ptr<PillMeeting> m_pillMeeting;
    std::unique_ptr<PillController> m_pill;
    std::unique_ptr<QuickTransformController> m_quick;
    // The pair the transform subscription last passed on.
    std::optional<std::pair<bool, bool>> m_lastTransform;
    // A top-level window of its own; last, so it goes before the model it shows.
    std::unique_ptr<MainWindow> m_window;
    // Shows the model's transform session until it goes.
    std::unique_ptr<PaletteWindow> m_paletteWindow;
    // Last: it shows the model and the navigation until it goes.
    std::unique_ptr<SettingsView> m_settingsWindow;
};

} // namespace talmora
