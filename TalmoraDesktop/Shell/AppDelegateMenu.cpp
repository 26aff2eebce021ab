/*
 * Builds the tray icon and its menu, keeps their texts, icons and shortcuts in step with the
 * operation and the meeting, and turns menu clicks and global key events into calls on the
 * pipeline, the meeting session and the pill. The menu is refreshed each time it is about to show,
 * by reading the current phases. The dictation key goes from handleShortcut through the gesture,
 * which comes back as intents in handleGestureIntent. The ids kept in m_heldDictationID and
 * m_heldCommand tie a key release to the operation its press started. The shortcuts must be made
 * before the gesture is wired or the menu refreshed.
 */
#include "Shell/AppDelegate.h"

#include "Brand/Symbol.h"
#include "KeyMonitor.h"
#include "Meeting/MeetingSession.h"
#include "Shell/AppOperations.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {

using Phase = Operations::Phase;

// The Qt modifiers of the modifier flags; Qt calls Super Meta.
Qt::KeyboardModifiers qtModifiers(quint64 flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & Modifier::ctrl)
        modifiers |= Qt::ControlModifier;
    if (flags & Modifier::alt)
        modifiers |= Qt::AltModifier;
    if (flags & Modifier::shift)
        modifiers |= Qt::ShiftModifier;
    if (flags & Modifier::super)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// Turns the stored key and flags into what QAction takes, or an empty sequence when there is no
// usable key. For example, key "r" with the ctrl and shift flags becomes Ctrl+Shift+R.
QKeySequence shortcutOf(const AppDelegate::KeyEquivalent &equivalent)
{
    if (equivalent.key.isEmpty())
        return {};
    // A blank stands for the space bar here, so it is mapped to its key code instead of being
    // parsed as text.
    const QKeySequence key = equivalent.key == " "_L1 ? QKeySequence(Qt::Key_Space)
                                                      : QKeySequence::fromString(equivalent.key);
    if (key.isEmpty())
        return {};
    // Only the key code is taken from the parsed sequence; the modifiers come from the flags
    // alone.
    return QKeySequence(QKeyCombination(qtModifiers(equivalent.modifiers), key[0].key()));
}

} // namespace

// The filled circle means that something is being captured: a dictation in any state but idle, or
// a meeting that is recording.
QString AppDelegate::statusSymbol(AppModel::CaptureState state, bool meetingRecording)
{
    return state == AppModel::CaptureState::idle && !meetingRecording ? u"waveform"_s
                                                                      : u"waveform.circle.fill"_s;
}

// Dictation comes before the meeting: the meeting's label shows only while the capture state is
// idle, so dictating during a meeting reads "talmora, recording".
QString AppDelegate::statusLabel(AppModel::CaptureState state, bool meetingRecording)
{
    switch (state) {
    case AppModel::CaptureState::preparing:
        return u"talmora, setting up dictation"_s;
    case AppModel::CaptureState::recording:
        return u"talmora, recording"_s;
    case AppModel::CaptureState::finishing:
        return u"talmora, finishing dictation"_s;
    case AppModel::CaptureState::idle:
        break;
    }
    return meetingRecording ? u"talmora, listening to a meeting"_s : u"talmora menu"_s;
}

// No binding gives an empty key and no modifiers. "Space" becomes a blank and a single character
// such as "R" becomes "r". A longer key name leaves the key empty but keeps the modifiers, and
// shortcutOf then gives the menu item no shortcut.
AppDelegate::KeyEquivalent
AppDelegate::keyEquivalent(const std::optional<Shortcuts::Binding> &binding)
{
    if (!binding)
        return {};
    KeyEquivalent equivalent{QString(), binding->modifiers};
    if (binding->character == "Space"_L1)
        equivalent.key = u" "_s;
    else if (binding->character.size() == 1)
        equivalent.key = binding->character.toLower();
    return equivalent;
}

// Used both as the dictation item's tooltip and as the message for the gesture's hint. Before the
// shortcuts exist the key's label is left blank.
QString AppDelegate::gestureHint() const
{
    const QString label = m_shortcuts ? m_shortcuts->label(Shortcuts::Action::dictate) : QString();
    return u"press and hold "_s + label + u" to talk; release to finish"_s + u" "_s +
           u"double-press "_s + label + u" for hands-free; double-press again to finish"_s;
}

// The "waveform" symbols as a mask, so the desktop can tint them like its other tray icons.
QIcon AppDelegate::statusIcon(const QString &symbol) const
{
    QIcon icon = Symbol::icon(symbol);
    icon.setIsMask(true);
    return icon;
}

