#include "Pill/PillRecoveryAction.h"

using namespace Qt::StringLiterals;

namespace talmora {

namespace {

// The words that send the user to the system's own settings: the Mac's name for them, and the
// names the messages use on a Linux desktop (the microphone's place is the sound settings).
bool namesSystemSettings(const QString &text)
{
    return text.contains("system settings"_L1) || text.contains("your desktop's settings"_L1) ||
           text.contains("your desktop's sound settings"_L1);
}

} // namespace

PillRecoveryAction recoveryAction(const QString &problem)
{
    const QString text = problem.toLower();
    if (namesSystemSettings(text)) {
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
    return std::nullopt;
}

} // namespace talmora
