#include "jet/Logging.h"

namespace lexivox::jet {

Q_LOGGING_CATEGORY(lcJet, "lexivox.jet", QtWarningMsg)

} // namespace lexivox::jet
