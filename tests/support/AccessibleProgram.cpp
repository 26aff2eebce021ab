/*
 * Finds the widgets of another process over the AT-SPI accessibility bus and acts on them. A
 * lookup picks the application by process id and walks its showing objects depth first; find
 * repeats that until a match appears or time runs out, and waitFor turns a miss into a test
 * failure with a listing of what was there. The methods that take a role and name to press, focus,
 * fill or locate a widget go through waitFor and then ask the object for the interface they need.
 * connect has to succeed before any of this.
 */
#include "support/AccessibleProgram.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

// The library hands over the string, so it is freed here; a null name becomes an empty string.
QString nameOf(AtspiAccessible *accessible)
{
    const std::unique_ptr<gchar, GFree> name(atspi_accessible_get_name(accessible, nullptr));
    return QString::fromUtf8(name.get());
}

// The showing objects' roles, names and whether they are enabled, depth first, to tell what was
// there instead.
void describe(AtspiAccessible *accessible, int depth, QStringList &lines)
{
    // Indents two spaces for each level and prints the role as its AtspiRole number, the same
    // number that heads the failure message.
    lines.append(QString(depth * 2, u' ') +
                 QString::number(atspi_accessible_get_role(accessible, nullptr)) + u' ' +
                 nameOf(accessible) +
                 (AccessibleProgram::hasState(accessible, ATSPI_STATE_ENABLED) ? QString()
                                                                               : u" (disabled)"_s));
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        const AccessibleHandle child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        if (child && AccessibleProgram::hasState(child.get(), ATSPI_STATE_SHOWING))
            describe(child.get(), depth + 1, lines);
    }
}

// Captures the name by value, because the returned test may outlive the string passed in.
AccessibleProgram::NameTest named(const QString &name)
{
    return [name](const QString &shown) { return shown == name; };
}

} // namespace

AccessibleHandle AccessibleProgram::findShowing(AtspiAccessible *accessible, AtspiRole role,
                                                const NameTest &name)
{
    // The starting object is tested too, whether or not it is showing. The role comes first, so
    // names are fetched only for objects of the right role. The added reference is the one the
    // returned handle releases.
    if (atspi_accessible_get_role(accessible, nullptr) == role && name(nameOf(accessible)))
        return AccessibleHandle(ATSPI_ACCESSIBLE(g_object_ref(accessible)));
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        const AccessibleHandle child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        // Skipping a hidden child skips all below it. A child can also be null, as the other
        // process may change its widgets between the count and this call.
        if (!child || !hasState(child.get(), ATSPI_STATE_SHOWING))
            continue;
        if (AccessibleHandle found = findShowing(child.get(), role, name))
            return found;
    }
    return {};
}

bool AccessibleProgram::hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    // The state set comes with a reference of its own, released by the handle; without a set the
    // answer is false.
    const GObjectHandle<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

// Goes through the applications registered on the desktop and compares process ids. A program that
// is still starting simply gives an empty handle, so find can try again.
AccessibleHandle AccessibleProgram::applicationOf(qint64 processId)
{
    const AccessibleHandle desktop(atspi_get_desktop(0));
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
        AccessibleHandle application(
            atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (application &&
            atspi_accessible_get_process_id(application.get(), nullptr) == guint(processId))
            return application;
    }
    return {};
}

bool AccessibleProgram::connect()
{
    // 0 means initialised now and 1 means it already was, so calling this repeatedly is fine.
    const int connected = atspi_init();
    return connected == 0 || connected == 1;
}

AccessibleHandle AccessibleProgram::find(AtspiRole role, const NameTest &name, int timeoutMs,
                                         bool enabled) const
{
    AccessibleHandle found;
    const bool appeared = QTest::qWaitFor(
        [&] {
            // Looked up afresh on each try, so the wait also covers the time the program needs to
            // register on the bus.
            const AccessibleHandle application = applicationOf(m_processId);
            if (!application)
                return false;
            // The library caches names, states and children in this process. Without clearing
            // them, a later try could see the same old values.
            atspi_accessible_clear_cache(application.get());
            found = findShowing(application.get(), role, name);
            // Only the first match is checked for being enabled; while it is disabled the wait
            // goes on.
            return found && (!enabled || hasState(found.get(), ATSPI_STATE_ENABLED));
        },
        timeoutMs);
    // After a timeout found may still hold a disabled match, so it is replaced by an empty handle.
    return appeared ? std::move(found) : AccessibleHandle();
}

