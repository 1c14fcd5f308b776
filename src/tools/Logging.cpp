/*
 * Defines the module's logging category with warnings as its default threshold.
 */
#include "tools/Logging.h"

namespace lexivox::tools {

Q_LOGGING_CATEGORY(lcTools, "lexivox.tools", QtWarningMsg)

} // namespace lexivox::tools
