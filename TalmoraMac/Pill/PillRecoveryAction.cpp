/*
 * Maps the wording of an error message to one suggested fix, and gives that fix the title of its
 * button. The error card calls the two functions in that order.
 */
#include "Pill/PillRecoveryAction.h"

using namespace Qt::StringLiterals;

namespace talmora {

PillRecoveryAction recoveryAction(const QString &problem)
{
    const QString text = problem.toLower();
    // The narrow tests come first, because a message about system settings also contains
    // "settings" and would otherwise end at the general case below.
    if (text.contains("system settings"_L1)) {
        if (text.contains("speech recognition"_L1))
            return PillRecoveryAction::speechSettings;
        if (text.contains("microphone"_L1))
            return PillRecoveryAction::microphoneSettings;
    }
    if (text.contains("accessibility"_L1))
        return PillRecoveryAction::accessibility;
    if (text.contains("settings"_L1))
        return PillRecoveryAction::settings;
    if (text.contains("try again"_L1))
        return PillRecoveryAction::tryAgain;
    return PillRecoveryAction::none;
}

std::optional<QString> title(PillRecoveryAction action)
{
    switch (action) {
    case PillRecoveryAction::microphoneSettings:
        return u"open microphone settings"_s;
    case PillRecoveryAction::speechSettings:
        return u"open speech settings"_s;
    case PillRecoveryAction::accessibility:
        return u"enable accessibility"_s;
    case PillRecoveryAction::settings:
        return u"settings"_s;
    case PillRecoveryAction::tryAgain:
        return u"try again"_s;
    case PillRecoveryAction::none:
        break;
    }
    // No title means no button: the caller adds one only when there is a value.
    return std::nullopt;
}

} // namespace talmora
