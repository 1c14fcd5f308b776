/*
 * Holds the one definition of the logging category that the header declares.
 */
#include "audio/Logging.h"

namespace lexivox::audio {

Q_LOGGING_CATEGORY(lcAudio, "lexivox.audio", QtWarningMsg)

} // namespace lexivox::audio
