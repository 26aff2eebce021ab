/*
 * Shows the account pane: an account section that switches between a signed-in and a signed-out
 * block, and a privacy section with the consent switch. The widgets are built once in the
 * constructor and kept; the model's change signals lead to refresh(), which reads the model again
 * and sets texts, visibility and enabled states. User actions go the other way, from buttons and
 * fields through small handlers into the model, whose signals then bring the new state back.
 * Signing out with unsaved meeting work and deleting the account ask first in a dialog. A timer
 * dismisses the confirmation line, and runs only while the pane is visible.
 */
#include "Settings/AccountView.h"

#include "Brand/SettingsKit.h"
#include "Brand/Spinner.h"
#include "Brand/Symbol.h"
#include "Brand/TypeScale.h"
#include "Meeting/MeetingSession.h"
#include "Model/AppModel.h"
#include "Settings/AppleSignInButton.h"
#include "Shared/AISharingConsent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

using SettingsKit::Tone;

// A labelled row of the grouped form: the label, then the value at the trailing edge.
QWidget *labelledRow(const QString &title, QLabel *value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsKit::label(title, TypeScale::font(TypeScale::body), Tone::ink, row));
    layout->addStretch();
    // The callers create the value label without naming a parent, so the row takes ownership of it
    // here and the two are deleted together.
    value->setParent(row);
    value->setWordWrap(false);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(value);
    return row;
}

// An empty horizontal row without margins. Callers cast its layout() back to QHBoxLayout to add
// stretches, so the layout made here must stay of that type.
QWidget *row(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return row;
}

// A column of the Apple button and its caption.
QWidget *appleColumn(AppModel &model, bool linking, const QString &caption, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // With linking true the button serves the signed-in block, where Apple is added to an existing
    // account; with false it serves the signed-out block as a way in.
    layout->addWidget(new AppleSignInButton(model, linking, column), 0, Qt::AlignLeft);
    layout->addWidget(
        SettingsKit::label(caption, TypeScale::font(TypeScale::caption), Tone::muted, column));
    return column;
}

// The symbol of the confirmation line, a check in a circle.
QWidget *checkSymbol(QWidget *parent)
{
    return new SymbolView(u"checkmark.circle"_s, 14, Brand::palette().secondaryText, parent);
}

// The placeholder doubles as the accessible name, so the field still has a name once typed text
// hides the placeholder. The field starts without a parent; both callers pass it straight to a
// RoundedField.
QLineEdit *textField(const QString &placeholder, const QString &name)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setObjectName(name);
    return field;
}

} // namespace

