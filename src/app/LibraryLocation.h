#pragma once

#include <QString>

#include <optional>

namespace lexivox::app {

// Where a run finds its word library: the folder named on the command line
// (or the folder of the database file named there), else the folder beside
// the executable; failing both the libraries of LibraryCatalog.h are looked
// at (the user's own library alone opens without asking) and the learner
// picks one. Nothing of a choice is remembered between runs.
struct LibraryLocation
{
    enum class Kind
    {
        Found,        // `folder` holds a library
        NoLibrary,    // the named `folder` holds no database file
        SourceFolder, // the named `folder` holds no database but a word list: what a library is built from
        Missing,      // the named `folder` (or file) does not exist
        NotFolder,    // the argument names a file that is not a library's database
        Choose,       // nothing given and nothing beside the program: look further
    };
    Kind kind = Kind::Choose;
    QString folder;
};

// The folders a run looks in; passed in so that the order can be tested.
struct LibraryPlaces
{
    QString programFolder; // the executable's folder
};

// Whether `folder` holds a database file (its name in any letter case).
bool holdsLibrary(const QString &folder);
// A source folder's word list: words.tsv or words.csv, in any letter case.
bool holdsWordList(const QString &folder);
LibraryLocation locateLibrary(const std::optional<QString> &argument, const LibraryPlaces &places);

// What to tell the learner of a location that is not a library, and what to
// do instead. `chosen`: the folder was picked in the chooser, which comes
// again. `inWindow`: for a message box, which gives no command-line advice
// (stderr gets it).
QString notALibraryMessage(const LibraryLocation &location, bool chosen, bool inWindow);

// The user's own library folder, $XDG_DATA_HOME/lexivox/library.
QString userLibraryFolder();

// The program's shared files, found from the executable: `../share/lexivox`
// of an installed (or unpacked) program, else the executable's own folder, as
// in a build tree. The default lexivox.ini lives there.
QString programDataFolder(const QString &programFolder);
// The demo library the picker offers: `demo` in the data folder, else the
// data folder itself when it holds a library (a build tree).
QString demoLibraryFolder(const QString &programFolder);

} // namespace lexivox::app
