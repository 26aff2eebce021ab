#pragma once

namespace talmora {

class Accessibility;
class Shortcuts;
class OperationControls;

// What the draft section needs besides the model: the shortcut bindings its hints name, and
// the operation controller whose running kind the gesture hint reads and whose cancel the
// toolbar offers, and the desktop's accessibility that inserting needs. The window that shows
// the section fills it.
struct DraftEnvironment
{
    // None: the hints name no key.
    const Shortcuts *shortcuts = nullptr;
    // None: no running kind is known and "cancel" does nothing.
    OperationControls *operations = nullptr;
    // Keeps the indicators still whatever the desktop says; they follow its setting besides.
    bool reduceMotion = false;
    // Whether this application may read other applications' fields; asked to allow it.
    Accessibility *accessibility = nullptr;

    // The application's environment.
    static DraftEnvironment live(const Shortcuts *shortcuts, OperationControls *operations);
};

} // namespace talmora
