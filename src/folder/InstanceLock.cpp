#include "folder/InstanceLock.h"

#include "folder/LibraryFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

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

QString lockPathFor(const folder::LibraryFolder *folder, const QString &libraryFolder)
{
    // The folder itself, not its path: a copy started on the folder under a
    // new name, or through a link, finds the same lock.
    const folder::EntryInfo info = folder ? folder->look({}) : folder::EntryInfo{};
    QString key;
    if (info.type == folder::EntryType::Folder) {
        key = QStringLiteral("%1-%2").arg(info.device).arg(info.inode);
    } else {
        const QFileInfo file(libraryFolder);
        const QString canonical =
            file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
        key = QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return QDir(lockFolder()).filePath(QStringLiteral("lexivox-%1.lock").arg(key));
}

} // namespace

InstanceLock::InstanceLock(const QString &libraryFolder)
{
    const auto folder = folder::LibraryFolder::open(libraryFolder);
    init(folder ? folder.value().get() : nullptr, libraryFolder);
}

InstanceLock::InstanceLock(const folder::LibraryFolder &folder)
{
    init(&folder, folder.openedPath());
}

void InstanceLock::init(const folder::LibraryFolder *folder, const QString &libraryFolder)
{
    m_path = lockPathFor(folder, libraryFolder);
    m_lock = std::make_unique<QLockFile>(m_path);
    // A run lasts hours: only a lock whose process is gone may be taken over,
    // never one that is merely old.
    m_lock->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::fileExists() const
{
    return QFileInfo::exists(m_path);
}

InstanceLock::Result InstanceLock::acquire()
{
    if (m_lock->isLocked())
        return Result::Acquired;
    const bool leftBehind = QFileInfo::exists(m_path);
    if (m_lock->tryLock(0))
        return leftBehind ? Result::AcquiredAfterCrash : Result::Acquired;
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldElsewhere : Result::Failed;
}

} // namespace lexivox::folder
