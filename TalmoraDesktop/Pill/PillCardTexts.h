#pragma once

#include "Model/OperationKind.h"

#include <QString>

namespace talmora {

class PillController;

// What the pill's cards say, derived from the controller, the model and the operations each
// time a card updates.
namespace PillCardTexts {

bool commandRunning(const PillController &controller);
// The shortcut's key name, or none without shortcuts.
QString shortcutLabel(const PillController &controller, bool command);
QString kindLabel(OperationKind kind);
QString listeningTitle(const PillController &controller);
QString finishingTitle(const PillController &controller);
QString gestureHint(const PillController &controller);
QString routeText(const PillController &controller);
QString routeAccessibilityText(const PillController &controller);

} // namespace PillCardTexts

} // namespace talmora
