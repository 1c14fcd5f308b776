#pragma once

#include <QLoggingCategory>

namespace lexivox::authoring {

// The module's messages, under "lexivox.authoring". Warnings and worse are shown;
// QT_LOGGING_RULES="lexivox.authoring.debug=true" turns on the rest.
Q_DECLARE_LOGGING_CATEGORY(lcAuthoring)

} // namespace lexivox::authoring
