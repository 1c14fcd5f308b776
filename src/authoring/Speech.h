#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

// Spoken recordings for words that have none, made by the library tool with
// espeak-ng's library (English voice). The program itself never speaks: it
// stays silent on a word without a recording.
namespace lexivox::authoring {

// `text` spoken as a 16-bit PCM WAV file. espeak-ng has one engine per
// process; calls from several threads take turns.
Result<QByteArray> speakText(const QString &text);

} // namespace lexivox::authoring
