#pragma once

#include <QLoggingCategory>

namespace lexivox::study_window {

// The module's messages, under "lexivox.study_window". Warnings and worse are shown;
// QT_LOGGING_RULES="lexivox.study_window.debug=true" turns on the rest.
Q_DECLARE_LOGGING_CATEGORY(lcStudyWindow)

} // namespace lexivox::study_window
