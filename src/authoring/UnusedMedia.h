#pragma once

#include "authoring/CheckReport.h"
#include "authoring/MediaMatch.h"

#include <QSet>

namespace lexivox::authoring {

// The findings on the files of one kind of media that no word takes, each
// with the word it is likely meant for; gives the numbers (in `texts`) of
// those words, which are then not reported as without a file.
QSet<qsizetype> reportUnusedFiles(const media::Texts &texts, const media::MediaMatch &match, CheckReport &report);

} // namespace lexivox::authoring
