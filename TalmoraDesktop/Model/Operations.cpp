/*
 * Applies the same fallback as OperationResult::visibleText, with the kind compared as raw text.
 */
#include "Model/Operations.h"

using namespace Qt::Literals::StringLiterals;

namespace talmora {

QString Operations::Result::visibleText() const
{
    if (text.isEmpty() && (kind == "command"_L1 || kind == "screenshotReply"_L1))
        return raw;
    return text;
}

} // namespace talmora
