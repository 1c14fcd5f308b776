#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lexivox::folder {

class FolderIndexes;

// What lies at a name, looked at without following a link.
enum class EntryType
{
    None, // nothing there, or it cannot be looked at
    File,
    Folder,
    Link,
    Fifo,
    Device,
    Socket,
};

struct EntryInfo
{
    EntryType type = EntryType::None;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedMs = 0;
    qint64 size = 0;          // in bytes; for a folder, what its entries take on disk
    bool anyWriteBit = false; // some write permission bit is set
    quint64 links = 1;        // the file's names (hard links), wherever they are
};

// The names of a folder as one pass over it gave them, in listing order: the
// raw bytes the system spells them with (QFile::decodeName makes a QString),
// all in one buffer, so that a folder of 100,000 files costs two allocations.
class FolderListing
{
public:
    void append(const char *name, std::size_t length);
    // Gives back what the buffers hold beyond the names.
    void squeeze();
    qsizetype size() const { return static_cast<qsizetype>(m_offsets.size()); }
    // NUL-terminated.
    const char *rawName(qsizetype i) const { return m_names.constData() + m_offsets[static_cast<std::size_t>(i)]; }
    quint32 offset(qsizetype i) const { return m_offsets[static_cast<std::size_t>(i)]; }
    // Every name, each followed by a NUL; rawName(i) is at offset(i).
    const QByteArray &buffer() const { return m_names; }

private:
    QByteArray m_names;
    std::vector<quint32> m_offsets;
};

// What this user may do to the file of a folder with a given raw name.
enum class FileWriting
{
    NotAFile,       // nothing there, or not a regular file (links are not followed)
    Writable,       // some write permission bit is set and the system allows writing
    MarkedReadOnly, // no write permission bit at all
    Refused,        // write bits, but the system refuses this user (permissions, an immutable file, the mount)
};

// A folder directly inside the library folder, held open by a handle of its
// own, whose files are looked at by their raw names. Its functions may be
// called from several threads at once.
class OpenFolder
{
public:
    virtual ~OpenFolder() = default;
    // The folder itself, as it was when it was opened.
    virtual const EntryInfo &info() const = 0;
    // One pass over its entries ("." and ".." left out); nothing when it cannot
    // be listed, or when *cancelled became true meanwhile.
    virtual std::optional<FolderListing> list(const std::atomic<bool> *cancelled = nullptr) const = 0;
    // One pass over its entries ("." and ".." left out) handing each raw,
    // NUL-terminated name to `visit` as it is read, nothing kept; false when
    // the folder cannot be listed (some names may have been visited).
    virtual bool eachName(const std::function<void(const char *rawName)> &visit) const;
    virtual FileWriting writing(const char *rawName) const = 0;
};

// A file opened through a LibraryFolder. Positioned reads and writes, so the
// head of a file is read and rewritten each in one call. An error's message
// names the cause, not the file.
class OpenFile
{
public:
    virtual ~OpenFile() = default;
    // The bytes read (fewer at the end of the file).
    virtual Result<qint64> readAt(qint64 offset, char *data, qint64 length) = 0;
    virtual Status writeAt(qint64 offset, const char *data, qint64 length) = 0;
    // The whole file.
    virtual Result<QByteArray> readAll() = 0;
    // The file open here, as it is now (type None when it cannot be looked at).
    virtual EntryInfo info() const = 0;
    virtual Status close() = 0;
    // The system's descriptor of the open file, or -1 where there is none.
    virtual int descriptor() const { return -1; }
};

// The library folder, held open for as long as the object lives. Every file
// of the library is reached through this handle, never again through the
// folder's path, so a folder renamed or moved while the program runs is still
// the one whose files are put back. Names are relative to the folder: at most
// one media folder and one file ("dbEnglishword.mdb", "Pics/apple.jpg");
// links are never followed.
//
// On Linux and other POSIX systems the handle is a directory descriptor and
// every access an openat() on it; a platform without that supplies its own
// implementation of this interface.
class LibraryFolder
{
public:
    // Opens the folder at `path` (a link to a folder is followed here, once).
    static Result<std::shared_ptr<const LibraryFolder>> open(const QString &path);

    virtual ~LibraryFolder();
    LibraryFolder(const LibraryFolder &) = delete;
    LibraryFolder &operator=(const LibraryFolder &) = delete;

    // The indexes of the names of this folder's folders (see FolderIndex.h),
    // owned by the handle and gone with it.
    FolderIndexes &indexes() const { return *m_indexes; }

    // The path the folder was opened by.
    virtual const QString &openedPath() const = 0;
    // Where the folder is now, for messages (the opened path where the system
    // cannot tell).
    virtual QString currentPath() const = 0;
    // A path that readers which only take a path (the database reader) can open
    // and that still reaches the file through this handle where the system
    // allows it; otherwise the file's current path.
    virtual QString readerPath(const QString &name) const = 0;

    // The folder itself for an empty name.
    virtual EntryInfo look(const QString &name) const = 0;
    // The names in the folder `name` (empty: the library folder itself), or
    // nothing when it cannot be listed.
    virtual std::optional<QStringList> entries(const QString &name) const = 0;

    // Opens a regular file for reading or for reading and writing; never
    // creates, truncates or follows a link. MissingFile (with no message)
    // when there is no regular file at the name (nothing, a link, a folder,
    // a device); Unreadable with the cause when the system refuses to open it.
    virtual Result<std::unique_ptr<OpenFile>> openFile(const QString &name, bool forWriting) const = 0;

    // Whether this user may write the entry: permission (as the system checks
    // it, so root passes) and a file system mounted for writing.
    virtual bool mayWrite(const QString &name) const = 0;
    // The folder `name` of the library folder, opened without following a
    // link; null when it is not a folder or cannot be opened.
    virtual std::unique_ptr<OpenFolder> openFolder(const QString &name) const = 0;
    // Whether the folder lies on a file system mounted read-only.
    virtual bool onReadOnlyMount() const = 0;
    // The system's handle on the folder itself (a directory descriptor), for
    // the lock taken on it; -1 where there is none.
    virtual int handle() const { return -1; }

protected:
    LibraryFolder();

private:
    std::unique_ptr<FolderIndexes> m_indexes;
};

// A regular file of `folder` opened for reading as a QFile, for a reader that
// reads through one (the database reader); never follows a link. The errors
// are openFile()'s.
Result<std::unique_ptr<QFile>> openForReading(const LibraryFolder &folder, const QString &name);

// The text of a system error number, as the system gives it ("No space left on device").
QString systemErrorText(int errorNumber);

} // namespace lexivox::folder
