#pragma once

#include <QLoggingCategory>

namespace talmora {

// The program and its application delegate.
Q_DECLARE_LOGGING_CATEGORY(appLog)

} // namespace talmora
