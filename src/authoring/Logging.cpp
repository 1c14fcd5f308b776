#include "authoring/Logging.h"

namespace lexivox::authoring {

Q_LOGGING_CATEGORY(lcAuthoring, "lexivox.authoring", QtWarningMsg)

} // namespace lexivox::authoring
