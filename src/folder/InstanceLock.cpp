#include "folder/InstanceLock.h"

#include "folder/LibraryFolder.h"
#include "folder/Translate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace lexivox::folder {

namespace {

QString lockFolder()
{
#ifdef Q_OS_LINUX
    // Without XDG_RUNTIME_DIR Qt invents a folder and warns on every start.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return QDir::tempPath();
#endif
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString lockPathFor(const LibraryFolder *folder, const QString &libraryFolder)
{
    // The folder itself, not its path: a copy started on the folder under a
    // new name, or through a link, finds the same lock.
    const EntryInfo info = folder ? folder->look({}) : EntryInfo{};
    QString key;
    if (info.type == EntryType::Folder) {
        key = QStringLiteral("%1-%2").arg(info.device).arg(info.inode);
    } else {
        const QFileInfo file(libraryFolder);
        const QString canonical =
            file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
        key = QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return QDir(lockFolder()).filePath(QStringLiteral("lexivox-%1.lock").arg(key));
}

#ifdef Q_OS_UNIX

// A test stands in for a file system without such locks:
// LEXIVOX_TEST_LOCK_REFUSED=folder refuses flock() on the folder,
// =folder,file the lock on .lexivox-lock too.
bool refusedForTest(const char *which)
{
    return qgetenv("LEXIVOX_TEST_LOCK_REFUSED").split(',').contains(which);
}

template <typename Call> int retryOnSignal(Call call)
{
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

int lockFolderHandle(int fd, LockMode mode)
{
    if (refusedForTest("folder")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int operation = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    return retryOnSignal([&] { return ::flock(fd, operation); });
}

int lockFileRange(int fd, LockMode mode)
{
    if (refusedForTest("file")) {
        errno = EINVAL;
        return -1;
    }
    struct flock range
    {
    };
    range.l_type = mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    return retryOnSignal([&] { return ::fcntl(fd, F_OFD_SETLK, &range); });
}

// The locks the system lists on a file (device, inode) in /proc/locks:
// flock() locks ("FLOCK") or open-file-description and process locks
// ("OFDLCK", "POSIX"), as a description of the first holder ("lexivox,
// process 4242"; "a process" where the system names none).
// Empty when there is none, or the system keeps no such list.
QString lockHolder(const struct stat &st, bool flockLocks)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(st.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"; a waiter's line starts "1: -> FLOCK".
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[5] != file)
            continue;
        const bool isFlock = fields[1] == "FLOCK";
        if (isFlock != flockLocks || (!isFlock && fields[1] != "OFDLCK" && fields[1] != "POSIX"))
            continue;
        bool ok = false;
        const qint64 pid = fields[4].toLongLong(&ok);
        if (!ok || pid <= 0)
            return folder::tr("a process");
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
        return name.isEmpty() ? folder::tr("process %1").arg(pid) : folder::tr("%1, process %2").arg(name).arg(pid);
    }
    return {};
}

QString flockHolder(const struct stat &st)
{
    return lockHolder(st, true);
}

#endif

InstanceLock::FallbackNotice &fallbackNotice()
{
    static InstanceLock::FallbackNotice notice;
    return notice;
}

// A lock file that a run killed while creating it left empty is nobody's.
void dropEmptyLockFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && info.size() == 0 && info.lastModified().secsTo(QDateTime::currentDateTime()) > 5)
        QFile::remove(path);
}

} // namespace

InstanceLock::InstanceLock(const QString &libraryFolder, LockMode mode, bool createLockFile)
    : m_mode(mode), m_createLockFile(createLockFile)
{
    auto opened = LibraryFolder::open(libraryFolder);
    if (opened)
        m_owned = std::move(opened).value();
    init(m_owned.get(), libraryFolder);
}

InstanceLock::InstanceLock(const LibraryFolder &folder, LockMode mode) : m_mode(mode), m_createLockFile(false)
{
    init(&folder, folder.openedPath());
}

void InstanceLock::init(const LibraryFolder *folder, const QString &libraryFolder)
{
    m_folder = folder;
    m_path = lockPathFor(folder, libraryFolder);
}

InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
#ifdef Q_OS_UNIX
    if (m_kind == Kind::Folder)
        ::flock(m_folder->handle(), LOCK_UN);
    if (m_lockFile >= 0)
        ::close(m_lockFile);
#endif
    m_lockFile = -1;
    m_runtimeLock.reset();
    m_kind = Kind::None;
    m_acquired = false;
}

