// The quick panel while it is open: the keys claimed per stage and what they do, the rows, the
// keyboard flash, copying, undo, the preview's keyboard scrolling, the done timer and the
// pointer over the controls.
#include "QuickPanel/QuickTransformController.h"

#include "Defaults.h"
#include "Desktop/Shortcuts.h"
#include "Model/AppModel.h"
#include "Shared/SharedStore.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talmora {

namespace {
constexpr double scrollStep = 57;
}

// The model is asked about polish as the probe for the whole choosing stage. A problem it names
// turns off the rows, the tabs and the pointer's highlight together, not polish alone.
bool QuickTransformController::transformBlocked() const
{
    return m_model.transformProblem(TransformAction::polish, std::nullopt).has_value();
}

bool QuickTransformController::sourceBlocked() const
{
    return m_model.trimmedTransformSource().has_value();
}

// The keys listed here must match what handleKey answers for the same stage. A key missing from
// the list is not claimed, and claimKeys asks for the list again only when the stage changes or
// selectTab forces it.
QList<quint16> QuickTransformController::keyCodes(Stage stage) const
{
    switch (stage) {
    case Stage::choosing: {
        // The narrower case comes first: a blocked source leaves only the zero key, while a
        // blocked transform also keeps the confirm keys, which then lead to the account settings.
        if (sourceBlocked())
            return {zeroKey};
        if (transformBlocked())
            return {zeroKey, returnKey, enterKey};
        QList<quint16> keys;
        // Digits are claimed only for rows that exist: three rows claim the first three digit
        // keys. Rows beyond the last digit key are still reached with the arrows.
        for (int i = 0; i < std::min(rowCount(), int(digitKeys.size())); ++i)
            keys.append(digitKeys[size_t(i)]);
        keys.append({zeroKey, upKey, downKey, tabKey, returnKey, enterKey});
        return keys;
    }
    case Stage::preview:
        return {returnKey, enterKey, deleteKey, forwardDeleteKey, upKey, downKey};
    case Stage::problem:
        return {returnKey, enterKey, deleteKey, forwardDeleteKey};
    case Stage::working:
    case Stage::done:
        return {};
    }
    return {};
}

// The ids pointerMoved tests against the reported frames. Rows are not among them, because they
// change the highlight and not the hot control.
QList<int> QuickTransformController::pointerTargets(Stage stage)
{
    switch (stage) {
    case Stage::choosing:
        return {closeHint, moreOptions, accountPrivacy, formatsTab, actionsTab};
    case Stage::working:
        return {closeHint};
    case Stage::preview:
        return {closeHint, replace, copy, another};
    case Stage::problem:
        return {closeHint, retry, copy, another};
    case Stage::done:
        return {undoControl};
    }
    return {};
}

QString QuickTransformController::workingLabel(TransformAction action)
{
    switch (action) {
    case TransformAction::polish:
        return u"polishing"_s;
    case TransformAction::shorten:
        return u"shortening"_s;
    case TransformAction::bullets:
        return u"making bullets"_s;
    case TransformAction::formal:
        return u"making it more formal"_s;
    case TransformAction::casual:
        return u"making it more casual"_s;
    default:
        return u"rewriting"_s;
    }
}

// Brings keys, Escape and the done timer into line with the present stage, and publishes unless it
// closes the panel. The two closing checks come first, so that no keys are claimed for a panel
// about to close.
void QuickTransformController::claimKeys()
{
    if (!m_isOpen)
        return;
    // Another operation, a dictation for one, closes the panel.
    if (!operationAtRest()) {
        // A running operation is tolerated only when its id is that of the model's own transform.
        // With no transform id, whatever runs belongs to something else.
        const std::optional<QUuid> &transform = m_model.transformOperationID();
        if (!transform || m_environment.operations->operationID() != *transform) {
            m_model.closeTransform();
            return;
        }
    }
    const Stage current = stage();
    // An undo has run its course when operations rest and the stage has left done, so the panel
    // closes. An undo that leaves the stage at done is dealt with in undo().
    if (m_undoing && operationAtRest() && current != Stage::done) {
        m_model.closeTransform();
        return;
    }
    // Within one stage only the look is published. Claiming again here would also restart the done
    // timer at each change, and the panel might then never close.
    if (m_claimedStage == current) {
        publish();
        return;
    }
    m_claimedStage = current;
    if (m_environment.shortcuts)
        m_environment.shortcuts->claim(keyCodes(current));
    setHoldsEscape(current != Stage::done);
    // Stopped on every stage change, so a timer left from an earlier done stage cannot close the
    // panel in a later one.
    m_doneTask->stop();
    if (current == Stage::done)
        startDoneTimer();
    publish();
}

void QuickTransformController::startDoneTimer()
{
    m_doneTask->start(4000);
}

