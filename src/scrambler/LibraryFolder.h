#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lexivox::scrambler {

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
    bool anyWriteBit = false; // some write permission bit is set
};

// A file found not writable: `name` relative to the library folder.
struct UnwritableFile
{
    QString name;
    bool markedReadOnly = false; // no write permission bit at all (else: this user may not write it)
};

// A file opened through a LibraryFolder. Positioned reads and writes, so the
// head of a file is read and rewritten each in one call.
class OpenFile
{
public:
    virtual ~OpenFile() = default;
    // Bytes read (fewer at the end of the file), or -1 with *error set.
    virtual qint64 readAt(qint64 offset, char *data, qint64 length, QString *error) = 0;
    virtual bool writeAt(qint64 offset, const char *data, qint64 length, QString *error) = 0;
    // The whole file; an error names the cause, not the file.
    virtual std::optional<QByteArray> readAll(QString *error) = 0;
    virtual bool close(QString *error) = 0;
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

    virtual ~LibraryFolder() = default;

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

    enum class Opened
    {
        Yes,
        NoFile, // nothing there, or not a regular file (a link, a folder, a device)
        Failed,
    };
    // Opens a regular file for reading or for reading and writing; never
    // creates, truncates or follows a link.
    virtual Opened openFile(const QString &name, bool forWriting, std::unique_ptr<OpenFile> *file,
                            QString *error) const = 0;

    // Whether this user may write the entry: permission (as the system checks
    // it, so root passes) and a file system mounted for writing.
    virtual bool mayWrite(const QString &name) const = 0;
    // The first regular file directly in the folder `name` (in listing order;
    // links and other kinds are passed over) that has no write permission bit
    // or that this user may not write, as look() and mayWrite() judge them;
    // nothing when every one may be written or the folder cannot be listed.
    // One pass over the folder, for folders of many thousands of files.
    virtual std::optional<UnwritableFile> firstUnwritableFile(const QString &name) const = 0;
    // Whether the folder lies on a file system mounted read-only.
    virtual bool onReadOnlyMount() const = 0;
};

// The text of a system error number, as the system gives it ("No space left on device").
QString systemErrorText(int errorNumber);

} // namespace lexivox::scrambler
