#pragma once

#include <QString>

#include <optional>

// The key numbering the bindings are stored in (the US keyboard's virtual key codes: A 0,
// Space 49, Escape 53, Right Ctrl 62) against X keysyms of the key's first level.
namespace talmora::KeyCodes {

std::optional<quint32> keysym(quint16 key);
std::optional<quint16> key(quint32 keysym);
// What the key types without modifiers; empty for keys that type nothing.
QString characters(quint16 key);
// The key as a shortcut shows it: the upper-case character it types, else the desktop's name
// for it ("Space", "Return", "F1", "Ins"); empty for a key without a number.
QString name(quint16 key);

} // namespace talmora::KeyCodes
