#pragma once

#include <QLoggingCategory>

namespace talmora {

// The desktop underneath: the X connection, its applications, the modules opened on use.
Q_DECLARE_LOGGING_CATEGORY(systemLog)

} // namespace talmora
