/*
 * Defines the logging category that the library module's messages go through.
 */
#include "library/Logging.h"

namespace lexivox::library {

Q_LOGGING_CATEGORY(lcLibrary, "lexivox.library", QtWarningMsg)

} // namespace lexivox::library
