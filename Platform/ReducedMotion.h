#pragma once

#include <QObject>

#include <functional>

namespace talmora {

// Whether the desktop asks for reduced motion: while it does, the windows' transitions are
// instant and their indicators stand still. The answer follows the desktop's setting as the
// user changes it.
class ReducedMotion : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isReduced() const = 0;

    // The process's setting: the installed one, else the desktop's.
    static ReducedMotion &shared();
    // Replaces the process's setting (tests install a fake); the caller keeps ownership.
    static void install(ReducedMotion *motion);

    // Whether a view keeps still now: its owner asks it to (a test, a picture), or the
    // process's setting asks for reduced motion.
    static bool keepsStill(bool asked);
    // Calls `changed` in `receiver`'s context each time the process's setting changes.
    static void follow(QObject *receiver, const std::function<void()> &changed);

Q_SIGNALS:
    // The desktop's setting changed to `reduced`.
    void reducedChanged(bool reduced);
};

} // namespace talmora
