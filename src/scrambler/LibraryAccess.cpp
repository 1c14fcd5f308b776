#include "scrambler/LibraryAccess.h"

#include "core/LibraryLayout.h"
#include "scrambler/FolderIndex.h"
#include "scrambler/LibraryFolder.h"

#include <QDir>
#include <QSettings>

#include <optional>

namespace lexivox::scrambler {

namespace {

AccessDecision readOnly(QString reason)
{
    return {AccessMode::ReadOnly, std::move(reason)};
}

// The path for messages is built from the folder's current path at the time of the call; an empty
// name means the library folder itself.
QString shown(const LibraryFolder &folder, const QString &name)
{
    return QDir::toNativeSeparators(name.isEmpty() ? folder.currentPath() : folder.currentPath() + u'/' + name);
}

// The library/readOnly setting as people write it: true, yes, on or 1 say
// read-only, false, no, off or 0 (or no setting) in place; anything else is
// taken as read-only, the side on which nothing can be lost. Empty: in place.
std::optional<QString> readOnlySetting(const LibraryFolder &folder)
{
    const QString settings = findEntry(folder, {}, layout::kSettingsFileName, EntryKind::File, Spelling::ExactFirst);
    if (settings.isEmpty())
        return std::nullopt;
    const QSettings ini(folder.readerPath(settings), QSettings::IniFormat);
    const QVariant value = ini.value(QStringLiteral("library/readOnly"));
    if (!value.isValid())
        return std::nullopt;
    // Trimming and lowering let " Yes " match "yes", while the messages below quote the value as
    // it was read.
    const QString text = value.toString().trimmed().toLower();
    for (const char *no : {"false", "no", "off", "0", ""}) {
        if (text == QLatin1String(no))
            return std::nullopt;
    }
    for (const char *yes : {"true", "yes", "on", "1"}) {
        if (text == QLatin1String(yes))
            return QStringLiteral("%1 says library/readOnly=%2").arg(shown(folder, settings), value.toString());
    }
    return QStringLiteral("%1 says library/readOnly=%2, which is neither true nor false: read-only to be safe")
        .arg(shown(folder, settings), value.toString());
}

} // namespace

AccessDecision decideAccess(const LibraryFolder &folder)
{
    if (auto reason = readOnlySetting(folder))
        return readOnly(*reason);
    if (folder.onReadOnlyMount())
        return readOnly(QStringLiteral("%1 is on a file system mounted read-only").arg(shown(folder, {})));
    if (!folder.mayWrite({}))
        return readOnly(QStringLiteral("this user may not write the folder %1").arg(shown(folder, {})));

    const auto unwritable = [&](const UnwritableFile &file) {
        return readOnly(file.markedReadOnly
                            ? QStringLiteral("%1 is marked read-only").arg(shown(folder, file.name))
                            : QStringLiteral("this user may not write %1").arg(shown(folder, file.name)));
    };
    const QString database = findEntry(folder, {}, layout::kDatabaseFileName, EntryKind::File, Spelling::ExactFirst);
    if (!database.isEmpty()) {
        if (!folder.look(database).anyWriteBit)
            return unwritable({database, true});
        if (!folder.mayWrite(database))
            return unwritable({database, false});
    }
    // The files LibraryFiles::mediaFiles() lists (those a run flips), one
    // pass per media folder.
    const QString pictures = layout::kPictureFolder.toCaseFolded();
    const QString voices = layout::kVoiceFolder.toCaseFolded();
    for (const QString &entry : folder.entries({}).value_or(QStringList())) {
        const QString folded = entry.toCaseFolded();
        if ((folded != pictures && folded != voices) || folder.look(entry).type != EntryType::Folder)
            continue;
        if (auto file = folder.firstUnwritableFile(entry))
            return unwritable(*file);
    }
    return {};
}

AccessDecision decideAccess(const QString &libraryFolder)
{
    auto folder = LibraryFolder::open(libraryFolder);
    if (!folder)
        return {}; // nothing to decide on: the reading itself says what is wrong
    return decideAccess(*folder.value());
}

} // namespace lexivox::scrambler
