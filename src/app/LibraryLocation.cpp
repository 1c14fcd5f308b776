#include "app/LibraryLocation.h"
#include "app/Translate.h"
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
    // library that the tool was replacing when it stopped. The name in any
    // letter case, as a medium written elsewhere may spell it.
    if (!QFileInfo(folder).isDir())
        return false;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.compare(layout::kDatabaseFileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return layout::replacementUnfinished(folder);
}

bool holdsWordList(const QString &folder)
{
    // Name filters match without regard to letter case.
    return !QDir(folder)
                .entryList({QStringLiteral("words.tsv"), QStringLiteral("words.csv")}, QDir::Files | QDir::Hidden)
                .isEmpty();
}

LibraryLocation locateLibrary(const std::optional<QString> &argument, const LibraryPlaces &places)
{
    using Kind = LibraryLocation::Kind;
    if (argument) {
        const QFileInfo named(*argument);
        const QString path = named.absoluteFilePath();
        if (named.isDir())
            return {holdsLibrary(path)    ? Kind::Found
                    : holdsWordList(path) ? Kind::SourceFolder
                                          : Kind::NoLibrary,
                    QDir::cleanPath(path)};
        if (!named.exists())
            return {Kind::Missing, QDir::cleanPath(path)};
        // A file manager's "open with" hands over the database file itself.
        if (named.fileName().compare(layout::kDatabaseFileName, Qt::CaseInsensitive) == 0)
            return {Kind::Found, QDir::cleanPath(named.absolutePath())};
        return {Kind::NotFolder, QDir::cleanPath(path)};
    }
    if (holdsLibrary(places.programFolder))
        return {Kind::Found, QDir::cleanPath(places.programFolder)};
    return {Kind::Choose, QString()};
}

namespace {

// A path as typed into a terminal: in double quotes when it holds a blank.
QString shellWord(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    return shown.contains(u' ') ? u'"' + shown + u'"' : shown;
}

} // namespace

QString notALibraryMessage(const LibraryLocation &location, bool chosen, bool inWindow)
{
    const QString folder = QDir::toNativeSeparators(location.folder);
    QString what;
    switch (location.kind) {
    case LibraryLocation::Kind::Missing:
        what = lexivox::tr("The folder %1 does not exist.").arg(folder);
        break;
    case LibraryLocation::Kind::NotFolder:
        what = lexivox::tr("%1 is neither a word library folder nor a library's %2.")
                   .arg(folder, layout::kDatabaseFileName);
        break;
    case LibraryLocation::Kind::SourceFolder: {
        // The words and media a teacher edits: the library is built from them.
        const QString library = QDir::cleanPath(location.folder) + QStringLiteral("-library");
        return lexivox::tr("%1 is a source folder: the word list and media that a word "
                           "library is built from, not a library itself.")
                   .arg(folder) +
               QStringLiteral("\n\n") +
               lexivox::tr("Build the library from it with the command\n\n    %1\n\nand "
                           "open the library folder %2 it makes.")
                   .arg(QStringLiteral("lexivox-library build %1 %2")
                            .arg(shellWord(location.folder), shellWord(library)),
                        QDir::toNativeSeparators(library));
    }
    default:
        what = lexivox::tr("There is no word library in %1: it holds no %2.").arg(folder, layout::kDatabaseFileName);
        break;
    }
    QString how;
    if (chosen)
        how = lexivox::tr("Choose the folder of a word library, the one that holds %1.").arg(layout::kDatabaseFileName);
    else if (inWindow)
        how = lexivox::tr("Lexivox opens the folder of a word library, the one that holds "
                          "%1.")
                  .arg(layout::kDatabaseFileName);
    else
        how = lexivox::tr("Start Lexivox with the folder of a word library (or its %1) "
                          "as its argument, or without one to choose a folder.")
                  .arg(layout::kDatabaseFileName);
    return what + QStringLiteral("\n\n") + how;
}

QString userLibraryFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty data home stays empty; joining it would give a path relative to the current folder.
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
    // An empty result means no demo, and chooseLibraryFolder then starts in the home folder.
    return holdsLibrary(data) ? data : QString();
}

} // namespace lexivox::app
