#include "Draft/DraftEnvironment.h"

namespace talmora {

DraftEnvironment DraftEnvironment::live(const MacShortcuts *shortcuts, PillOperations *operations)
{
    return {shortcuts, operations};
}

} // namespace talmora
