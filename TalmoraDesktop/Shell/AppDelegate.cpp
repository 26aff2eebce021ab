#include "Shell/AppDelegate.h"

#include "Accessibility.h"
#include "ClickMonitor.h"
#include "Desktop/ClipboardLease.h"
#include "Desktop/InsertionTarget.h"
#include "HotKeys.h"
#include "KeyMonitor.h"
#include "MainWindow/MainWindow.h"
#include "Meeting/MeetingSession.h"
#include "Model/AppModelKeys.h"
#include "Model/OperationController.h"
#include "Palette/PaletteWindow.h"
#include "Settings/SettingsView.h"
#include "Shell/AppLog.h"
#include "Shell/AppOperations.h"
#include "Shell/ControllerOperationControls.h"
#include "Shell/ModelAppOperations.h"
#include "Shell/SessionPillMeeting.h"
#include "SystemTray.h"
#include "Workspace.h"
#include "linux/UrlCallbackChannel.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>

#include <QCoro/QCoroCore>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

int runModalAlert(const AppDelegate::Alert &alert)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton *> buttons;
    for (const QString &title : alert.buttons)
        buttons.append(box.addButton(title, QMessageBox::AcceptRole));
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

void sendDesktopNotification(const QString &summary, const QString &body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"Notify"_s);
    call << u"talmora"_s << 0u << QString() << summary << body << QStringList() << QVariantMap()
         << -1;
    if (!QDBusConnection::sessionBus().send(call))
        qCWarning(appLog) << "the desktop notification could not be sent";
}

} // namespace

AppDelegate::Environment AppDelegate::Environment::live()
{
    Environment environment;
    environment.model = AppModel::Environment::live();
    // The controller outlives the model that reports through it: the environment, which holds
    // it, is the delegate's first member.
    auto controller = std::make_shared<OperationController>();
    environment.model.operations = controller.get();
    environment.makeOperations = [controller](AppModel &model) -> std::unique_ptr<AppOperations> {
        return std::make_unique<ModelAppOperations>(model, *controller);
    };
    environment.pill = PillController::Environment::live();
    environment.quick.clicks = &ClickMonitor::shared();
    environment.workspace = &Workspace::shared();
    environment.hotKeys = &HotKeys::shared();
    environment.keyMonitor = &KeyMonitor::shared();
    environment.tray = &SystemTray::shared();
    environment.makePillOperations = [controller]() -> std::unique_ptr<OperationControls> {
        return std::make_unique<ControllerOperationControls>(*controller);
    };
    environment.model.frontmostApplication = [] {
        return Workspace::shared().frontmostApplication();
    };
    environment.exposeAccessibility = &InsertionTarget::enableManualAccessibility;
    environment.endAccessibility = [] { Accessibility::shared().endManualAccessibility(); };
    environment.pasteHoldsClipboard = &ClipboardLease::ownsCurrentChange;
    environment.restoreClipboards = &ClipboardLease::restoreAll;
    environment.runAlert = &runModalAlert;
    environment.notify = &sendDesktopNotification;
    // The quit guard has decided by now; quit() would ask every window again, and a window that
    // hides on close, or one shown while the others close, would veto the end.
    environment.terminate = [] { QCoreApplication::exit(0); };
    return environment;
}

