/*
 * Picks a result's text to show; the compared kind names must match MacOperationKind's raw values.
 */
#include "Model/MacOperations.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString MacOperations::Result::visibleText() const
{
    if (text.isEmpty() && (kind == "command"_L1 || kind == "screenshotReply"_L1))
        return raw;
    return text;
}

} // namespace talmora
