#include "app/MediaRecovery.h"

#include "scrambler/LibraryFiles.h"

#include <QDir>

namespace lexivox::app {

MediaRecovery scrambleClearMedia(const scrambler::LibraryFiles &files)
{
    using scrambler::DetectedForm;
    MediaRecovery result;
    for (const QString &name : files.mediaFiles()) {
        if (files.detectNameForm(name) != DetectedForm::Clear)
            continue;
        const scrambler::FlipResult flip = files.flipName(name, scrambler::Form::Scrambled);
        if (!flip.ok())
            result.failures.append(flip.error().message);
        else if (flip.value().status == scrambler::FlipStatus::Flipped)
            result.scrambled.append(QDir(files.libraryFolder()).filePath(name));
    }
    return result;
}

} // namespace lexivox::app