// Initialisation: the model, then the gesture; the status item and its menu wait for launch.
AppDelegate::AppDelegate(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_model(std::make_unique<AppModel>(m_environment.model)),
      m_clock(m_environment.gestureClock ? m_environment.gestureClock
                                         : DictationGesture::Clock::system()),
      m_dictationGesture(m_clock)
{
    if (!m_environment.operations && m_environment.makeOperations) {
        m_ownOperations = m_environment.makeOperations(*m_model);
        m_environment.operations = m_ownOperations.get();
    }
}

AppDelegate::~AppDelegate()
{
    dropPendingHold();
    if (m_shortcuts)
        m_shortcuts->stop();
}

bool AppDelegate::isBusy() const
{
    return m_environment.operations && m_environment.operations->isBusy();
}

void AppDelegate::setUpAfterLaunch()
{
    // The application in front, asked to expose its accessibility tree.
    m_model->setPreviousApp(m_environment.model.frontmostApplication
                                ? m_environment.model.frontmostApplication()
                                : std::nullopt);
    if (const std::optional<RunningApplication> front =
            m_environment.workspace->frontmostApplication();
        front && m_environment.exposeAccessibility)
        m_environment.exposeAccessibility(*front);
    Q_EMIT m_model->changed();

    connect(m_environment.workspace, &Workspace::applicationActivated, this,
            &AppDelegate::activated);
    connect(m_environment.workspace, &Workspace::willSleep, this, &AppDelegate::willSleep);

    buildStatusItem();
    connect(m_model.get(), &AppModel::captureStateChanged, this, &AppDelegate::updateStatusItem);
    updateStatusItem();
    installSettingsCallbacks();
    m_model->meeting().setOnSaved([self = QPointer<AppDelegate>(this)] {
        if (self)
            self->openMeetingsSection();
    });

    m_shortcuts = std::make_unique<Shortcuts>(Defaults::open(QString(localSuite)),
                                              *m_environment.hotKeys, keyMonitor());
    wireGesture();
    startShortcuts();
    makeQuickTransform();
    followTransform();
    makePill();
    observeOperation();
    qCInfo(appLog) << "launched: the shortcuts are listening";
    QMetaObject::invokeMethod(m_model.get(), &AppModel::prepareSoundCues, Qt::QueuedConnection);

    connect(&tray(), &SystemTray::availabilityChanged, this, &AppDelegate::trayChanged);
    if (!tray().isAvailable())
        sayWhereTheMenuIs();
    showMainWindow();
}

void AppDelegate::startShortcuts()
{
    m_heldCommand.reset();
    QPointer<AppDelegate> self(this);
    m_shortcuts->onAction = [self](Shortcuts::Action action, bool isDown) {
        if (self)
            self->handleShortcut(action, isDown);
    };
    m_shortcuts->start();
    // The settings page shows the problem once it is open; until then only this says it.
    if (m_shortcuts->problem() && m_environment.notify)
        m_environment.notify(u"talmora could not set a shortcut"_s, *m_shortcuts->problem());
}

// The pill on the model, the pipeline and the meeting, with the model's dictation toggle and
// copy; its cards open the main window on the draft or the meetings.
void AppDelegate::makePill()
{
    if (m_environment.makePillOperations)
        m_pillOperations = m_environment.makePillOperations();
    m_pillMeeting = std::make_unique<SessionPillMeeting>(m_model->meeting());
    PillController::Environment environment = m_environment.pill;
    environment.operations = m_pillOperations.get();
    environment.meeting = m_pillMeeting.get();
    environment.shortcuts = m_shortcuts.get();
    AppModel *model = m_model.get();
    environment.toggleDictation = [model] { model->toggleDictation(); };
    environment.copyResult = [model](const QUuid &id) { return model->copyResult(id); };
    m_pill = std::make_unique<PillController>(*m_model, std::move(environment));
    QPointer<AppDelegate> self(this);
    m_pill->onOpen = [self] {
        if (self)
            self->openDraftSection();
    };
    m_pill->onOpenMeeting = [self] {
        if (self)
            self->openMeetingsSection();
    };
    m_pill->isWindowFront = [self] { return self && self->isWindowFront(); };
    m_pill->bind();
}

// The settle and cancel-key subscriptions: the first follows the operation's busy flag, the
// cancel key also the pill on screen; both pass on changes only, the first value at launch.
void AppDelegate::observeOperation()
{
    const auto follow = [this] {
        const bool busy = isBusy();
        const bool cancelKey =
            busy || (m_pill && m_pill->isPresented()) || (m_quick && m_quick->holdsEscape());
        if (m_lastCancelKey != cancelKey) {
            m_lastCancelKey = cancelKey;
            m_shortcuts->setActive(cancelKey);
        }
        if (m_lastBusy != busy) {
            m_lastBusy = busy;
            operationSettled(busy);
        }
    };
    connect(m_model.get(), &AppModel::captureStateChanged, this, follow);
    connect(m_pill.get(), &PillController::isPresentedChanged, this, follow);
    connect(m_quick.get(), &QuickTransformController::holdsEscapeChanged, this, follow);
    follow();
}

SystemTray &AppDelegate::tray() const
{
    return *m_environment.tray;
}

void AppDelegate::trayChanged(bool available)
{
    qCInfo(appLog) << (available ? "a tray came" : "the tray went");
    if (!available)
        sayWhereTheMenuIs();
}

// Without a tray the status menu cannot be seen: one notification says where the commands are
// and how to dictate all the same.
void AppDelegate::sayWhereTheMenuIs()
{
    if (!m_environment.notify || std::exchange(m_saidWhereTheMenuIs, true))
        return;
    m_environment.notify(u"talmora is running"_s,
                         u"this desktop shows no tray icons, so talmora's menu is in its window; "
                         u"start talmora again to bring the window back. "_s +
                             gestureHint() + u"."_s);
}

void AppDelegate::handleArguments(const QStringList &arguments)
{
    qCInfo(appLog) << "a later start handed over" << arguments.size() << "arguments";
    bool callback = false;
    for (const QString &argument : arguments) {
        const QUrl url(argument);
        if (url.scheme().compare(callbackScheme, Qt::CaseInsensitive) != 0)
            continue;
        callback = true;
        // The sign-in waits on its own channel; a callback it does not take is dropped.
        if (!UrlCallbackChannel::forward(url))
            qCInfo(appLog) << "a sign-in callback arrived while no sign-in was waiting";
    }
    if (callback)
        return;
    showMainWindow();
    if (!tray().isAvailable())
        sayWhereTheMenuIs();
}

void AppDelegate::activated(const RunningApplication &application)
{
    if (application.processIdentifier == m_environment.model.processID)
        return;
    m_model->setPreviousApp(application);
    if (m_environment.exposeAccessibility)
        m_environment.exposeAccessibility(application);
    Q_EMIT m_model->changed();
}

void AppDelegate::willSleep()
{
    if (m_shortcuts)
        m_shortcuts->reset();
    AppOperations *operations = m_environment.operations;
    if (!operations || operations->kind() != OperationKind::dictation)
        return;
    const Operations::Phase phase = operations->phase();
    if (phase == Operations::Phase::preparing || phase == Operations::Phase::listening)
        cancelKeepingWords();
}

void AppDelegate::cancelKeepingWords()
{
    m_environment.operations->cancel();
    m_model->setScreenshotData(std::nullopt);
}

int AppDelegate::runQuitAlert(const Alert &alert)
{
    m_quitAlertOpen = true;
    const auto closed = qScopeGuard([this] { m_quitAlertOpen = false; });
    return m_environment.runAlert(alert);
}

AppDelegate::TerminateReply AppDelegate::confirmTermination()
{
    // A request that arrives while the guard's alert is open (a second signal, delivered by the
    // alert's own event loop) leaves the answer to that alert.
    if (m_quitAlertOpen)
        return TerminateReply::terminateLater;
    if (m_environment.pasteHoldsClipboard && m_environment.pasteHoldsClipboard()) {
        const int answer = runQuitAlert({QString(pendingPasteMessage),
                                         QString(pendingPasteText),
                                         {QString(keepOpenButton), QString(restoreAndQuitButton)}});
        if (answer != 1)
            return TerminateReply::terminateCancel;
        m_environment.restoreClipboards();
    }
    AppModelMeeting *meeting = m_model->accountMeeting();
    if (!meeting || !meeting->hasUnsavedWork())
        return TerminateReply::terminateNow;
    if (m_finishingMeetingForQuit)
        return TerminateReply::terminateLater;
    m_finishingMeetingForQuit = true;
    QCoro::connect(finishMeetingForQuit(), this, [] {});
    return TerminateReply::terminateLater;
}

QCoro::Task<> AppDelegate::finishMeetingForQuit()
{
    QPointer<AppDelegate> self(this);
    AppModelMeeting *meeting = m_model->accountMeeting();
    const bool saved = co_await meeting->saveForExit();
    if (!self)
        co_return;
    m_finishingMeetingForQuit = false;
    if (saved) {
        m_environment.terminate();
        co_return;
    }
    runQuitAlert({QString(meetingNotSavedMessage),
                  meeting->problem().value_or(QString(meetingStaysOpenText)),
                  {QString(keepOpenButton)}});
}

void AppDelegate::quit()
{
    if (confirmTermination() == TerminateReply::terminateNow)
        m_environment.terminate();
}

void AppDelegate::applicationWillTerminate()
{
    m_model->prepareForTermination();
    if (m_shortcuts)
        m_shortcuts->stop();
    // The windows go first: turning accessibility off while they stand makes Qt withdraw each
    // of their widgets from the bus one by one, which holds the exit up for seconds.
    m_window.reset();
    m_settingsWindow.reset();
    if (m_environment.endAccessibility)
        m_environment.endAccessibility();
}

} // namespace talmora
