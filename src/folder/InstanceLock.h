#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;

namespace lexivox::folder {

class LibraryFolder;

// Who may use a library folder at once: one copy of the program in place, or
// any number reading it, and never a command of the tool that replaces or
// repairs files while either runs.
enum class LockMode
{
    Exclusive, // the program in place; build over a library, repair, import-database
    Shared,    // the program using the library read-only
};

// The lock of one library folder, held by the kernel on the folder itself and
// released by it when the holder ends, however it ends: nothing is written for
// it, and it is the same lock for every session, user and process of the
// machine (and for every machine where the file system passes such locks on).
//
//  1. flock() on the folder's descriptor (the one the program holds for its
//     run: a second open of the folder would be a second lock, and would
//     conflict with the first).
//  2. Where the file system refuses that (NFS, SMB, FUSE), an
//     open-file-description lock on the empty file .lexivox-lock in the
//     folder, which the tool creates and the program only opens.
//  3. Where neither works, a lock file in the user's runtime folder named
//     after the folder's device and inode, which holds only among this user's
//     programs on this machine; read-only use takes none there.
class InstanceLock
{
public:
    enum class Result
    {
        Acquired,
        HeldElsewhere, // another process holds it
        Failed,        // no lock could be taken at all (the runtime folder's lock file cannot be written)
    };
    enum class Kind
    {
        None, // not held (or, read-only on the last resort, nothing to hold)
        Folder,
        LockFile,
        RuntimeFile,
    };

    // For a command of the tool: the folder is opened here and held as long
    // as the lock. `createLockFile`: the command may create .lexivox-lock
    // where the folder itself cannot be locked.
    explicit InstanceLock(const QString &libraryFolder, LockMode mode = LockMode::Exclusive,
                          bool createLockFile = true);
    // For the program: on the folder it holds open, which must outlive the lock.
    InstanceLock(const LibraryFolder &folder, LockMode mode);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result acquire();
    // Makes a held exclusive lock shared (a run that turns out read-only).
    void share();
    Kind kind() const { return m_kind; }
    // Why the folder itself could not be locked, when another kind of lock
    // (or none) stands in for it; empty otherwise.
    const QString &fallbackReason() const { return m_fallbackReason; }
    // After HeldElsewhere: who holds the lock as the system names it
    // ("lexivox, process 4242"), or empty when it does not say.
    const QString &holder() const { return m_holder; }
    // The runtime folder's lock file (the last resort).
    const QString &lockFilePath() const { return m_path; }

    // Whether another process holds the folder's lock now. Takes nothing and
    // creates nothing.
    static bool heldElsewhere(const QString &libraryFolder);

    // Called whenever a lock is taken by another means than on the folder
    // itself (fallbackReason() says why), so that a command can say so.
    using FallbackNotice = std::function<void(const InstanceLock &)>;
    static void setFallbackNotice(FallbackNotice notice);

private:
    void init(const LibraryFolder *folder, const QString &libraryFolder);
    void release();
    Result takeRuntimeLock();

    std::shared_ptr<const LibraryFolder> m_owned;
    const LibraryFolder *m_folder = nullptr;
    LockMode m_mode;
    bool m_createLockFile;
    Kind m_kind = Kind::None;
    bool m_acquired = false;
    int m_lockFile = -1; // .lexivox-lock, while its lock is held
    QString m_path;
    QString m_fallbackReason;
    QString m_holder;
    std::unique_ptr<QLockFile> m_runtimeLock;
};

// The file of the second kind of lock, in the library folder.
inline const QString kFolderLockFileName = QStringLiteral(".lexivox-lock");

} // namespace lexivox::folder
