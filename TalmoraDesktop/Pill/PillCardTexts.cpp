/*
 * Derives the cards' wording from the controller's live state on each call and stores nothing.
 * commandRunning is the switch that most of these texts turn on: it picks the title's prefix, the
 * key in the hint and the route's wording. Operations and shortcuts may be absent, and every text
 * has a form without them.
 */
#include "Pill/PillCardTexts.h"

#include "Desktop/Shortcuts.h"
#include "Model/OperationControls.h"
#include "Pill/PillController.h"

using namespace Qt::StringLiterals;

namespace talmora::PillCardTexts {

namespace {

// A text around a key's name; without a name the text closes up rather than showing two
// spaces.
QString aroundPillKey(const QString &before, const QString &key, const QString &after)
{
    // For example, "release ", "fn" and " to finish" give "release fn to finish"; with an empty
    // key the trimmed "release" and " to finish" give "release to finish".
    return key.isEmpty() ? before.trimmed() + after : before + key + after;
}

} // namespace

bool commandRunning(const PillController &controller)
{
    const OperationControls *operations = controller.environment().operations;
    // The kind counts only while an operation is under way; at rest it says nothing about the
    // present.
    return operations && !operations->state().isAtRest() &&
           operations->kind() == OperationKind::command;
}

QString shortcutLabel(const PillController &controller, bool command)
{
    const Shortcuts *shortcuts = controller.environment().shortcuts;
    if (!shortcuts)
        return {};
    return shortcuts->label(command ? Shortcuts::Action::command : Shortcuts::Action::dictate);
}

QString kindLabel(OperationKind kind)
{
    switch (kind) {
    case OperationKind::dictation:
        return u"dictation"_s;
    case OperationKind::transform:
        return u"transform"_s;
    case OperationKind::command:
        return u"command"_s;
    case OperationKind::screenshotReply:
        return u"reply"_s;
    }
    // The switch names its kinds without a default, so a compiler can warn about a new one; this
    // line serves a value outside them.
    return u"dictation"_s;
}

QString listeningTitle(const PillController &controller)
{
    QString words = controller.model().liveText().trimmed();
    if (words.isEmpty())
        words = u"listening"_s;
    return commandRunning(controller) ? u"command · "_s + words : words;
}

QString finishingTitle(const PillController &controller)
{
    const OperationControls *operations = controller.environment().operations;
    if (!operations)
        return u"transcribing"_s;
    const OperationState state = operations->state();
    // The operation's own status wins only while it is processing and has one; an empty status
    // falls through to the general wording.
    if (state.value() == OperationState::processing && !state.status().isEmpty())
        return state.status();
    if (state.value() == OperationState::inserting)
        return u"inserting"_s;
    return u"transcribing"_s;
}

QString gestureHint(const PillController &controller)
{
    // The command is tested first, since it names a different key. For dictation the hint depends
    // on how it was started: a held key is released, otherwise a double tap stops it.
    if (commandRunning(controller))
        return aroundPillKey(u"release "_s, shortcutLabel(controller, true), u" to finish"_s);
    if (controller.model().dictationHeld())
        return aroundPillKey(u"release "_s, shortcutLabel(controller, false), u" to finish"_s);
    return aroundPillKey(u"double-tap "_s, shortcutLabel(controller, false), u" to stop"_s);
}

QString routeText(const PillController &controller)
{
    // A command returns before the destination is added, so its line stays the same whichever app
    // is in front.
    if (commandRunning(controller))
        return u"AI command · adds network wait"_s;
    AppModel &model = controller.model();
    QString text = model.dictationRoute().processing.waitSummary();
    if (const std::optional<QString> destination = model.routeDestinationName())
        text += u" · "_s + *destination;
    return text;
}

QString routeAccessibilityText(const PillController &controller)
{
    AppModel &model = controller.model();
    QString text = model.formatSummary() + u". "_s + model.speechRouteSummary() + u". "_s;
    // Unlike routeText, the spoken form keeps the format, the speech route and the destination for
    // a command as well; only the part about waiting differs.
    text += commandRunning(controller) ? u"AI command adds network wait"_s
                                       : model.dictationRoute().processing.waitSummary();
    if (const std::optional<QString> destination = model.routeDestinationName())
        text += u". saved choices for "_s + *destination;
    return text;
}

} // namespace talmora::PillCardTexts
