#pragma once

#include <QString>

namespace lexivox::scrambler {

class LibraryFolder;

enum class EntryKind
{
    File,   // a regular file, not a link
    Folder, // a folder, not a link
};

// Which of several spellings that fold alike an entry is found by.
enum class Spelling
{
    // The exact spelling when it exists, else the first of the others in
    // code-point order: for the fixed names of a library's layout.
    ExactFirst,
    // Always the first in code-point order, whatever the spelling asked for,
    // so that every spelling of a word's text reaches one and the same file.
    FirstInCodePointOrder,
};

// The name, relative to `library`, of the entry of its folder `folder` (empty:
// the library folder itself) named `name` without regard to letter case
// (Unicode case folding), matched literally; an empty string if there is none.
//
// Spellings come from an index of the folder's case-folded names, rebuilt only
// when the folder's modification time moves, so a lookup in a folder of
// 100,000 pictures stays cheap.
QString findEntry(const LibraryFolder &library, const QString &folder, const QString &name, EntryKind kind,
                  Spelling spelling);

// Orders two names by their Unicode code points (not by UTF-16 units, which
// put characters beyond U+FFFF before U+E000..U+FFFF).
bool codePointLess(const QString &a, const QString &b);

} // namespace lexivox::scrambler
