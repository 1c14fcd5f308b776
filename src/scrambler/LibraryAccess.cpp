#include "scrambler/LibraryAccess.h"

#include "core/LibraryLayout.h"
#include "scrambler/FolderIndex.h"
#include "scrambler/LibraryFiles.h"
#include "scrambler/LibraryFolder.h"

#include <QDir>
#include <QSettings>

namespace lexivox::scrambler {

namespace {

AccessDecision readOnly(QString reason)
{
    return {AccessMode::ReadOnly, std::move(reason)};
}

QString shown(const LibraryFolder &folder, const QString &name)
{
    return QDir::toNativeSeparators(name.isEmpty() ? folder.currentPath() : folder.currentPath() + u'/' + name);
}

bool settingSaysReadOnly(const LibraryFolder &folder)
{
    const QString settings = findEntry(folder, {}, layout::kSettingsFileName, EntryKind::File, Spelling::ExactFirst);
    if (settings.isEmpty())
        return false;
    const QSettings ini(folder.readerPath(settings), QSettings::IniFormat);
    return ini.value(QStringLiteral("library/readOnly"), false).toBool();
}

} // namespace

AccessDecision decideAccess(const LibraryFolder &folder)
{
    if (settingSaysReadOnly(folder))
        return readOnly(QStringLiteral("%1 says library/readOnly=true").arg(shown(folder, layout::kSettingsFileName)));
    if (folder.onReadOnlyMount())
        return readOnly(QStringLiteral("%1 is on a file system mounted read-only").arg(shown(folder, {})));
    if (!folder.mayWrite({}))
        return readOnly(QStringLiteral("this user may not write the folder %1").arg(shown(folder, {})));

    const LibraryFiles files(std::shared_ptr<const LibraryFolder>(std::shared_ptr<const LibraryFolder>{}, &folder));
    QStringList names = files.mediaFiles();
    const QString database = findEntry(folder, {}, layout::kDatabaseFileName, EntryKind::File, Spelling::ExactFirst);
    if (!database.isEmpty())
        names.prepend(database);
    for (const QString &name : names) {
        if (!folder.look(name).anyWriteBit)
            return readOnly(QStringLiteral("%1 is marked read-only").arg(shown(folder, name)));
        if (!folder.mayWrite(name))
            return readOnly(QStringLiteral("this user may not write %1").arg(shown(folder, name)));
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
