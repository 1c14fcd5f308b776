#pragma once

#include <QString>

#include <optional>

namespace lexivox::folder {

class LibraryFolder;

// The keys of lexivox.ini that say how to open and use a library, read once
// for a run of the program or a command of the library tool. The file is
// written by people, never by us.
struct LibrarySettings
{
    // library/password; a comma is part of it, not a list separator.
    std::optional<QString> password;
    // library/codePage: the code page a Jet 3 database's text is read in. 0
    // when no file holds the key or it is no positive number: the reader then
    // decides from the file's own text.
    int jet3CodePage = 0;
    // library/readOnly as the library's own file writes it (the installed
    // file beside the program never says how a library is used); nothing
    // when that file does not hold the key.
    std::optional<QString> readOnly;
    // The name of the library's own file in its folder, in the spelling found
    // there; empty when the library has none.
    QString libraryFile;
};

// Each key from the first file that holds it: the library folder's lexivox.ini
// (found without regard to letter case and read through the folder's handle),
// then the one in `programFolder` (may be empty), the installed one.
LibrarySettings readLibrarySettings(const LibraryFolder &library, const QString &programFolder);
// The same for the library tool, which names a library by its folder's path:
// the folder is opened as the program opens it.
LibrarySettings readLibrarySettings(const QString &libraryFolder, const QString &programFolder);

} // namespace lexivox::folder