void AppDelegate::buildStatusItem()
{
    m_statusItem = new QSystemTrayIcon(this);
    m_statusItem->setIcon(statusIcon(u"waveform"_s));
    m_statusItem->setToolTip(u"talmora menu"_s);
    // This makes m_menu, so it has to come before the menu is handed to the tray icon. The tray
    // icon does not take ownership; m_menu stays the owner.
    buildMenu();
    m_statusItem->setContextMenu(m_menu.get());
    // A left click opens the menu too, as a status item does.
    connect(m_statusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    m_menu->popup(QCursor::pos());
            });
    m_statusItem->show();
    // The first use of the meeting session, which makes it.
    connect(&m_model->meeting(), &MeetingSession::phaseChanged, this,
            &AppDelegate::updateStatusItem);
}

// The texts and states given here are only starting values, since refreshMenu runs on aboutToShow,
// before the user sees the menu. The menu owns the actions, so the item pointers kept in the
// delegate are good only as long as m_menu lives.
void AppDelegate::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(u"mac.statusMenu"_s);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &AppDelegate::refreshMenu);

    m_dictateItem = m_menu->addAction(u"start dictation"_s, this, &AppDelegate::toggle);
    m_commandItem = m_menu->addAction(u"start voice command"_s, this, &AppDelegate::command);
    m_meetingItem = m_menu->addAction(u"start meeting notes"_s, this, &AppDelegate::toggleMeeting);
    m_menu->addSeparator();
    m_transformItem =
        m_menu->addAction(u"rewrite selected text"_s, this, &AppDelegate::transformSelected);
    m_insertLastItem = m_menu->addAction(u"insert again"_s, this, &AppDelegate::insertLast);
    m_menu->addAction(u"reply to a screenshot…"_s, this, &AppDelegate::screenshot);
    m_menu->addAction(u"bring in selected text"_s, this, &AppDelegate::importSelected);
    m_menu->addSeparator();
    m_menu->addAction(u"open talmora"_s, this, &AppDelegate::showMainWindow);
    m_settingsItem = m_menu->addAction(u"settings…"_s, this, &AppDelegate::openSettingsWindow);
    m_settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The windows that carry the item answer Ctrl+, while any of them is active.
    m_settingsItem->setShortcutContext(Qt::ApplicationShortcut);

    QMenu *pillMenu = m_menu->addMenu(u"dictation pill"_s);
    m_idlePillItem = pillMenu->addAction(u"show when idle"_s, this, &AppDelegate::toggleIdlePill);
    pillMenu->addSeparator();
    m_notchItem =
        pillMenu->addAction(u"grow from the top of the screen"_s, this, &AppDelegate::placeAtNotch);
    m_bottomItem = pillMenu->addAction(u"float above the bottom of the screen"_s, this,
                                       &AppDelegate::placeAtBottom);
    for (QAction *item : {m_idlePillItem, m_notchItem, m_bottomItem})
        item->setCheckable(true);
    // The two places are one choice: the menu shows them as such.
    auto *placement = new QActionGroup(pillMenu);
    placement->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    placement->addAction(m_notchItem);
    placement->addAction(m_bottomItem);

    m_menu->addSeparator();
    m_quitItem = m_menu->addAction(u"quit talmora"_s, this, &AppDelegate::quit);
    m_quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Every window of the program carries it, so Ctrl+Q quits from whichever is active.
    m_quitItem->setShortcutContext(Qt::ApplicationShortcut);
}

void AppDelegate::updateStatusItem()
{
    // A change of state can be reported before the status item is built; there is nothing to draw
    // then.
    if (!m_statusItem)
        return;
    const AppModel::CaptureState state = m_model->captureState();
    const bool meetingRecording = m_model->meeting().phase() == MeetingSession::Phase::recording;
    m_statusItem->setIcon(statusIcon(statusSymbol(state, meetingRecording)));
    m_statusItem->setToolTip(statusLabel(state, meetingRecording));
}

