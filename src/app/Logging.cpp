/*
 * Defines the module's logging category, with warnings as its default threshold.
 */
#include "app/Logging.h"

namespace lexivox::app {

Q_LOGGING_CATEGORY(lcApp, "lexivox.app", QtWarningMsg)

} // namespace lexivox::app
