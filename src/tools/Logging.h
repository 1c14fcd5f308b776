#pragma once

#include <QLoggingCategory>

namespace lexivox::tools {

// The module's messages, under "lexivox.tools". Warnings and worse are shown;
// QT_LOGGING_RULES="lexivox.tools.debug=true" turns on the rest.
Q_DECLARE_LOGGING_CATEGORY(lcTools)

} // namespace lexivox::tools