AccessibleHandle AccessibleProgram::find(AtspiRole role, const QString &name, int timeoutMs,
                                         bool enabled) const
{
    return find(role, named(name), timeoutMs, enabled);
}

AccessibleHandle AccessibleProgram::waitFor(AtspiRole role, const QString &name, int timeoutMs,
                                            bool enabled) const
{
    AccessibleHandle found = find(role, name, timeoutMs, enabled);
    // Records a failure but does not stop the test, so callers must still check the handle. If the
    // application is gone, the listing is empty.
    if (!found) {
        QStringList lines;
        if (const AccessibleHandle application = applicationOf(m_processId))
            describe(application.get(), 0, lines);
        ADD_FAILURE() << "no " << int(role) << " named " << name.toStdString()
                      << (enabled ? " enabled" : "") << " in:\n"
                      << lines.join(u'\n').toStdString();
    }
    return found;
}

bool AccessibleProgram::press(AtspiRole role, const QString &name, const QString &actionName) const
{
    const AccessibleHandle target = waitFor(role, name, defaultWait, true);
    return target && press(target.get(), actionName);
}

// Returns false quietly when the object has no action interface, but records a failure when it has
// one without the named action, since that points to a wrong name in the test.
bool AccessibleProgram::press(AtspiAccessible *accessible, const QString &actionName)
{
    const GObjectHandle<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action)
        return false;
    if (actionName.isEmpty())
        return atspi_action_do_action(action.get(), 0, nullptr);
    const gint count = atspi_action_get_n_actions(action.get(), nullptr);
    for (gint i = 0; i < count; ++i) {
        const std::unique_ptr<gchar, GFree> actionNamed(
            atspi_action_get_action_name(action.get(), i, nullptr));
        if (QString::fromUtf8(actionNamed.get()) == actionName)
            return atspi_action_do_action(action.get(), i, nullptr);
    }
    ADD_FAILURE() << nameOf(accessible).toStdString() << " has no action "
                  << actionName.toStdString();
    return false;
}

bool AccessibleProgram::focus(AtspiRole role, const QString &name) const
{
    const AccessibleHandle target = waitFor(role, name);
    if (!target)
        return false;
    const GObjectHandle<AtspiComponent> component(
        atspi_accessible_get_component_iface(target.get()));
    return component && atspi_component_grab_focus(component.get(), nullptr);
}

bool AccessibleProgram::enter(AtspiRole role, const QString &name, const QString &text) const
{
    const AccessibleHandle target = waitFor(role, name);
    if (!target)
        return false;
    const GObjectHandle<AtspiEditableText> editable(
        atspi_accessible_get_editable_text_iface(target.get()));
    // The temporary UTF-8 bytes last until the end of this full expression, so the pointer stays
    // valid during the call.
    return editable && atspi_editable_text_set_text_contents(editable.get(),
                                                             text.toUtf8().constData(), nullptr);
}

std::optional<QPoint> AccessibleProgram::middleOf(AtspiRole role, const QString &name) const
{
    const AccessibleHandle target = waitFor(role, name);
    if (!target)
        return std::nullopt;
    const GObjectHandle<AtspiComponent> component(
        atspi_accessible_get_component_iface(target.get()));
    if (!component)
        return std::nullopt;
    const std::unique_ptr<AtspiRect, GFree> extents(
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr));
    if (!extents)
        return std::nullopt;
    // Integer division rounds down: an object at 10, 20 that is 100 wide and 31 high gives 60, 35.
    return QPoint(extents->x + extents->width / 2, extents->y + extents->height / 2);
}

QString AccessibleProgram::textOf(AtspiAccessible *accessible)
{
    const GObjectHandle<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text)
        return {};
    // An end offset of -1 reads up to the end of the text.
    const std::unique_ptr<gchar, GFree> contents(atspi_text_get_text(text.get(), 0, -1, nullptr));
    return QString::fromUtf8(contents.get());
}

} // namespace talmora::test
