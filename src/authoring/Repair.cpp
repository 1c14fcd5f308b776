#include "authoring/Repair.h"
#include "authoring/Translate.h"

#include "authoring/CheckLibrary.h"
#include "authoring/Replacement.h"

#include "core/LibraryLayout.h"
#include "folder/InstanceLock.h"
#include "folder/LibraryAccess.h"
#include "scrambler/LibraryFiles.h"

#include <QDir>
#include <QFileInfo>

namespace lexivox::authoring {

std::optional<QString> libraryReadOnly(const QString &libraryFolder)
{
    const folder::AccessDecision access = folder::decideAccess(libraryFolder);
    if (access.mode == folder::AccessMode::ReadOnly)
        return access.reason;
    return std::nullopt;
}

bool programRunsOn(const QString &libraryFolder)
{
    // Looks at the library's lock without keeping it.
    return folder::InstanceLock::heldElsewhere(libraryFolder);
}

Status repairLibrary(const QString &libraryFolder, QStringList *changed, QStringList *finished)
{
    if (!QFileInfo(libraryFolder).isDir())
        return Error{ErrorKind::MissingFile, tr("%1 is not a folder").arg(QDir::toNativeSeparators(libraryFolder))};
    folder::InstanceLock lock(libraryFolder);
    const auto locked = lock.acquire();
    if (locked == folder::InstanceLock::Result::HeldElsewhere)
        return Error{ToolErrorKind::Refused, tr("Lexivox is running on the library in %1; close it first, it puts its "
                                            "files back itself")
                                             .arg(QDir::toNativeSeparators(libraryFolder))};
    // An interrupted build or import first: until it is finished the folder
    // holds half of two libraries, and its settings may be on either side.
    QStringList done;
    if (auto error = finishReplacement(libraryFolder, &done))
        return error;
    if (finished)
        *finished = done;
    if (const auto why = libraryReadOnly(libraryFolder))
        return Error{ToolErrorKind::Refused, tr("the library in %1 is used read-only (%2); nothing was changed")
                                             .arg(QDir::toNativeSeparators(libraryFolder), *why)};

    // Everything is reached through one handle on the folder, as the program
    // reaches it: links are never followed out of the library, and only files
    // whose form is known and clear are touched; unknown content is never guessed at.
    const scrambler::LibraryFiles files(libraryFolder);
    QStringList failures;
    const auto scramble = [&](const scrambler::FlipResult &result, const QString &name) {
        if (!result.ok())
            failures.append(result.error().message);
        else if (result.value().status == scrambler::FlipStatus::Flipped)
            changed->append(QDir::toNativeSeparators(name));
    };
    const QString database = files.findFile(layout::kDatabaseFileName);
    if (!database.isEmpty() && files.detectFileForm(layout::kDatabaseFileName) == scrambler::DetectedForm::Clear)
        scramble(files.flipFile(layout::kDatabaseFileName, scrambler::Form::Scrambled), QFileInfo(database).fileName());
    QStringList media = files.mediaFiles();
    media.sort();
    for (const QString &name : std::as_const(media)) {
        if (files.detectNameForm(name) == scrambler::DetectedForm::Clear)
            scramble(files.flipName(name, scrambler::Form::Scrambled), name);
    }
    if (!failures.isEmpty())
        return Error{ErrorKind::FlipFailed, failures.join(u'\n')};
    return std::nullopt;
}

} // namespace lexivox::authoring
