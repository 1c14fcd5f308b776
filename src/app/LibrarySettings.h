#pragma once

#include "core/LibraryLayout.h"

#include <QString>

namespace lexivox::app {

// The library password is a setting, never a literal of the program: key
// library/password of lexivox.ini, looked up in the library folder first, then
// beside the executable. Empty when neither file holds the key.
QString readLibraryPassword(const QString &libraryFolder, const QString &programFolder);

// library/codePage, looked up the same way: the code page a Jet 3 database's
// text is read in. 0 when neither file holds the key or it is no number (the
// reader then decides from the file's own text).
int readLibraryCodePage(const QString &libraryFolder, const QString &programFolder);

} // namespace lexivox::app