// After 4 s, and then each second while the pointer rests on the card.
void QuickTransformController::doneTimerFired()
{
    if (m_pointerInside) {
        m_doneTask->start(1000);
        return;
    }
    m_model.closeTransform();
}

// Choices go through fireRow, so the row lights up before its action runs; arrows and tab act at
// once. While a row is lit m_fired holds its id and further keys are ignored, so a second press
// cannot start a second action.
void QuickTransformController::handleKey(quint16 key)
{
    if (!m_isOpen || m_fired)
        return;
    const bool confirm = key == returnKey || key == enterKey;
    const bool erase = key == deleteKey || key == forwardDeleteKey;
    switch (stage()) {
    case Stage::choosing: {
        // Tested ahead of the blocked check because keyCodes claims the zero key in the blocked
        // states too.
        if (key == zeroKey) {
            fireRow(moreOptions,
                    [this] { m_model.resetTransformSession(TransformAction::writingChoices); });
            return;
        }
        if (transformBlocked()) {
            if (confirm && !sourceBlocked())
                fireRow(accountPrivacy, [this] { openAccountSettings(); });
            return;
        }
        const auto digit = std::find(digitKeys.begin(), digitKeys.end(), key);
        if (digit != digitKeys.end()) {
            // A key's position among the digit keys is its row: the third digit key gives row 2. A
            // digit past the last row is swallowed without effect.
            const int row = int(digit - digitKeys.begin());
            if (row < rowCount()) {
                m_highlighted = row;
                publish();
                fireRow(row, [this, row] { run(row); });
            }
        } else if (confirm) {
            // The row is copied now, since the pointer may move m_highlighted before the flash
            // ends, and the row that lit up must be the one that runs.
            const int row = m_highlighted;
            fireRow(row, [this, row] { run(row); });
        } else if (key == tabKey) {
            selectTab(m_tab == Tab::formats ? Tab::actions : Tab::formats);
        } else if (key == downKey) {
            moveHighlight(1);
        } else if (key == upKey) {
            moveHighlight(-1);
        }
        return;
    }
    case Stage::preview:
        if (key == upKey || key == downKey) {
            if (m_scroll.limit <= 0)
                return;
            const double step = key == upKey ? -scrollStep : scrollStep;
            // Steps from the offset last reported and stays within 0 and the limit: with a limit
            // of 120, down from 100 gives 157, held at 120, and up from 30 gives -27, held at 0.
            m_scrollTarget = std::min(std::max(m_scroll.offset + step, 0.0), m_scroll.limit);
            // The view compares this count and not the target, so each press counts as a new
            // request even when the target is unchanged.
            ++m_scrollSerial;
            publish();
        } else if (erase) {
            fireRow(another, [this] { chooseAnother(); });
        } else if (statusLineShown()) {
            // With a status line showing, confirm copies the result instead of replacing the
            // selection.
            fireRow(copy, [this] { copyResult(); });
        } else {
            fireRow(replace, [this] { applyPreview(); });
        }
        return;
    case Stage::problem:
        if (erase) {
            fireRow(another, [this] { chooseAnother(); });
        } else if (const std::optional<OperationResult> result = currentResult();
                   result && result->retryTransform) {
            // Confirm does something here only for a result that can be retried; for others the
            // key is taken and ignored.
            fireRow(retry, [this] { retryProblem(); });
        }
        return;
    case Stage::working:
    case Stage::done:
        return;
    }
}

void QuickTransformController::openAccountSettings()
{
    m_model.closeTransform();
    m_model.showAccountSettings();
}

// A replace that arrives after the stage moved on does nothing.
void QuickTransformController::applyPreview()
{
    if (stage() == Stage::preview)
        m_model.applyTransformResult();
}

void QuickTransformController::retryProblem()
{
    // The stage and the result are looked up again because this runs after the flash, when either
    // may have changed since the key press.
    if (stage() != Stage::problem)
        return;
    const std::optional<OperationResult> result = currentResult();
    if (result && result->retryTransform && m_environment.retry)
        m_environment.retry(result->id);
}

// Only stores the action and lights the row; flash() runs it later. Actions must therefore check
// their own preconditions when they run, as run() and chooseAnother() do.
void QuickTransformController::fireRow(int id, std::function<void()> action)
{
    m_fired = id;
    m_fireAction = std::move(action);
    m_fireTask->start();
    publish();
}

void QuickTransformController::flash()
{
    // A panel closed while the row was lit does not run the action.
    if (!m_isOpen)
        return;
    m_fired.reset();
    // The action is moved out and m_fired cleared before the call, so an action that closes the
    // panel or fires another row finds no leftover state and does not overwrite the function being
    // run.
    const std::function<void()> action = std::exchange(m_fireAction, nullptr);
    publish();
    if (action)
        action();
}

