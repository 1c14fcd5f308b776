#include "scrambler/Logging.h"

namespace lexivox::scrambler {

Q_LOGGING_CATEGORY(lcScrambler, "lexivox.scrambler", QtWarningMsg)

} // namespace lexivox::scrambler