InstanceLock::Result InstanceLock::acquire()
{
    if (m_acquired)
        return Result::Acquired;
    m_holder.clear();
    m_fallbackReason.clear();
    QStringList reasons;
#ifdef Q_OS_UNIX
    const int folder = m_folder ? m_folder->handle() : -1;
    if (folder >= 0) {
        if (lockFolderHandle(folder, m_mode) == 0) {
            m_kind = Kind::Folder;
            m_acquired = true;
            return Result::Acquired;
        }
        if (errno == EWOULDBLOCK) {
            struct stat st
            {
            };
            if (::fstat(folder, &st) == 0)
                m_holder = flockHolder(st);
            return Result::HeldElsewhere;
        }
        reasons.append(QStringLiteral("flock: %1").arg(systemErrorText(errno)));

        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (m_mode == LockMode::Exclusive ? O_RDWR : O_RDONLY) |
                          (m_createLockFile ? O_CREAT : 0);
        const QByteArray name = QFile::encodeName(kFolderLockFileName);
        const int file = retryOnSignal([&] { return ::openat(folder, name.constData(), flags, 0666); });
        struct stat st
        {
        };
        if (file < 0) {
            reasons.append(QStringLiteral("%1: %2").arg(kFolderLockFileName, systemErrorText(errno)));
        } else if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            reasons.append(folder::tr("%1: not a file").arg(kFolderLockFileName));
            ::close(file);
        } else if (lockFileRange(file, m_mode) == 0) {
            m_fallbackReason = reasons.join(QStringLiteral("; "));
            // A copy of the program that found no .lexivox-lock holds the
            // runtime folder's lock alone: a writer takes that one too.
            if (m_mode == LockMode::Exclusive && takeRuntimeLock() == Result::HeldElsewhere) {
                ::close(file);
                return Result::HeldElsewhere;
            }
            m_lockFile = file;
            m_kind = Kind::LockFile;
            m_acquired = true;
            if (fallbackNotice())
                fallbackNotice()(*this);
            return Result::Acquired;
        } else if (errno == EAGAIN || errno == EACCES) {
            ::close(file);
            return Result::HeldElsewhere;
        } else {
            reasons.append(QStringLiteral("%1: %2").arg(kFolderLockFileName, systemErrorText(errno)));
            ::close(file);
        }
    }
#endif
    m_fallbackReason = reasons.isEmpty() ? folder::tr("no handle on the folder") : reasons.join(folder::tr("; "));
    // The last resort holds among this user's programs only; reading needs none.
    if (m_mode == LockMode::Shared) {
        m_acquired = true;
        if (fallbackNotice())
            fallbackNotice()(*this);
        return Result::Acquired;
    }
    const Result result = takeRuntimeLock();
    if (result == Result::Acquired) {
        m_kind = Kind::RuntimeFile;
        m_acquired = true;
        if (fallbackNotice())
            fallbackNotice()(*this);
    }
    return result;
}

void InstanceLock::setFallbackNotice(FallbackNotice notice)
{
    fallbackNotice() = std::move(notice);
}

InstanceLock::Result InstanceLock::takeRuntimeLock()
{
    dropEmptyLockFile(m_path);
    m_runtimeLock = std::make_unique<QLockFile>(m_path);
    // A run lasts hours: only a lock whose process is gone may be taken over,
    // never one that is merely old.
    m_runtimeLock->setStaleLockTime(0);
    if (m_runtimeLock->tryLock(0))
        return Result::Acquired;
    const bool held = m_runtimeLock->error() == QLockFile::LockFailedError;
    if (held) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (m_runtimeLock->getLockInfo(&pid, &host, &application))
            m_holder = folder::tr("%1, process %2").arg(application).arg(pid);
    }
    m_runtimeLock.reset();
    return held ? Result::HeldElsewhere : Result::Failed;
}

void InstanceLock::share()
{
    if (!m_acquired || m_mode == LockMode::Shared)
        return;
    m_mode = LockMode::Shared;
#ifdef Q_OS_UNIX
    // Converted where it is held, never let go of in between.
    if (m_kind == Kind::Folder)
        (void)lockFolderHandle(m_folder->handle(), LockMode::Shared);
    else if (m_kind == Kind::LockFile)
        (void)lockFileRange(m_lockFile, LockMode::Shared);
#endif
    if (m_kind == Kind::RuntimeFile) {
        m_runtimeLock.reset();
        m_kind = Kind::None;
    }
}

bool InstanceLock::heldElsewhere(const QString &libraryFolder)
{
#ifdef Q_OS_LINUX
    // Read from the system's list of locks, so that the look never takes a
    // lock that a program starting that moment would find taken.
    struct stat folder
    {
    };
    if (QFileInfo::exists(QStringLiteral("/proc/locks")) &&
        ::stat(QFile::encodeName(libraryFolder).constData(), &folder) == 0) {
        if (!lockHolder(folder, true).isEmpty())
            return true;
        struct stat file
        {
        };
        const QString lockFile = QDir(libraryFolder).filePath(kFolderLockFileName);
        if (::stat(QFile::encodeName(lockFile).constData(), &file) == 0 && !lockHolder(file, false).isEmpty())
            return true;
        // The last resort's lock file, held by a process that still runs.
        qint64 pid = 0;
        QString host;
        QString application;
        const auto opened = LibraryFolder::open(libraryFolder);
        QLockFile byFolder(lockPathFor(opened ? opened.value().get() : nullptr, libraryFolder));
        return byFolder.getLockInfo(&pid, &host, &application) && pid > 0 &&
               (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
    }
#endif
    InstanceLock probe(libraryFolder, LockMode::Exclusive, false);
    return probe.acquire() == Result::HeldElsewhere;
}

} // namespace lexivox::folder
