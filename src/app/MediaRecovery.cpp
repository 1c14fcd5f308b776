#include "app/MediaRecovery.h"
#include "core/LibraryLayout.h"

#include "scrambler/LibraryFiles.h"

#include <QDir>
#include <QFileInfo>

namespace lexivox::app {

namespace {

bool isMediaFolderName(const QString &name)
{
    const QString folded = name.toCaseFolded();
    return folded == layout::kPictureFolder.toCaseFolded() || folded == layout::kVoiceFolder.toCaseFolded();
}

} // namespace

MediaRecovery scrambleClearMedia(const QString &libraryFolder)
{
    using scrambler::DetectedForm;
    MediaRecovery result;
    const QDir library(libraryFolder);
    const auto folders = library.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        if (!isMediaFolderName(folder.fileName()))
            continue;
        const auto files = QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
        for (const QFileInfo &file : files) {
            if (scrambler::detectForm(file.filePath()) != DetectedForm::Clear)
                continue;
            const scrambler::FlipResult flip = scrambler::flipPath(file.filePath(), scrambler::Form::Scrambled);
            if (!flip.ok())
                result.failures.append(flip.message);
            else if (flip.status == scrambler::FlipStatus::Flipped)
                result.scrambled.append(file.filePath());
        }
    }
    return result;
}

} // namespace lexivox::app
