#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <atspi/atspi.h>

namespace talmora::test {

struct ObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree
{
    void operator()(gpointer data) const { g_free(data); }
};
template <typename T> using GObjectHandle = std::unique_ptr<T, ObjectUnref>;
using AccessibleHandle = GObjectHandle<AtspiAccessible>;

// Another process's widgets as the accessibility bus shows them, found by role and name and
// driven as assistive technology drives them: how the program tests press buttons, fill fields
// and read texts of the built program.
class AccessibleProgram
{
public:
    using NameTest = std::function<bool(const QString &)>;
    static constexpr int defaultWait = 20000;

    explicit AccessibleProgram(qint64 processId) : m_processId(processId) {}

    // Connects this process to the accessibility bus; false when that fails.
    static bool connect();

    // The program's showing object of that role whose name passes (and that is enabled, when
    // asked), once it is there within the wait; none otherwise.
    AccessibleHandle find(AtspiRole role, const NameTest &name, int timeoutMs,
                          bool enabled = false) const;
    AccessibleHandle find(AtspiRole role, const QString &name, int timeoutMs,
                          bool enabled = false) const;
    // The same, where its absence fails the test, naming what was there instead.
    AccessibleHandle waitFor(AtspiRole role, const QString &name, int timeoutMs = defaultWait,
                             bool enabled = false) const;
    // Runs the object's action of that name ("Press", "Toggle"), or its first one, once it is
    // there and enabled.
    bool press(AtspiRole role, const QString &name, const QString &actionName = {}) const;
    static bool press(AtspiAccessible *accessible, const QString &actionName = {});
    // Gives the object the keyboard focus within its window.
    bool focus(AtspiRole role, const QString &name) const;
    // Replaces an editable text's contents.
    bool enter(AtspiRole role, const QString &name, const QString &text) const;
    // The middle of the object on the screen once it is there, where the pointer clicks it.
    std::optional<QPoint> middleOf(AtspiRole role, const QString &name) const;

    // The text an object holds, or an empty text when it has none.
    static QString textOf(AtspiAccessible *accessible);
    // The process's application on the bus, or none while it has not registered.
    static AccessibleHandle applicationOf(qint64 processId);
    static bool hasState(AtspiAccessible *accessible, AtspiStateType state);
    // The first showing object of that role whose name passes, depth first from `within`.
    static AccessibleHandle findShowing(AtspiAccessible *within, AtspiRole role,
                                        const NameTest &name);

private:
    qint64 m_processId;
};

} // namespace talmora::test
