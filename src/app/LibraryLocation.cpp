#include "app/LibraryLocation.h"
#include "core/LibraryLayout.h"
#include "core/ProgramFolders.h"
#include "core/Replacement.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lexivox::app {

bool holdsLibrary(const QString &folder)
{
    // Whatever stands under the database's name counts: opening it says what
    // is wrong with it far better than "no library here" would. So does a
    // library that the tool was replacing when it stopped.
    return QFileInfo(folder).isDir() && (QFileInfo::exists(QDir(folder).filePath(layout::kDatabaseFileName)) ||
                                         layout::replacementUnfinished(folder));
}

LibraryLocation locateLibrary(const std::optional<QString> &argument, const LibraryPlaces &places)
{
    using Kind = LibraryLocation::Kind;
    if (argument) {
        const QFileInfo named(*argument);
        const QString path = named.absoluteFilePath();
        if (named.isDir())
            return {holdsLibrary(path) ? Kind::Found : Kind::NoLibrary, QDir::cleanPath(path)};
        if (!named.exists())
            return {Kind::Missing, QDir::cleanPath(path)};
        // A file manager's "open with" hands over the database file itself.
        if (named.fileName().compare(layout::kDatabaseFileName, Qt::CaseInsensitive) == 0)
            return {Kind::Found, QDir::cleanPath(named.absolutePath())};
        return {Kind::NotFolder, QDir::cleanPath(path)};
    }
    if (holdsLibrary(places.programFolder))
        return {Kind::Found, QDir::cleanPath(places.programFolder)};
    if (!places.userLibrary.isEmpty() && holdsLibrary(places.userLibrary))
        return {Kind::Found, QDir::cleanPath(places.userLibrary)};
    return {Kind::Choose, QString()};
}

QString userLibraryFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dataHome.isEmpty() ? QString() : QDir(dataHome).filePath(QStringLiteral("lexivox/library"));
}

QString programDataFolder(const QString &programFolder)
{
    return layout::programDataFolder(programFolder);
}

QString demoLibraryFolder(const QString &programFolder)
{
    const QString data = programDataFolder(programFolder);
    const QString demo = QDir(data).filePath(QStringLiteral("demo"));
    if (holdsLibrary(demo))
        return demo;
    return holdsLibrary(data) ? data : QString();
}

} // namespace lexivox::app
