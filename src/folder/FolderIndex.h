#pragma once

#include "folder/LibraryFolder.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace lexivox::folder {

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
// 100,000 pictures stays cheap. While an IndexBuild of the folder runs, a
// lookup takes the exact spelling where it exists (the index may yet name
// another) and waits for the index only when it does not.
QString findEntry(const LibraryFolder &library, const QString &folder, const QString &name, EntryKind kind,
                  Spelling spelling);

// For each of `names`, the entry of `folder` that findEntry() gives it with
// Spelling::FirstInCodePointOrder once the folder's index is built (an empty
// string if there is none; a name named twice is sought once). One pass over
// the folder, in which only the names that may fold like one sought are
// decoded and kept: for a few names in a folder of 100,000 pictures (one
// unit's sheet) far less work than the index, which it neither uses nor fills.
QHash<QString, QString> findEntries(const LibraryFolder &library, const QString &folder, const QStringList &names,
                                    EntryKind kind);

// Orders two names by their Unicode code points (not by UTF-16 units, which
// put characters beyond U+FFFF before U+E000..U+FFFF).
bool codePointLess(const QString &a, const QString &b);

// The index of one folder made away from the lookups (on another thread, from
// a listing made there). From construction to publish() (or destruction
// without it) lookups in that folder behave as findEntry() says.
class IndexBuild
{
public:
    // `folder`, a folder of `library` (whose indexes the build fills; it
    // outlives the build), as it was when it was opened for the listing. `awaited`, if
    // given, is called each time a lookup starts waiting for this build, with
    // the indexes' lock held: it may only take note and wake a thread.
    IndexBuild(const LibraryFolder &library, const EntryInfo &folder, std::function<void()> awaited = {});
    ~IndexBuild();
    IndexBuild(const IndexBuild &) = delete;
    IndexBuild &operator=(const IndexBuild &) = delete;

    // Makes the index from a listing of the folder and hands it to the lookups.
    void publish(const FolderListing &listing);

private:
    void end();

    FolderIndexes &m_indexes;
    quint64 m_device;
    quint64 m_inode;
    qint64 m_stamp;
    bool m_ended = false;
};

} // namespace lexivox::folder
