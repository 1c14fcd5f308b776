#pragma once

#include "folder/LibraryFolder.h"

#include <QString>

namespace lexivox::folder {

// A hard link gives one file several names. A name inside the library and
// another outside it are the same bytes: a flip through the one changes the
// file the other names, which is no file of the library's. Names between the
// library folder itself and its two media folders (in any spelling of their
// names) are all the library's own.

// How many names the file `file` (a file of `folder`, as look() or
// OpenFile::info() gave it) has in the library folder and its media folders.
quint64 namesInLibrary(const LibraryFolder &folder, const EntryInfo &file);

// Whether the file has names beyond those: a link from outside the library.
// Costs a look at every name of the library only for a file of several names.
bool linkedOutside(const LibraryFolder &folder, const EntryInfo &file);

// Says so, for messages: "has 2 names (hard links) but only 1 in the library".
QString linkedOutsideText(const LibraryFolder &folder, const EntryInfo &file);

} // namespace lexivox::folder
