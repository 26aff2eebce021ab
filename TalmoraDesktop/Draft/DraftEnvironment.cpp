/*
 * Bundles the caller's two pointers with the shared accessibility object, leaving reduceMotion
 * off.
 */
#include "Draft/DraftEnvironment.h"

#include "Accessibility.h"

namespace talmora {

DraftEnvironment DraftEnvironment::live(const Shortcuts *shortcuts, OperationControls *operations)
{
    return {shortcuts, operations, false, &Accessibility::shared()};
}

} // namespace talmora
