#include "Draft/DraftEnvironment.h"

#include "Pill/PillKit.h"

namespace talmora {

DraftEnvironment DraftEnvironment::live(const MacShortcuts *shortcuts, PillOperations *operations)
{
    return {shortcuts, operations, PillKit::reducedMotion()};
}

} // namespace talmora
