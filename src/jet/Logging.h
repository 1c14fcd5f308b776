#pragma once

#include <QLoggingCategory>

namespace lexivox::jet {

// The module's messages, under "lexivox.jet". Warnings and worse are shown;
// QT_LOGGING_RULES="lexivox.jet.debug=true" turns on the rest.
Q_DECLARE_LOGGING_CATEGORY(lcJet)

} // namespace lexivox::jet
