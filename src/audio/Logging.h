#pragma once

#include <QLoggingCategory>

namespace lexivox::audio {

// The module's messages, under "lexivox.audio". Warnings and worse are shown;
// QT_LOGGING_RULES="lexivox.audio.debug=true" turns on the rest.
Q_DECLARE_LOGGING_CATEGORY(lcAudio)

} // namespace lexivox::audio
