#pragma once

#include <QString>

#include <optional>

namespace lexivox::folder {

// The keys of lexivox.ini that say how to open a library, as the program and
// the toolkit both read them. The file is written by people, never by us.
struct LibrarySettingsFile
{
    // library/password; a comma is part of it, not a list separator.
    std::optional<QString> password;
    // library/codePage: the code page a Jet 3 database's text is read in. 0
    // when no file holds the key or it is no positive number: the reader then
    // decides from the file's own text.
    int jet3CodePage = 0;
};

// Each key from the first file that holds it: the library folder's
// lexivox.ini, then the one in `programFolder` (either may be empty).
LibrarySettingsFile readLibrarySettings(const QString &libraryFolder, const QString &programFolder);

} // namespace lexivox::folder
