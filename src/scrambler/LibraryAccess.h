#pragma once

#include <QString>

namespace lexivox::scrambler {

class LibraryFolder;

// How a run uses a library: in place (files made clear on disk while in use
// and scrambled again after), or without writing anything.
enum class AccessMode
{
    InPlace,
    ReadOnly,
};

struct AccessDecision
{
    AccessMode mode = AccessMode::InPlace;
    QString reason; // for ReadOnly: why, naming the setting, the mount or the file
};

// Decides once, at start and without writing, how a library may be used. It is
// read-only when its lexivox.ini says library/readOnly=true, when its folder
// lies on a file system mounted read-only, or when this user may not write the
// folder, its database file or any file of its media folders (as the system
// judges it, and a file without any write permission bit counts as read-only
// even for root, who may write anything else).
AccessDecision decideAccess(const LibraryFolder &folder);
// The same for a folder by its path (the library tool).
AccessDecision decideAccess(const QString &libraryFolder);

} // namespace lexivox::scrambler
