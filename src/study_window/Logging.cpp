/*
 * Holds the one definition behind the declared category; a second would break linking.
 */
#include "study_window/Logging.h"

namespace lexivox::study_window {

Q_LOGGING_CATEGORY(lcStudyWindow, "lexivox.study_window", QtWarningMsg)

} // namespace lexivox::study_window
