#pragma once

#include <QString>

#include <optional>

namespace talmora {

// The one fix a problem text suggests, offered by the pill's error card.
enum class PillRecoveryAction
{
    microphoneSettings = 0,
    speechSettings = 1,
    accessibility = 2,
    settings = 3,
    tryAgain = 4,
    none = 5
};

// Reads the words of a problem text: a message that should offer a fix carries them.
PillRecoveryAction recoveryAction(const QString &problem);

// The fix button's title; none for `none`, which shows no button.
std::optional<QString> title(PillRecoveryAction action);

} // namespace talmora
