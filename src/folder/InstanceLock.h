#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace lexivox::folder {

class LibraryFolder;

// One running copy per library folder. The lock file lives in the user's
// runtime (or temporary) folder, named after the library folder itself (its
// device and inode), not its path, so that a copy started on the folder after
// it was renamed, or through a link, is refused too; the library folder itself
// is never written to. The lock file is removed when the object goes.
class InstanceLock
{
public:
    enum class Result
    {
        Acquired,           // no other copy, and the previous run ended cleanly
        AcquiredAfterCrash, // a lock was left behind by a copy that no longer runs
        HeldElsewhere,      // another copy runs on this library
        Failed,             // the lock file could not be written
    };

    explicit InstanceLock(const QString &libraryFolder);
    explicit InstanceLock(const LibraryFolder &folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result acquire();
    // Whether the lock file is there: another copy holds it, or one that
    // ended without removing it left it behind.
    bool fileExists() const;
    const QString &lockFilePath() const { return m_path; }

private:
    void init(const LibraryFolder *folder, const QString &libraryFolder);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace lexivox::folder

namespace lexivox::app {
using folder::InstanceLock;
} // namespace lexivox::app
