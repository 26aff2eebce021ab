#pragma once

#include <QLatin1StringView>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QWidget>

class QLabel;
class QLineEdit;

class QTimer;

namespace talmora {

class FormSection;
class AppleSignInButton;
class BrandButton;
class AppModel;
class Spinner;
class Switch;

// The account and privacy page: e-mail and Apple sign-in, the password-reset link, the
// signed-in account, adding Apple, signing out around a running meeting, deleting the account,
// and AI-sharing consent. Every action is the model's; the pane shows the model's account
// values and disables what may not run now.
class AccountView : public QWidget
{
    Q_OBJECT

public:
    // Settings of the build: where the support mail goes and the product's web site.
    static constexpr QLatin1StringView supportAddress{"support@talmora.app"};
    static constexpr QLatin1StringView siteAddress{"https://talmora.app"};
    static constexpr QLatin1StringView noteText{
        "dictation works without an account. rewriting needs one, and brings your styles over "
        "from the iPhone."};
    // How long a confirmation line stays while the pane is shown.
    static constexpr int confirmationMilliseconds = 4000;

    explicit AccountView(AppModel &model, QWidget *parent = nullptr);
    ~AccountView() override;

    static QUrl supportURL();
    static QUrl betaURL();

    QString email() const;
    QString password() const;
    bool confirmDelete() const;
    bool confirmSignOut() const;
    QMessageBox *deleteDialog() const { return m_deleteDialog; }
    QMessageBox *signOutDialog() const { return m_signOutDialog; }

    // The "sign in" button and Return in the fields.
    void signIn();
    void forgotPassword();
    // "sign out": asks first while the meeting holds unsaved work.
    void signOut();
    // "delete account…": asks first.
    void askToDeleteAccount();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeAccountSection();
    QWidget *makeSignedInBlock();
    QWidget *makeSignedOutBlock();
    QWidget *makePrivacySection();
    void refresh();
    void refreshSignedIn();
    void refreshSignedOut();
    void emailEdited(const QString &text);
    void saveMeetingAndSignOut();
    void discardMeetingAndSignOut();
    void deleteAccount();
    void scheduleConfirmationDismissal(bool restart);

    AppModel &m_model;
    QWidget *m_form = nullptr;
    FormSection *m_accountSection = nullptr;
    QWidget *m_signedIn = nullptr;
    QWidget *m_signedOut = nullptr;
    QLabel *m_accountEmail = nullptr;
    QLabel *m_accountStatus = nullptr;
    QWidget *m_rewritesRow = nullptr;
    QLabel *m_rewrites = nullptr;
    QLabel *m_signedInProblem = nullptr;
    QWidget *m_appleConnected = nullptr;
    QWidget *m_appleLink = nullptr;
    BrandButton *m_signOutButton = nullptr;
    BrandButton *m_deleteButton = nullptr;
    Spinner *m_signOutSpinner = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_signedOutProblem = nullptr;
    BrandButton *m_signInButton = nullptr;
    Spinner *m_signInSpinner = nullptr;
    BrandButton *m_forgotButton = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_confirmation = nullptr;
    QLabel *m_confirmationText = nullptr;
    Switch *m_consent = nullptr;
    QPointer<QMessageBox> m_deleteDialog;
    QPointer<QMessageBox> m_signOutDialog;
    QTimer *m_dismissTimer = nullptr;
    // The confirmation the running wait will dismiss.
    QUuid m_dismissID;
};

} // namespace talmora