// Reads everything anew instead of tracking changes. Without a pipeline the phase counts as at
// rest, so the items show their resting texts but those that start operations are disabled.
void AppDelegate::refreshMenu()
{
    AppOperations *operations = m_environment.operations;
    const bool available = operations != nullptr;
    const bool busy = isBusy();
    const Phase phase = operations ? operations->phase() : Phase::atRest;

    switch (phase) {
    case Phase::atRest:
        m_dictateItem->setText(u"start dictation"_s);
        break;
    case Phase::preparing:
        m_dictateItem->setText(u"cancel setup"_s);
        break;
    case Phase::listening:
        // Without a pipeline the phase is atRest, so operations is not null in this case.
        m_dictateItem->setText(operations->kind() == OperationKind::command
                                   ? u"stop voice command"_s
                                   : u"stop dictation"_s);
        break;
    case Phase::processing:
    case Phase::inserting:
        m_dictateItem->setText(u"finishing…"_s);
        break;
    }
    // This item does not look at isBusy as the others below do: during preparing and listening it
    // is the way to cancel or stop, so it has to stay enabled. Only processing and inserting turn
    // it off.
    m_dictateItem->setEnabled(available && phase != Phase::processing && phase != Phase::inserting);
    m_commandItem->setEnabled(available && !busy);
    m_transformItem->setEnabled(available && !busy);
    const std::optional<QString> result = operations ? operations->resultText() : std::nullopt;
    // Inserting again needs a result with text in it; a missing result and an empty one both
    // disable the item.
    m_insertLastItem->setEnabled(available && !busy && result && !result->isEmpty());
    refreshMeetingItem();

    // Dictation is started by holding or double-pressing its key, which a menu shortcut cannot
    // express, so the item carries no key and explains the gesture in its tooltip instead.
    m_dictateItem->setShortcut({});
    m_dictateItem->setProperty("keyEquivalent", QString());
    m_dictateItem->setProperty("keyModifiers", quint64(0));
    m_dictateItem->setToolTip(gestureHint());
    applyKeyEquivalent(m_commandItem, Shortcuts::Action::command);
    applyKeyEquivalent(m_transformItem, Shortcuts::Action::transform);
    applyKeyEquivalent(m_insertLastItem, Shortcuts::Action::insertLast);

    m_idlePillItem->setChecked(m_pill && m_pill->idleVisible());
    m_notchItem->setChecked(m_pill && m_pill->placement() == PillPlacement::notch);
    m_bottomItem->setChecked(m_pill && m_pill->placement() == PillPlacement::bottom);
}

// Each text names what toggleMeeting does in the same phase, so the two switches have to change
// together. While writing there is nothing to do, and the item is disabled.
void AppDelegate::refreshMeetingItem()
{
    switch (m_model->meeting().phase()) {
    case MeetingSession::Phase::idle:
        m_meetingItem->setText(u"start meeting notes"_s);
        break;
    case MeetingSession::Phase::starting:
        m_meetingItem->setText(u"cancel meeting notes"_s);
        break;
    case MeetingSession::Phase::recording:
        m_meetingItem->setText(u"stop and write meeting notes"_s);
        break;
    case MeetingSession::Phase::writing:
        m_meetingItem->setText(u"writing meeting notes…"_s);
        break;
    }
    m_meetingItem->setEnabled(m_model->meeting().phase() != MeetingSession::Phase::writing);
}

// An action without a binding clears any shortcut left from an earlier refresh. The key and the
// raw flags are also stored as properties, which keyEquivalentOf reads back without having to undo
// the conversion to Qt's key codes.
void AppDelegate::applyKeyEquivalent(QAction *item, Shortcuts::Action action)
{
    const Shortcuts::Bindings &bindings = m_shortcuts->bindings();
    const auto found = bindings.find(action);
    const KeyEquivalent equivalent =
        keyEquivalent(found == bindings.end() ? std::nullopt : std::optional(found->second));
    item->setShortcut(shortcutOf(equivalent));
    item->setProperty("keyEquivalent", equivalent.key);
    item->setProperty("keyModifiers", equivalent.modifiers);
}

// An item that was given no such properties reads as an empty key with no modifiers, because an
// unset property converts to an empty string and zero.
AppDelegate::KeyEquivalent AppDelegate::keyEquivalentOf(const QAction *item) const
{
    return {item->property("keyEquivalent").toString(),
            item->property("keyModifiers").toULongLong()};
}

void AppDelegate::toggle()
{
    if (m_environment.operations)
        m_environment.operations->toggleDictation();
}

void AppDelegate::command()
{
    AppOperations *operations = m_environment.operations;
    if (!operations)
        return;
    // Whatever is listening is stopped, whether it is a voice command or a dictation; in any other
    // phase a voice command is requested.
    if (operations->phase() == Phase::listening)
        operations->stopListening();
    else
        operations->startDictation(true);
}

// One step forward from the current phase: idle starts, starting cancels, recording stops. Writing
// is left to finish.
void AppDelegate::toggleMeeting()
{
    MeetingSession &meeting = m_model->meeting();
    switch (meeting.phase()) {
    case MeetingSession::Phase::idle:
        meeting.start();
        break;
    case MeetingSession::Phase::starting:
        meeting.cancel();
        break;
    case MeetingSession::Phase::recording:
        meeting.stop();
        break;
    case MeetingSession::Phase::writing:
        break;
    }
}

