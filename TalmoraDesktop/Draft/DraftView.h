#pragma once

#include "Draft/DraftEnvironment.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace talmora {

class DictationRouteProblem;
class DictationRouteView;
class DraftEditor;
class DraftToolbar;
class AppModel;
class BrandButton;

// The main window's draft section: the dictation row, the writing options and the route the
// next dictation takes, the recovery banner, the editor of the model's draft, the original
// text of the last applied rewrite, the toolbar, and the notes on accessibility and on what
// leaves this computer. It keeps three view flags of its own (the options panel is open, the
// clear confirmation is open, this process is trusted for accessibility); everything else is
// the model's.
class DraftView : public QWidget
{
    Q_OBJECT

public:
    explicit DraftView(AppModel &model, QWidget *parent = nullptr);
    DraftView(AppModel &model, DraftEnvironment environment, QWidget *parent = nullptr);

    static constexpr QLatin1StringView accessibilityText{
        "to type into other apps, talmora needs accessibility (assistive technologies). copy "
        "always works."};
    // After "enable…" when the desktop still does not answer: asking again cannot help.
    static constexpr QLatin1StringView accessibilityHelpText{
        "still no answer from the desktop. turn on assistive technologies in your desktop's "
        "settings, then sign out and back in."};
    // How long the desktop has to answer "enable…" before the help shows.
    static constexpr int accessibilityAnswerMs = 1500;

    bool showMore() const { return m_showMore; }
    bool trusted() const { return m_trusted; }
    // The clear-draft confirmation while it is open.
    QMessageBox *clearConfirmation() const { return m_clearConfirmation; }
    DraftEditor *editor() const { return m_editor; }

private:
    QWidget *makeHeader();
    QWidget *makeWritingOptionsRow();
    QWidget *makeAppRouteLine();
    QWidget *makeRecoveryBanner();
    QWidget *makeOriginalRow();
    QWidget *makeFooterNotes();
    void refresh();
    void refreshRecovery();
    void toggleOptions();
    void confirmClear();
    void checkTrust();
    void askForAccessibility();

    AppModel &m_model;
    DraftEnvironment m_environment;
    bool m_showMore = false;
    bool m_trusted = false;
    // "enable…" was pressed and the desktop has had its time to answer.
    bool m_trustAsked = false;
    QTimer *m_trustAnswerTimer = nullptr;
    QPointer<QMessageBox> m_clearConfirmation;

    BrandButton *m_optionsButton = nullptr;
    QWidget *m_optionsPanel = nullptr;
    DictationRouteView *m_routeView = nullptr;
    QWidget *m_appRouteLine = nullptr;
    QLabel *m_appRouteText = nullptr;
    DictationRouteProblem *m_routeProblem = nullptr;
    QWidget *m_recoveryBanner = nullptr;
    DraftEditor *m_editor = nullptr;
    QWidget *m_originalRow = nullptr;
    QLabel *m_originalText = nullptr;
    QWidget *m_restore = nullptr;
    DraftToolbar *m_toolbar = nullptr;
    QWidget *m_accessibilityNotice = nullptr;
    QLabel *m_accessibilityHelp = nullptr;
    QLabel *m_privacyLine = nullptr;
};

} // namespace talmora
