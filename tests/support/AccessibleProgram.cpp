#include "support/AccessibleProgram.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {
namespace {

QString nameOf(AtspiAccessible *accessible)
{
    const std::unique_ptr<gchar, GFree> name(atspi_accessible_get_name(accessible, nullptr));
    return QString::fromUtf8(name.get());
}

// The showing objects' roles and names, depth first, to tell what was there instead.
void describe(AtspiAccessible *accessible, int depth, QStringList &lines)
{
    lines.append(QString(depth * 2, u' ') +
                 QString::number(atspi_accessible_get_role(accessible, nullptr)) + u' ' +
                 nameOf(accessible));
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        const AccessibleHandle child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        if (child && AccessibleProgram::hasState(child.get(), ATSPI_STATE_SHOWING))
            describe(child.get(), depth + 1, lines);
    }
}

// The first showing object of that role and name, depth first.
AccessibleHandle findShowing(AtspiAccessible *accessible, AtspiRole role, const QString &name)
{
    if (atspi_accessible_get_role(accessible, nullptr) == role && nameOf(accessible) == name)
        return AccessibleHandle(ATSPI_ACCESSIBLE(g_object_ref(accessible)));
    const gint count = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < count; ++i) {
        const AccessibleHandle child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        if (!child || !AccessibleProgram::hasState(child.get(), ATSPI_STATE_SHOWING))
            continue;
        if (AccessibleHandle found = findShowing(child.get(), role, name))
            return found;
    }
    return {};
}

} // namespace

bool AccessibleProgram::hasState(AtspiAccessible *accessible, AtspiStateType state)
{
    const GObjectHandle<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), state);
}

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
    const int connected = atspi_init();
    return connected == 0 || connected == 1;
}

AccessibleHandle AccessibleProgram::waitFor(AtspiRole role, const QString &name,
                                            int timeoutMs) const
{
    AccessibleHandle found;
    const bool appeared = QTest::qWaitFor(
        [&] {
            const AccessibleHandle application = applicationOf(m_processId);
            if (!application)
                return false;
            atspi_accessible_clear_cache(application.get());
            found = findShowing(application.get(), role, name);
            return found != nullptr;
        },
        timeoutMs);
    if (!appeared) {
        QStringList lines;
        if (const AccessibleHandle application = applicationOf(m_processId))
            describe(application.get(), 0, lines);
        ADD_FAILURE() << "no " << int(role) << " named " << name.toStdString() << " in:\n"
                      << lines.join(u'\n').toStdString();
    }
    return appeared ? std::move(found) : AccessibleHandle();
}

bool AccessibleProgram::press(AtspiRole role, const QString &name) const
{
    const AccessibleHandle target = waitFor(role, name);
    if (!target)
        return false;
    const GObjectHandle<AtspiAction> action(atspi_accessible_get_action_iface(target.get()));
    return action && atspi_action_do_action(action.get(), 0, nullptr);
}

bool AccessibleProgram::focus(AtspiRole role, const QString &name) const
{
    const AccessibleHandle target = waitFor(role, name);
    if (!target)
        return false;
    const GObjectHandle<AtspiComponent> component(atspi_accessible_get_component_iface(target.get()));
    return component && atspi_component_grab_focus(component.get(), nullptr);
}

bool AccessibleProgram::enter(AtspiRole role, const QString &name, const QString &text) const
{
    const AccessibleHandle target = waitFor(role, name);
    if (!target)
        return false;
    const GObjectHandle<AtspiEditableText> editable(
        atspi_accessible_get_editable_text_iface(target.get()));
    return editable && atspi_editable_text_set_text_contents(
                           editable.get(), text.toUtf8().constData(), nullptr);
}

QString AccessibleProgram::textOf(AtspiAccessible *accessible)
{
    const GObjectHandle<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text)
        return {};
    const std::unique_ptr<gchar, GFree> contents(atspi_text_get_text(text.get(), 0, -1, nullptr));
    return QString::fromUtf8(contents.get());
}

} // namespace talmora::test