void AppDelegate::transformSelected()
{
    toggleQuickTransform();
}

void AppDelegate::insertLast()
{
    if (m_environment.operations)
        m_environment.operations->insertAgain();
}

void AppDelegate::toggleIdlePill()
{
    // The new value comes from the pill, not from the item's check mark, which Qt has already
    // flipped by the time this runs.
    if (m_pill)
        m_pill->setIdleVisible(!m_pill->idleVisible());
}

void AppDelegate::placeAtNotch()
{
    if (m_pill)
        m_pill->setPlacement(PillPlacement::notch);
}

void AppDelegate::placeAtBottom()
{
    if (m_pill)
        m_pill->setPlacement(PillPlacement::bottom);
}

// The callbacks hold the delegate through a QPointer, so one that runs after the delegate has gone
// answers false or does nothing. m_shortcuts has to exist by now.
void AppDelegate::wireGesture()
{
    QPointer<AppDelegate> self(this);
    m_dictationGesture.canBeginHold = [self] { return self && self->canBeginHold(); };
    m_dictationGesture.canToggle = [self] { return self && self->canToggle(); };
    m_dictationGesture.onIntent = [self](DictationGesture::Intent intent) {
        if (self)
            self->handleGestureIntent(intent);
    };
    m_shortcuts->onReset = [self] {
        if (self)
            self->handleShortcutReset();
    };
}

bool AppDelegate::canBeginHold() const
{
    return !isBusy();
}

// A running dictation may be toggled, because that is how hands-free ends; a voice command in the
// same phases may not. Without a pipeline the answer is true, and the toggle intent then starts
// nothing.
bool AppDelegate::canToggle() const
{
    AppOperations *operations = m_environment.operations;
    if (!operations)
        return true;
    const Phase phase = operations->phase();
    if (phase == Phase::preparing || phase == Phase::listening)
        return operations->kind() == OperationKind::dictation;
    return !isBusy();
}

void AppDelegate::handleGestureIntent(DictationGesture::Intent intent)
{
    AppOperations *operations = m_environment.operations;
    switch (intent) {
    case DictationGesture::Intent::beginHold: {
        if (!operations || isBusy())
            return;
        // A key of its own starts dictation at once. So does a shared key whose press time is
        // unknown, as there is nothing to measure the delay from.
        if (!dictationKeyIsShared() || !m_dictateDownAt) {
            beginHeldDictation();
            return;
        }
        // Held alone until then, or ended silently by another key, a button or the wheel.
        const double wait = std::max(0.0, *m_dictateDownAt + heldAloneDelay - m_clock->uptime());
        QPointer<AppDelegate> self(this);
        m_pendingHold = m_clock->start(wait, [self] {
            if (self)
                self->beginHeldDictation();
        });
        m_pointerWatch =
            keyMonitor().addGlobalMonitor(KeyMonitor::buttonDown, [self](const KeyEvent &) {
                if (self)
                    self->dropPendingHold();
            });
        return;
    }
    case DictationGesture::Intent::endHold: {
        // Released before the delay ran out: no dictation has started, so there is only the wait
        // to drop.
        if (holdPending()) {
            dropPendingHold();
            return;
        }
        // The id is taken and cleared in one step, then compared with the running operation. If
        // the held dictation has ended and another operation has begun since, the release leaves
        // that one running.
        const std::optional<QUuid> taken = std::exchange(m_heldDictationID, std::nullopt);
        m_model->setDictationHeld(false);
        if (taken && isBusy() && operations->id() == taken)
            operations->stopListening();
        return;
    }
    case DictationGesture::Intent::toggleHandsFree:
        dropPendingHold();
        // Without its id, a later release of the key finds nothing to stop, so hands-free
        // dictation goes on after the key is up.
        m_heldDictationID.reset();
        m_model->setDictationHeld(false);
        if (operations)
            operations->toggleDictation();
        return;
    case DictationGesture::Intent::showHint:
        // The message is set even during an operation, but the pill shows the hint only when it is
        // not busy with one.
        m_model->setMessage(gestureHint());
        if (!isBusy() && m_pill)
            m_pill->showShortcutHint();
        return;
    }
}

KeyMonitor &AppDelegate::keyMonitor() const
{
    return *m_environment.keyMonitor;
}

// A bare modifier key watched rather than grabbed: the focused application sees it too.
bool AppDelegate::dictationKeyIsShared() const
{
    if (!m_shortcuts)
        return false;
    const auto found = m_shortcuts->bindings().find(Shortcuts::Action::dictate);
    return found != m_shortcuts->bindings().end() && Shortcuts::usesFnRole(found->second);
}

