/*
 * Packs the two given pointers into an environment, null ones included.
 */
#include "Draft/DraftEnvironment.h"

namespace talmora {

DraftEnvironment DraftEnvironment::live(const MacShortcuts *shortcuts,
                                        OperationControls *operations)
{
    return {shortcuts, operations};
}

} // namespace talmora
