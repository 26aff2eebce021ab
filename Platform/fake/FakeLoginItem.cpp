/*
 * Logs every request, then either refuses it with an error or changes the state.
 */
#include "fake/FakeLoginItem.h"

using namespace Qt::StringLiterals;

namespace talmora {

std::expected<void, QString> FakeLoginItem::setEnabled(bool value)
{
    requests.append(value);
    if (refused.contains(value))
        return std::unexpected(u"the login item cannot be changed"_s);
    enabled = value;
    return {};
}

} // namespace talmora
