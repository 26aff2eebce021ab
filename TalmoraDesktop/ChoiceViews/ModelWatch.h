#pragma once

#include <QObject>

#include <functional>

class QMenu;

namespace talmora {

class AppModel;

// Calls `refresh` (in the receiver's context, so it stops with the receiver) on the event loop's
// next turn after the model publishes a change that the writing-choice and draft views show: a
// writing choice, the capture state, busy, the account, the speech route, the original of the
// draft, the palette, the captured field, or a change no single property names. Changes that
// come together are looked at once. Every partial transcript changes the words kept for
// recovery, so they are not among these: the view that shows them watches them itself.
void watchModel(AppModel &model, QObject *receiver, const std::function<void()> &refresh);

// Calls `refresh` when the draft becomes empty or stops being empty: what the views other than
// the editor show of the draft. Every keystroke changes the draft; this spares them the rest.
void watchDraftEmptiness(AppModel &model, QObject *receiver, const std::function<void()> &refresh);

// Empties a menu that is built again each time it opens, its submenus with it.
void clearMenu(QMenu &menu);

} // namespace talmora