void QuickTransformController::moveHighlight(int delta)
{
    const int rows = rowCount();
    if (rows <= 0)
        return;
    // Adding rows keeps the remainder from going negative: with five rows, up from 0 gives (0 - 1
    // + 5) % 5 = 4, and down from 4 gives 10 % 5 = 0.
    m_highlighted = (m_highlighted + delta + rows) % rows;
    publish();
}

void QuickTransformController::selectTab(Tab tab)
{
    if (stage() != Stage::choosing || transformBlocked() || tab == m_tab)
        return;
    m_tab = tab;
    m_highlighted = initialHighlight();
    m_model.defaults().setValue(QString(tabKeyName), toRaw(tab));
    // The other tab may have a different number of rows and so need other digit keys. Forgetting
    // the claimed stage makes claimKeys claim afresh instead of only publishing.
    m_claimedStage.reset();
    claimKeys();
}

void QuickTransformController::run(int row)
{
    // The row was chosen before the flash, so it is checked against the rows that exist now.
    if (stage() != Stage::choosing || transformBlocked() || row < 0 || row >= rowCount())
        return;
    m_highlighted = row;
    if (m_tab == Tab::formats) {
        const OutputShape &format = m_formats[row];
        // Set and published before the run starts, so the working stage has its text from its
        // first showing.
        m_workingLabel = u"turning into "_s + format.name;
        publish();
        const QString title = m_model.store()->shape(format.id).name;
        m_model.runTransform(TransformAction::writingChoices, m_model.targetLanguage(), QString(),
                             format.id, title);
        return;
    }
    const TransformAction action = actions()[row];
    // Translate starts no run from here: it hands the session over with that action, much as the
    // zero key does with writingChoices.
    if (action == TransformAction::translate) {
        m_model.resetTransformSession(TransformAction::translate);
        return;
    }
    m_workingLabel = workingLabel(action);
    publish();
    m_model.runTransform(action, m_model.targetLanguage(), QString(), std::nullopt, std::nullopt);
}

void QuickTransformController::copyResult()
{
    const std::optional<OperationResult> result = currentResult();
    if (!result)
        return;
    m_copied = m_model.copyResult(result->id);
    m_copiedTask->start(1600);
    publish();
}

void QuickTransformController::chooseAnother()
{
    const Stage current = stage();
    if (current != Stage::preview && current != Stage::problem)
        return;
    // Cleared so that the copied mark of this result does not carry over to the next one.
    m_copied = false;
    publish();
    m_model.clearTransformStatus();
}

void QuickTransformController::undo()
{
    if (stage() != Stage::done)
        return;
    const std::optional<OperationResult> result = currentResult();
    if (!result || !result->receipt)
        return;
    // The timer must not close the panel while the undo runs. m_undoing is set before the callback
    // because claimKeys may be reached from within it and reads the flag.
    m_doneTask->stop();
    m_undoing = true;
    publish();
    if (m_environment.undo)
        m_environment.undo(result->id);
    // An undo that is refused (the request no longer valid) never leaves the rest: the done
    // stage stays, and so must its timer, or nothing but a click would close the panel.
    if (operationAtRest() && stage() == Stage::done) {
        m_undoing = false;
        startDoneTimer();
        publish();
    }
}

bool QuickTransformController::statusLineShown() const
{
    const std::optional<QString> &status = m_model.transformStatus();
    return stage() == Stage::preview && status && !status->startsWith(previewReadyPrefix);
}

// Takes the pointer in the coordinates of the frames reported by the view; no point means it has
// left. Row numbers and control ids share m_frames as keys, so they must not overlap.
void QuickTransformController::pointerMoved(const std::optional<QPointF> &point)
{
    if (!point) {
        m_pointerInside = false;
        setHot(std::nullopt);
        return;
    }
    // Kept for doneTimerFired, which puts off closing while this is true.
    m_pointerInside = m_frames.contains(card) && m_frames.value(card).contains(*point);
    const Stage current = stage();
    std::optional<int> over;
    for (const int id : pointerTargets(current))
        if (m_frames.contains(id) && m_frames.value(id).contains(*point))
            over = id;
    setHot(over);
    if (current != Stage::choosing || transformBlocked())
        return;
    // The highlight follows the pointer onto a row and stays there when the pointer moves off, so
    // the arrows go on from that row.
    for (int row = 0; row < rowCount(); ++row) {
        if (m_frames.contains(row) && m_frames.value(row).contains(*point) &&
            m_highlighted != row) {
            m_highlighted = row;
            publish();
        }
    }
}

void QuickTransformController::setHot(std::optional<int> id)
{
    // Pointer moves come in quick succession, and each publish makes the view refresh, so an
    // unchanged control publishes nothing.
    if (m_hot == id)
        return;
    m_hot = id;
    publish();
}

} // namespace talmora
