#pragma once

#include <QString>
#include <QStringList>

namespace lexivox::scrambler {
class LibraryFiles;
}

namespace lexivox::app {

struct MediaRecovery
{
    QStringList scrambled; // files put back into the scrambled form
    QStringList failures;  // messages for files that could not be flipped
};

// After a run that did not end cleanly, the media of the word that was current
// lie in clear form. Scrambles every regular file of the library's picture and
// recording folders that is recognisably clear; content of unknown form is
// left as it is, and links are never followed out of the library.
// The files are reached through the library's folder handle.
MediaRecovery scrambleClearMedia(const scrambler::LibraryFiles &files);

} // namespace lexivox::app
