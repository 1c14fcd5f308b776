#pragma once

#include <QLoggingCategory>

namespace lexivox::library {

// The module's messages, under "lexivox.library". Warnings and worse are shown;
// QT_LOGGING_RULES="lexivox.library.debug=true" turns on the rest.
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

} // namespace lexivox::library
