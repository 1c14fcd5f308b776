#pragma once

#include <QString>

namespace lexivox::scrambler {

enum class EntryKind
{
    File,   // a regular file, not a link
    Folder, // a folder, not a link
};

// The path of the entry of `folder` named `name` without regard to letter case
// (Unicode case folding), matched literally, or an empty string. The exact
// spelling wins; among other spellings the first in code-point order.
//
// Only the exact path is looked at directly; other spellings come from an
// index of the folder's case-folded names, rebuilt only when the folder's
// modification time moves, so a lookup in a folder of 100,000 pictures stays
// cheap.
QString findEntry(const QString &folder, const QString &name, EntryKind kind);

} // namespace lexivox::scrambler