// Order matters here: both sections are built before the signals are connected and before the
// first refresh(), because refresh() uses the labels, buttons and switch without checking that
// they exist.
AccountView::AccountView(AppModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_dismissTimer(new QTimer(this))
{
    setObjectName(u"mac.account"_s);
    m_dismissTimer->setObjectName(u"dismissConfirmation"_s);
    m_dismissTimer->setSingleShot(true);
    // The id is read when the timer fires, not captured here, so the timeout names the
    // confirmation that was last scheduled.
    connect(m_dismissTimer, &QTimer::timeout, this,
            [this] { m_model.dismissAccountConfirmation(m_dismissID); });

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_form = new QWidget;
    m_form->setAutoFillBackground(false);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(20, 16, 20, 20);
    form->setSpacing(20);
    form->addWidget(makeAccountSection());
    form->addWidget(makePrivacySection());
    form->addStretch();
    scroll->setWidget(m_form);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Each of these changes leads to the same full refresh, so no handler has to know which
    // widgets depend on which signal. A new piece of model state shown in the pane needs its
    // signal added to this list.
    for (const auto signal :
         {&AppModel::sessionChanged, &AppModel::signingInChanged, &AppModel::signingOutChanged,
          &AppModel::deletingChanged, &AppModel::resettingChanged, &AppModel::recoverySentChanged,
          &AppModel::consentChanged, &AppModel::rewritesTodayChanged,
          &AppModel::accountProblemChanged, &AppModel::accountWarningChanged})
        connect(&m_model, signal, this, &AccountView::refresh);
    // Handled apart from the list above because the timer must follow the confirmation too.
    // Passing false lets a wait already running for the same confirmation go on.
    connect(&m_model, &AppModel::accountConfirmationChanged, this, [this] {
        refresh();
        scheduleConfirmationDismissal(false);
    });
    // Signals report only later changes, so the state the model already has is read once here.
    refresh();
}

AccountView::~AccountView()
{
    // The dialogs are the window's children; they go with the pane that asked.
    delete m_deleteDialog;
    delete m_signOutDialog;
}

QUrl AccountView::supportURL()
{
    return QUrl(u"mailto:"_s + supportAddress);
}

QUrl AccountView::betaURL()
{
    QUrl url(siteAddress + u"/mac/"_s);
    // Set as a fragment rather than as part of the path, so the address ends in "/mac/#join".
    url.setFragment(u"join"_s);
    return url;
}

QString AccountView::email() const
{
    return m_email->text();
}

// Empty again as soon as signIn() has taken the text, since that clears the field.
QString AccountView::password() const
{
    return m_password->text();
}

// The dialog object outlives its closing, until the next question or the destructor deletes it. A
// pointer alone therefore does not mean that the question is open, and visibility is tested as
// well.
bool AccountView::confirmDelete() const
{
    return m_deleteDialog && m_deleteDialog->isVisible();
}

bool AccountView::confirmSignOut() const
{
    return m_signOutDialog && m_signOutDialog->isVisible();
}

// Both blocks are put into the section at once and refresh() shows one of them. Because the other
// is hidden rather than destroyed, its widgets keep their contents and the member pointers stay
// valid.
QWidget *AccountView::makeAccountSection()
{
    m_accountSection = new FormSection(u"sign in"_s, this);
    QVBoxLayout *rows = m_accountSection->rows();
    m_signedIn = makeSignedInBlock();
    m_signedOut = makeSignedOutBlock();
    rows->addWidget(m_signedIn);
    rows->addWidget(m_signedOut);

    // The warning and the confirmation below sit beside the two blocks, not inside them, so they
    // can be shown whether or not someone is signed in.
    m_warning = SettingsKit::label(QString(), TypeScale::font(TypeScale::callout), Tone::alarm);
    m_warning->setObjectName(u"mac.account.warning"_s);
    rows->addWidget(m_warning);

    m_confirmation = row(m_accountSection);
    m_confirmation->setObjectName(u"mac.account.confirmation"_s);
    m_confirmation->layout()->setSpacing(6);
    m_confirmation->layout()->addWidget(checkSymbol(m_confirmation));
    m_confirmationText = SettingsKit::label(QString(), TypeScale::font(TypeScale::callout),
                                            Tone::muted, m_confirmation);
    // The cast is needed for the stretch argument, which QLayout::addWidget() does not take. A
    // stretch of 1 gives the text the width left by the symbol.
    static_cast<QHBoxLayout *>(m_confirmation->layout())->addWidget(m_confirmationText, 1);
    rows->addWidget(m_confirmation);

    rows->addWidget(
        SettingsKit::label(QString(noteText), TypeScale::font(TypeScale::callout), Tone::muted));
    return m_accountSection;
}

QWidget *AccountView::makeSignedInBlock()
{
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_accountEmail = SettingsKit::label(QString(), TypeScale::font(TypeScale::body), Tone::muted);
    layout->addWidget(labelledRow(u"email"_s, m_accountEmail, block));
    m_accountStatus = SettingsKit::label(QString(), TypeScale::font(TypeScale::body), Tone::muted);
    layout->addWidget(labelledRow(u"status"_s, m_accountStatus, block));
    m_rewrites = SettingsKit::label(QString(), TypeScale::font(TypeScale::body), Tone::muted);
    // The whole row is kept in a member, not just its value, so that refreshSignedIn() can hide
    // the label "rewrites today" together with the number.
    m_rewritesRow = labelledRow(u"rewrites today"_s, m_rewrites, block);
    layout->addWidget(m_rewritesRow);
    m_signedInProblem =
        SettingsKit::label(QString(), TypeScale::font(TypeScale::callout), Tone::alarm, block);
    // The signed-out block has a label of the same object name. Only one block is visible at a
    // time, so a search by name has to consider visibility to find the one on screen.
    m_signedInProblem->setObjectName(u"mac.account.problem"_s);
    layout->addWidget(m_signedInProblem);

    m_appleConnected = row(block);
    m_appleConnected->setObjectName(u"mac.account.apple.connected"_s);
    m_appleConnected->layout()->setSpacing(6);
    m_appleConnected->layout()->addWidget(checkSymbol(m_appleConnected));
    m_appleConnected->layout()->addWidget(SettingsKit::label(
        u"apple connected"_s, TypeScale::font(TypeScale::body), Tone::ink, m_appleConnected));
    static_cast<QHBoxLayout *>(m_appleConnected->layout())->addStretch();
    layout->addWidget(m_appleConnected);
    m_appleLink = appleColumn(m_model, true, u"add Apple sign-in to this account."_s, block);
    layout->addWidget(m_appleLink);

    QWidget *actions = row(block);
    auto *actionsLayout = static_cast<QHBoxLayout *>(actions->layout());
    m_signOutButton = new BrandButton(u"sign out"_s, BrandButton::Kind::outline, false, actions);
    m_signOutButton->setObjectName(u"mac.account.signOut"_s);
    connect(m_signOutButton, &QAbstractButton::clicked, this, &AccountView::signOut);
    actionsLayout->addWidget(m_signOutButton);
    m_deleteButton = new AlarmButton(u"delete account…"_s, actions);
    m_deleteButton->setObjectName(u"mac.account.delete"_s);
    connect(m_deleteButton, &QAbstractButton::clicked, this, &AccountView::askToDeleteAccount);
    actionsLayout->addWidget(m_deleteButton);
    m_signOutSpinner = new Spinner(actions);
    actionsLayout->addWidget(m_signOutSpinner);
    actionsLayout->addStretch();
    layout->addWidget(actions);
    return block;
}

QWidget *AccountView::makeSignedOutBlock()
{
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // A local build offers no Apple sign-in; refreshSignedIn() keeps the linking button hidden
    // there by the same test.
    if (AppModel::isLocalBuild()) {
        layout->addWidget(SettingsKit::label(u"this test build signs in with email only."_s,
                                             TypeScale::font(TypeScale::caption), Tone::ink,
                                             block));
    } else {
        layout->addWidget(
            appleColumn(m_model, false,
                        u"new here? use Apple. have an email account? sign in below."_s, block));
    }

    m_email = textField(u"email"_s, u"mac.email"_s);
    layout->addWidget(new RoundedField(m_email, 14, 8, block));
    // Email edits go through emailEdited() because the model must hear of them, while password
    // edits further down only need refresh() to set the buttons again.
    connect(m_email, &QLineEdit::textChanged, this, &AccountView::emailEdited);
    connect(m_email, &QLineEdit::returnPressed, this, &AccountView::signIn);
    m_password = textField(u"password"_s, u"mac.password"_s);
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(new RoundedField(m_password, 14, 8, block));
    connect(m_password, &QLineEdit::textChanged, this, &AccountView::refresh);
    connect(m_password, &QLineEdit::returnPressed, this, &AccountView::signIn);

    m_signedOutProblem =
        SettingsKit::label(QString(), TypeScale::font(TypeScale::callout), Tone::alarm, block);
    m_signedOutProblem->setObjectName(u"mac.account.problem"_s);
    layout->addWidget(m_signedOutProblem);

    QWidget *actions = row(block);
    auto *actionsLayout = static_cast<QHBoxLayout *>(actions->layout());
    m_signInButton = new BrandButton(u"sign in"_s, BrandButton::Kind::accent, false, actions);
    m_signInButton->setObjectName(u"mac.signIn"_s);
    connect(m_signInButton, &QAbstractButton::clicked, this, &AccountView::signIn);
    actionsLayout->addWidget(m_signInButton);
    m_signInSpinner = new Spinner(actions);
    actionsLayout->addWidget(m_signInSpinner);
    actionsLayout->addStretch();
    // Created without a caption, because refreshSignedOut() sets one of two depending on whether a
    // reset link was sent.
    m_forgotButton = new BrandButton(QString(), BrandButton::Kind::quiet, false, actions);
    m_forgotButton->setObjectName(u"mac.forgotPassword"_s);
    connect(m_forgotButton, &QAbstractButton::clicked, this, &AccountView::forgotPassword);
    actionsLayout->addWidget(m_forgotButton);
    layout->addWidget(actions);

    layout->addWidget(new LinkButton(u"talmora support"_s, supportURL(), block), 0, Qt::AlignLeft);
    layout->addWidget(new LinkButton(u"ask for a beta account"_s, betaURL(), block), 0,
                      Qt::AlignLeft);
    return block;
}

QWidget *AccountView::makePrivacySection()
{
    auto *section = new FormSection(u"privacy"_s, this);
    QWidget *consentRow = row(section);
    auto *consentLayout = static_cast<QHBoxLayout *>(consentRow->layout());
    auto *texts = new QWidget(consentRow);
    auto *textsLayout = new QVBoxLayout(texts);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    textsLayout->setSpacing(2);
    const QString title = u"let talmora send my text to OpenAI"_s;
    textsLayout->addWidget(
        SettingsKit::label(title, TypeScale::font(TypeScale::body), Tone::ink, texts));
    textsLayout->addWidget(
        SettingsKit::label(u"rewriting needs this. it sends the text being rewritten, a little of "
                           u"what is around your cursor, and your style."_s,
                           TypeScale::font(TypeScale::caption), Tone::muted, texts));
    consentLayout->addWidget(texts, 1);
    m_consent = new Switch(consentRow);
    m_consent->setObjectName(u"mac.aiConsent"_s);
    m_consent->setAccessibleName(title);
    // clicked comes from a press by the user and not from setChecked(), so refresh() can move the
    // switch without writing the consent back to the model.
    connect(m_consent, &QAbstractButton::clicked, this,
            [this](bool checked) { m_model.setConsent(checked); });
    consentLayout->addWidget(m_consent, 0, Qt::AlignVCenter);
    section->rows()->addWidget(consentRow);
    section->rows()->addWidget(
        new LinkButton(u"privacy policy"_s, AISharingConsent::privacyURL(), section), 0,
        Qt::AlignLeft);
    section->setFooter(
        u"turning it off stops rewrites; text already sent stays sent. your voice stays on this "
        u"computer unless you choose online listening in general. signed in, your drafts, notes, "
        u"words and styles sync through talmora."_s);
    return section;
}

// Copies the model's state into the widgets and changes nothing in the model, so it can be called
// at any time after construction and as often as needed.
void AccountView::refresh()
{
    const bool signedIn = m_model.session().has_value();
    m_accountSection->header()->setText(signedIn ? u"your account"_s : u"sign in"_s);
    m_signedIn->setVisible(signedIn);
    m_signedOut->setVisible(!signedIn);
    // Only the block on screen is brought up to date. The hidden one may hold old texts until
    // sessionChanged swaps the blocks and this branch fills it.
    if (signedIn)
        refreshSignedIn();
    else
        refreshSignedOut();

    const std::optional<QString> &warning = m_model.accountWarning();
    m_warning->setText(warning.value_or(QString()));
    m_warning->setVisible(warning.has_value());
    const std::optional<AppModel::AccountFeedback> &confirmation = m_model.accountConfirmation();
    m_confirmationText->setText(confirmation ? confirmation->text : QString());
    // The row itself carries the text as its accessible name, as the symbol and the label are
    // separate child widgets.
    m_confirmation->setAccessibleName(m_confirmationText->text());
    m_confirmation->setVisible(confirmation.has_value());

    {
        // Keeps the switch from announcing a change that only mirrors the model.
        const QSignalBlocker blocker(m_consent);
        m_consent->setChecked(m_model.consent());
    }
    m_consent->setEnabled(!m_model.deleting());
    // Disabling the form disables everything inside it, on top of the single states set above. The
    // dialogs belong to the window, not to the form, so this does not reach them.
    m_form->setEnabled(!m_model.signingOut());
}

// Must be called only with a session present, since the optional is dereferenced without a test;
// refresh() makes sure of that.
void AccountView::refreshSignedIn()
{
    const AuthSession &session = *m_model.session();
    m_accountEmail->setText(session.email);
    m_accountStatus->setText(session.status.toRaw());
    const std::optional<MeResponse::Usage> &usage = m_model.rewritesToday();
    m_rewritesRow->setVisible(usage.has_value());
    // With 3 used and a cap of 20 the row reads "3 of 20". Without a usage figure the row is
    // already hidden, so its old text does no harm.
    if (usage)
        m_rewrites->setText(QString::number(usage->used) + u" of "_s + QString::number(usage->cap));
    const std::optional<QString> &problem = m_model.accountProblem();
    m_signedInProblem->setText(problem.value_or(QString()));
    m_signedInProblem->setVisible(problem.has_value());
    // The two conditions exclude each other: a linked account shows the connected line, an
    // unlinked one the button for adding Apple, and that button stays hidden in a local build.
    m_appleConnected->setVisible(session.appleLinked == true);
    m_appleLink->setVisible(session.appleLinked == false && !AppModel::isLocalBuild());

    // Deletion and sign-out share the spinner and lock both buttons, so neither can be started
    // while the other runs. Only a sign-out changes the caption.
    const bool settling = m_model.deleting() || m_model.signingOut();
    m_signOutButton->setText(m_model.signingOut() ? u"saving meeting…"_s : u"sign out"_s);
    // The two captions differ in length, so the layout is told to ask for the button's size again.
    m_signOutButton->updateGeometry();
    m_signOutButton->setEnabled(!settling);
    m_deleteButton->setEnabled(!settling);
    m_signOutSpinner->setVisible(settling);
}

void AccountView::refreshSignedOut()
{
    // Signing in and requesting a reset link exclude each other: while either runs, both fields
    // and both buttons are locked and the one spinner shows.
    const bool asking = m_model.signingIn() || m_model.resetting();
    m_email->setEnabled(!asking);
    m_password->setEnabled(!asking);
    const std::optional<QString> &problem = m_model.accountProblem();
    m_signedOutProblem->setText(problem.value_or(QString()));
    m_signedOutProblem->setVisible(problem.has_value());
    m_signInButton->setEnabled(!asking && !m_model.deleting() && !m_email->text().isEmpty() &&
                               !m_password->text().isEmpty());
    m_signInSpinner->setVisible(asking);
    m_forgotButton->setText(m_model.recoverySent() ? u"reset link sent"_s : u"forgot password?"_s);
    m_forgotButton->updateGeometry();
    // An address of spaces alone does not count, as forgotPassword() sends the trimmed text. After
    // a link was sent the button stays off until recoverySent() is false again.
    m_forgotButton->setEnabled(!m_email->text().trimmed().isEmpty() && !m_model.recoverySent() &&
                               !asking && !m_model.deleting());
}

// The model is told first, so that refresh() reads recoverySent() after the model has seen the new
// address. The direct call is needed because the buttons depend on the field's text, which the
// model's signals do not cover.
void AccountView::emailEdited(const QString &text)
{
    m_model.updateRecoveryEmail(text);
    refresh();
}

// The password leaves the field as the request starts, also when the sign-in fails.
void AccountView::signIn()
{
    // The return key in either field leads here without passing the button, so the button's
    // disabled state is not enough. During a deletion, for example, the fields remain enabled
    // while the button is off.
    if (m_model.signingIn() || m_model.resetting() || m_model.deleting())
        return;
    if (m_email->text().isEmpty() || m_password->text().isEmpty())
        return;
    // Copied before the field is cleared. Clearing emits textChanged, which runs refresh() and
    // turns the sign-in button off until a password is typed again; the email stays in place.
    const QString password = m_password->text();
    m_password->clear();
    // The callback is empty because the outcome is shown through the model's signals: the session,
    // the problem text and the signing-in state each lead to refresh().
    QCoro::connect(m_model.performSignIn(m_email->text().trimmed(), password), this, [] {});
}

// Makes no checks of its own. It relies on refreshSignedOut() disabling the button for a blank
// address, a link already sent, or a request or deletion in progress.
void AccountView::forgotPassword()
{
    QCoro::connect(m_model.sendPasswordReset(m_email->text().trimmed()), this, [] {});
}

void AccountView::signOut()
{
    const AppModelMeeting *meeting = m_model.accountMeeting();
    // Without a meeting, or with one that has nothing unsaved, there is nothing to ask and the
    // sign-out starts at once. The null test must come first.
    if (!meeting || !meeting->hasUnsavedWork()) {
        m_model.signOut();
        return;
    }
    // Removes the dialog of an earlier question, which stays in memory after it closes; deleting
    // null does nothing. The new one is kept in the member because open() returns at once and the
    // answer arrives later through the buttons.
    delete m_signOutDialog;
    m_signOutDialog = new QMessageBox(window());
    m_signOutDialog->setWindowModality(Qt::WindowModal);
    m_signOutDialog->setIcon(QMessageBox::Question);
    m_signOutDialog->setTextFormat(Qt::PlainText);
    m_signOutDialog->setText(u"save this meeting before signing out?"_s);
    m_signOutDialog->setInformativeText(
        u"saving stops the meeting and keeps its transcript in this account. you can write its "
        u"notes after signing in again."_s);
    QPushButton *save =
        m_signOutDialog->addButton(u"save transcript and sign out"_s, QMessageBox::AcceptRole);
    save->setObjectName(u"mac.meeting.saveAndSignOut"_s);
    QPushButton *discard =
        m_signOutDialog->addButton(u"discard meeting and sign out"_s, QMessageBox::DestructiveRole);
    discard->setObjectName(u"mac.meeting.discardAndSignOut"_s);
    QPushButton *keep = m_signOutDialog->addButton(u"keep listening"_s, QMessageBox::RejectRole);
    // Both Enter and Escape lead to the choice that changes nothing. This button has no handler:
    // the message box closes itself on a click, and the meeting goes on.
    m_signOutDialog->setDefaultButton(keep);
    m_signOutDialog->setEscapeButton(keep);
    connect(save, &QAbstractButton::clicked, this, &AccountView::saveMeetingAndSignOut);
    connect(discard, &QAbstractButton::clicked, this, &AccountView::discardMeetingAndSignOut);
    m_signOutDialog->open();
}

void AccountView::saveMeetingAndSignOut()
{
    QCoro::connect(m_model.discardMeetingAndSignOut(), this, [] {});
}

// Nothing while a deletion or a saving sign-out runs; the dialog only closes.
void AccountView::discardMeetingAndSignOut()
{
    // Tested again at the click, because the dialog does not block and the model's state may have
    // changed since the question was opened.
    if (m_model.deleting() || m_model.signingOut())
        return;
    // The meeting is closed before the sign-out is finished, so the discard happens while the
    // model still has the session.
    m_model.meeting().discardAndClose();
    m_model.finishSignOut(false);
}

// Builds a new dialog for each question, as signOut() does, and returns before it is answered.
// Only the delete button is connected, so Cancel or Escape just closes the dialog.
void AccountView::askToDeleteAccount()
{
    delete m_deleteDialog;
    m_deleteDialog = new QMessageBox(window());
    m_deleteDialog->setWindowModality(Qt::WindowModal);
    m_deleteDialog->setIcon(QMessageBox::Warning);
    m_deleteDialog->setTextFormat(Qt::PlainText);
    m_deleteDialog->setText(u"delete your talmora account?"_s);
    m_deleteDialog->setInformativeText(
        u"this deletes the account and everything synced to it, for good."_s);
    QPushButton *remove =
        m_deleteDialog->addButton(u"delete account"_s, QMessageBox::DestructiveRole);
    remove->setObjectName(u"mac.account.confirmDelete"_s);
    QPushButton *cancel = m_deleteDialog->addButton(QMessageBox::Cancel);
    // Pressing Enter by habit must not delete the account.
    m_deleteDialog->setDefaultButton(cancel);
    connect(remove, &QAbstractButton::clicked, this, &AccountView::deleteAccount);
    m_deleteDialog->open();
}

void AccountView::deleteAccount()
{
    // Progress comes back through deletingChanged, which locks the buttons and shows the spinner,
    // so the callback has nothing to do.
    QCoro::connect(m_model.deleteAccount(), this, [] {});
}

// One wait at a time, for the confirmation shown now, and only while the pane is shown. The
// same confirmation announced again keeps its running wait.
void AccountView::scheduleConfirmationDismissal(bool restart)
{
    // Suppose the wait for id 4 is running. Announced again with restart false, id 4 returns here
    // and keeps its remaining time; id 5 falls through, stops that wait and begins its own. With
    // restart true even id 4 starts over.
    const std::optional<AppModel::AccountFeedback> &confirmation = m_model.accountConfirmation();
    if (!restart && confirmation && m_dismissTimer->isActive() && confirmation->id == m_dismissID)
        return;
    // Stopped before the tests below, so a confirmation that was withdrawn leaves no timer behind.
    // One that arrives while the pane is hidden gets no timer yet; showEvent() starts it.
    m_dismissTimer->stop();
    if (!confirmation || !isVisible())
        return;
    // Remembered for the timeout, which passes it to the model to say which confirmation is meant.
    m_dismissID = confirmation->id;
    m_dismissTimer->start(confirmationMilliseconds);
}

void AccountView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starts the full wait, so a confirmation that came while the pane was hidden, or whose wait
    // was cut short by hiding, is visible for the whole time.
    scheduleConfirmationDismissal(true);
}

void AccountView::hideEvent(QHideEvent *event)
{
    // A confirmation must not run out unseen. It stays in the model, and the next showEvent()
    // schedules it again.
    m_dismissTimer->stop();
    QWidget::hideEvent(event);
}

} // namespace talmora
