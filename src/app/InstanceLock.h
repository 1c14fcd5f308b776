#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace lexivox::app {

// One running copy per library folder. The lock file lives in the user's
// runtime (or temporary) folder, named after the library folder's canonical
// path, so the library folder itself is never written to.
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
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result acquire();
    const QString &lockFilePath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace lexivox::app