// Reached directly or when the delay ends. The wait is cleared first, so that holdPending is false
// and the release goes on to stop the dictation instead of just dropping a wait.
void AppDelegate::beginHeldDictation()
{
    dropPendingHold();
    AppOperations *operations = m_environment.operations;
    // Checked again because another operation may have started during the delay.
    if (!operations || isBusy())
        return;
    operations->startDictation(false);
    // A start can be refused, so the hold is recorded only if an operation is now running. The id
    // and the model's held flag are set together, and the places that clear one clear the other.
    if (isBusy()) {
        m_heldDictationID = operations->id();
        m_model->setDictationHeld(true);
    }
}

// Does nothing when no hold is waiting, so callers need not check. The watch has to be removed
// while its token is still at hand; otherwise it would go on reporting button presses.
void AppDelegate::dropPendingHold()
{
    m_pendingHold.reset();
    if (m_pointerWatch)
        keyMonitor().removeMonitor(*m_pointerWatch);
    m_pointerWatch.reset();
}

void AppDelegate::handleShortcut(Shortcuts::Action action, bool isDown)
{
    switch (action) {
    case Shortcuts::Action::dictate:
        // The time has to be stored before the gesture sees the press, because the beginHold
        // intent works out its remaining delay from it.
        if (isDown)
            m_dictateDownAt = m_clock->uptime();
        m_dictationGesture.handle(isDown);
        return;
    case Shortcuts::Action::hold:
        return;
    case Shortcuts::Action::transform:
        if (isDown)
            toggleQuickTransform();
        return;
    // The voice command lasts as long as its key is down, so it needs both the press and the
    // release. The transform, insert and cancel shortcuts act on the press alone.
    case Shortcuts::Action::command:
        if (isDown)
            voiceCommandStart();
        else
            voiceCommandStop();
        return;
    case Shortcuts::Action::insertLast:
        if (isDown)
            insertLast();
        return;
    case Shortcuts::Action::cancel:
        if (isDown)
            cancelShortcut();
        return;
    }
}

// An operation already running refuses the start with the model's busy message.
void AppDelegate::voiceCommandStart()
{
    AppOperations *operations = m_environment.operations;
    if (!operations)
        return;
    const bool wasBusy = isBusy();
    operations->startDictation(true);
    // The command belongs to this press only if the press took the pipeline from rest to busy.
    // Pressing the key during another operation records nothing, so its release cannot stop that
    // operation.
    if (!wasBusy && isBusy())
        if (const std::optional<QUuid> id = operations->id())
            m_heldCommand = std::pair(Shortcuts::Action::command, *id);
}

void AppDelegate::voiceCommandStop()
{
    if (!m_heldCommand || m_heldCommand->first != Shortcuts::Action::command)
        return;
    // Clearing the record here means one press can stop at most one command. The id check leaves
    // alone an operation that began after the command had ended.
    const QUuid id = std::exchange(m_heldCommand, std::nullopt)->second;
    if (isBusy() && m_environment.operations->id() == id)
        m_environment.operations->stopListening();
}

// Escape closes an open quick panel; otherwise cancelling is the operation's and then the
// pill's.
void AppDelegate::cancelShortcut()
{
    // Closing the panel uses up the key press: a running operation goes on, and a second press is
    // needed to cancel it.
    if (m_quick && m_quick->isOpen()) {
        m_model->closeTransform();
        return;
    }
    if (isBusy())
        cancelKeepingWords();
    if (m_pill) {
        m_pill->hideShortcutHint();
        m_pill->setPhase(PillController::Phase::idle());
    }
}

// Unlike a release, which stops listening and lets the dictation finish, a reset cancels the held
// dictation. An operation that was not started by holding the key is left running.
void AppDelegate::handleShortcutReset()
{
    dropPendingHold();
    // Copied before the field is cleared below, since the id is still needed to recognise the held
    // dictation.
    const std::optional<QUuid> taken = m_heldDictationID;
    m_dictationGesture.reset();
    m_heldDictationID.reset();
    m_model->setDictationHeld(false);
    if (taken && isBusy() && m_environment.operations->id() == taken)
        cancelKeepingWords();
}

// Once the pipeline is at rest, whatever the keys had started is over. Forgetting the ids here
// means that a key still down finds nothing to stop when it is released. Calls with busy set
// change nothing.
void AppDelegate::operationSettled(bool busy)
{
    if (busy)
        return;
    m_dictationGesture.reset();
    m_heldDictationID.reset();
    m_model->setDictationHeld(false);
    m_heldCommand.reset();
}

} // namespace talmora
