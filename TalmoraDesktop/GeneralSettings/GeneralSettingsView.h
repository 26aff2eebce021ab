#pragma once

#include "Audio/AudioCapture.h"
#include "Desktop/Shortcuts.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace talmora {

class Accessibility;
class FormSection;
class KeyMonitor;
class LoginItem;
class BrandButton;
class AppModel;
class MicrophoneTest;
class PermissionRow;
class SpeechRecognizer;
class Switch;

// The settings window's "general" tab: the permissions dictation needs, starting at login,
// and behind "more options" writing preferences, speech and the microphone test, shortcuts,
// the writing choices of the application the user came from, and the pill. Its controls are
// bound to the app model and the shortcut manager; it keeps only what the permission checks,
// the login item and the local defaults tell, and its microphone test. Main thread only.
//
// On this desktop the permissions read: accessibility from the accessibility bus; the desktop's
// keys from the key monitor; the microphone as allowed unless the audio server has no input
// or refused the test; speech recognition as allowed once the on-device model is installed.
class GeneralSettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView moreKey{"settings.general.more"};
    static constexpr QLatin1StringView placementKey{"pill.placement"};
    static constexpr QLatin1StringView idlePillKey{"pill.idle"};
    static constexpr QLatin1StringView insertionExplainedKey{"mac.insertionExplained"};
    static inline const QString loginProblemText = QStringLiteral(
        "that could not be changed here. use your desktop's settings → start at login.");
    static constexpr QLatin1StringView practiceProblemText{
        "the practice page could not be opened."};
    // The Debian package of the on-device speech model.
    static constexpr QLatin1StringView speechModelPackage{"pocketsphinx-en-us"};

    // The desktop's pieces the permissions, the login switch and the microphone test read.
    struct Environment
    {
        Accessibility *accessibility = nullptr;
        KeyMonitor *keyMonitor = nullptr;
        SpeechRecognizer *speech = nullptr;
        AudioInput *audioInput = nullptr;
        LoginItem *loginItem = nullptr;

        static Environment live();
    };

    GeneralSettingsView(AppModel &model, Shortcuts &shortcuts, Environment environment,
                        QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    // Opens the desktop's sound settings, the microphone's fix; tests replace it.
    std::function<void()> openSoundSettings;

    // Page state.
    bool accessibility() const { return m_accessibility; }
    bool login() const { return m_login; }
    const std::optional<QString> &loginProblem() const { return m_loginProblem; }
    bool showMore() const { return m_showMore; }
    const QString &placement() const { return m_placement; }
    bool idlePill() const { return m_idlePill; }
    const QList<Microphone> &devices() const { return m_devices; }
    MicrophoneTest &microphone() const { return *m_microphone; }

    void loadStoredChoices();
    void refreshPermissions();
    void requestAccessibility();
    void requestInputMonitoring();
    void setOpenAtLogin(bool enabled);
    void toggleMoreOptions();
    void savePlacement(const QString &placement);
    void saveIdlePill(bool idle);
    void toggleMicrophoneTest();
    static QString shortcutTitle(Shortcuts::Action action);
    void resetShortcuts();
    // The practice file it made, or none when it could not be written.
    std::optional<QString> openPracticePage();
    // The practice page's text for the dictate label.
    static QString practiceText(const QString &dictateLabel);

    // The states the permission rows read on each refresh.
    bool microphoneAllowed() const;
    bool speechAllowed() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPermissions(QVBoxLayout *page);
    void buildLogin(QVBoxLayout *page);
    void buildMoreSwitch(QVBoxLayout *page);
    void buildWritingPreferences(QVBoxLayout *page);
    void buildSpeech(QVBoxLayout *page);
    void buildMicrophoneRows(FormSection *section);
    void buildShortcuts(QVBoxLayout *page);
    void buildAppChoices(QVBoxLayout *page);
    void buildPill(QVBoxLayout *page);

    void showPermissions();
    void showLogin();
    void showMoreSections();
    void showOutputLanguage();
    void showSpeechRoute();
    void showMicrophones();
    void showMicrophoneTest();
    void showShortcuts();
    void showAppChoices();
    void showPillChoices();
    void captureStateChanged();
    void microphoneChanged();
    void postPillPreferences();

    AppModel &m_model;
    Shortcuts &m_shortcuts;
    const Environment m_environment;
    LoginItem &m_loginItem;
    // A child: deleting the page deletes the test, which ends its capture.
    MicrophoneTest *m_microphone;
    QList<Microphone> m_devices;
    bool m_accessibility = false;
    bool m_inputMonitoring = false;
    bool m_login = false;
    std::optional<QString> m_loginProblem;
    bool m_idlePill = true;
    QString m_placement = QStringLiteral("notch");
    bool m_showMore = false;

    // Permissions.
    PermissionRow *m_allPermissions = nullptr;
    PermissionRow *m_accessibilityRow = nullptr;
    PermissionRow *m_microphoneRow = nullptr;
    PermissionRow *m_speechRow = nullptr;
    PermissionRow *m_fnRow = nullptr;
    QLabel *m_tryItDetail = nullptr;
    // Login item.
    Switch *m_loginSwitch = nullptr;
    QLabel *m_loginProblemLine = nullptr;
    // More options.
    BrandButton *m_moreButton = nullptr;
    QList<QWidget *> m_moreSections;
    // Writing preferences and speech.
    QComboBox *m_outputLanguage = nullptr;
    Switch *m_showTextFirst = nullptr;
    QComboBox *m_spokenLanguage = nullptr;
    QComboBox *m_speechRoute = nullptr;
    QLabel *m_speechRouteDetail = nullptr;
    QWidget *m_consentRow = nullptr;
    Switch *m_consent = nullptr;
    QComboBox *m_microphonePicker = nullptr;
    QProgressBar *m_levelBar = nullptr;
    QAbstractButton *m_testButton = nullptr;
    QLabel *m_microphoneProblem = nullptr;
    // Shortcuts.
    QHash<int, QAbstractButton *> m_shortcutButtons;
    QLabel *m_shortcutProblem = nullptr;
    // The application the user came from.
    FormSection *m_appSection = nullptr;
    QAbstractButton *m_saveAppChoices = nullptr;
    QAbstractButton *m_forgetAppChoices = nullptr;
    QLabel *m_appFooter = nullptr;
    // The pill.
    QComboBox *m_placementPicker = nullptr;
    Switch *m_idlePillSwitch = nullptr;
    Switch *m_soundsSwitch = nullptr;
};

} // namespace talmora
