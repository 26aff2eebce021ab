#pragma once

#include "Shared/DictationResult.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace talmora {

// The rules of the slot through which the keyboard hands dictation commands to the engine.
namespace CommandSlot {

// True for stop and cancel.
bool isStopLike(DictationCommand::Kind kind);
// At most TalmoraConstants::commandFreshness old; a command dated in the future is fresh.
bool isFresh(const DictationCommand &command, const QDateTime &now);
// Whether the new command may overwrite the pending one: a fresh stop or cancel is only ever
// overwritten by another stop or cancel, unless forced.
bool canReplace(const std::optional<DictationCommand> &pending, const DictationCommand &command,
                const QDateTime &now, bool force);
bool isAcknowledged(const QString &commandID, const std::optional<QString> &acknowledgedID);

} // namespace CommandSlot

} // namespace talmora
