#pragma once

#include "Shared/SharedStore.h"
#include "WritingChoices/OutputShape.h"

namespace talmora::test {

// Saves a custom format of the given name beside the stored ones and returns it. It carries
// instructions, as a format the user made always does.
inline OutputShape saveCustomFormat(SharedStore &store, const QString &name)
{
    using namespace Qt::Literals::StringLiterals;
    OutputShape format = OutputShape::makeCustom();
    format.name = name;
    format.customInstructions = u"anything"_s;
    store.saveShapes(store.shapes() + QList{format});
    return format;
}

} // namespace talmora::test
