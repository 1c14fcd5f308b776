#pragma once

#include <QLoggingCategory>

namespace lexivox::app {

// The module's messages, under "lexivox.app". Warnings and worse are shown;
// QT_LOGGING_RULES="lexivox.app.debug=true" turns on the rest.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace lexivox::app
