#pragma once

#include <QLoggingCategory>

namespace lexivox::scrambler {

// The module's messages, under "lexivox.scrambler". Warnings and worse are shown;
// QT_LOGGING_RULES="lexivox.scrambler.debug=true" turns on the rest.
Q_DECLARE_LOGGING_CATEGORY(lcScrambler)

} // namespace lexivox::scrambler
