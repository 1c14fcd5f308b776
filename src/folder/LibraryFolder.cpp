#include "folder/LibraryFolder.h"

#include "folder/Translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace lexivox::folder {

QString systemErrorText(int errorNumber)
{
    // The causes a learner meets, in the program's own language whatever the
    // system's message catalogues hold; any other in the system's words.
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return folder::tr("permission denied");
    case ENOENT:
        return folder::tr("no such file or folder");
    case EROFS:
        return folder::tr("the file system is read-only");
    case EIO:
        return folder::tr("the medium cannot be read (input/output error)");
    case ENOTDIR:
        return folder::tr("it is not a folder");
    case EISDIR:
        return folder::tr("it is a folder");
    case ELOOP:
        return folder::tr("too many symbolic links");
    case EBUSY:
        return folder::tr("it is in use");
    default:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

namespace {

Error noFile()
{
    return Error{ErrorKind::MissingFile, {}};
}

Error unreadable(const QString &cause)
{
    return Error{ErrorKind::Unreadable, cause};
}

Error notWritten(const QString &cause)
{
    return Error{ErrorKind::WriteFailed, cause};
}

} // namespace

void FolderListing::append(const char *name, std::size_t length)
{
    m_offsets.push_back(static_cast<quint32>(m_names.size()));
    m_names.append(name, static_cast<qsizetype>(length));
    m_names.append('\0');
}

bool OpenFolder::eachName(const std::function<void(const char *rawName)> &visit) const
{
    const std::optional<FolderListing> listing = list();
    if (!listing)
        return false;
    for (qsizetype i = 0; i < listing->size(); ++i)
        visit(listing->rawName(i));
    return true;
}

void FolderListing::squeeze()
{
    m_names.squeeze();
    m_offsets.shrink_to_fit();
}

#ifdef Q_OS_UNIX

namespace {

template <typename Call> auto retryOnSignal(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

EntryType typeOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryType::File;
    if (S_ISDIR(mode))
        return EntryType::Folder;
    if (S_ISLNK(mode))
        return EntryType::Link;
    if (S_ISFIFO(mode))
        return EntryType::Fifo;
    if (S_ISSOCK(mode))
        return EntryType::Socket;
    return EntryType::Device;
}

EntryInfo infoOf(const struct stat &st)
{
    EntryInfo info;
    info.type = typeOfMode(st.st_mode);
    info.device = static_cast<quint64>(st.st_dev);
    info.inode = static_cast<quint64>(st.st_ino);
    info.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    info.size = static_cast<qint64>(st.st_size);
    info.anyWriteBit = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    info.links = static_cast<quint64>(st.st_nlink);
    return info;
}

// A media folder on a directory descriptor of its own; each listing reads
// through a descriptor of its own too ("." anew rather than a dup), so that no
// two listings share a position.
class PosixOpenFolder final : public OpenFolder
{
public:
    PosixOpenFolder(int fd, const EntryInfo &info) : m_fd(fd), m_info(info) {}
    ~PosixOpenFolder() override { ::close(m_fd); }

    const EntryInfo &info() const override { return m_info; }

    std::optional<FolderListing> list(const std::atomic<bool> *cancelled) const override
    {
        const int fd = retryOnSignal([&] { return ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (fd < 0)
            return std::nullopt;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return std::nullopt;
        }
        FolderListing listing;
        bool stopped = false;
        while (const dirent *entry = ::readdir(dir)) {
            if (cancelled && cancelled->load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            listing.append(entry->d_name, std::strlen(entry->d_name));
        }
        ::closedir(dir);
        if (stopped)
            return std::nullopt;
        listing.squeeze();
        return listing;
    }

#ifdef __linux__
    // The entries straight from the system in large blocks: no copy of a name,
    // no call per entry.
    bool eachName(const std::function<void(const char *rawName)> &visit) const override
    {
        const int fd = retryOnSignal([&] { return ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (fd < 0)
            return false;
        constexpr std::size_t kBlock = 256 * 1024;
        const std::unique_ptr<char[]> block(new char[kBlock]);
        bool listed = true;
        for (;;) {
            const ssize_t got = retryOnSignal([&] { return ::getdents64(fd, block.get(), kBlock); });
            if (got <= 0) {
                listed = got == 0;
                break;
            }
            for (ssize_t at = 0; at < got;) {
                const auto *entry = reinterpret_cast<const struct dirent64 *>(block.get() + at);
                at += entry->d_reclen;
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    visit(entry->d_name);
            }
        }
        ::close(fd);
        return listed;
    }
#endif

    FileWriting writing(const char *rawName) const override
    {
        struct stat st = {};
        if (::fstatat(m_fd, rawName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return FileWriting::NotAFile;
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return FileWriting::MarkedReadOnly;
        if (::faccessat(m_fd, rawName, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
            return FileWriting::Refused;
        return FileWriting::Writable;
    }

private:
    int m_fd;
    EntryInfo m_info;
};

class PosixFile final : public OpenFile
{
public:
    explicit PosixFile(int fd) : m_fd(fd) {}
    int descriptor() const override { return m_fd; }
    ~PosixFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    Result<qint64> readAt(qint64 offset, char *data, qint64 length) override
    {
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = retryOnSignal(
                [&] { return ::pread(m_fd, data + done, static_cast<std::size_t>(length - done), offset + done); });
            if (n < 0)
                return unreadable(systemErrorText(errno));
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    Status writeAt(qint64 offset, const char *data, qint64 length) override
    {
        const ssize_t n = retryOnSignal([&] { return ::pwrite(m_fd, data, static_cast<std::size_t>(length), offset); });
        if (n != length)
            return notWritten(n < 0 ? systemErrorText(errno) : folder::tr("only part of the bytes were written"));
        return std::nullopt;
    }

    Result<QByteArray> readAll() override
    {
        struct stat st = {};
        if (::fstat(m_fd, &st) != 0)
            return unreadable(systemErrorText(errno));
        QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
        const Result<qint64> n = readAt(0, bytes.data(), bytes.size());
        if (!n)
            return n.error();
        bytes.truncate(static_cast<qsizetype>(n.value()));
        return bytes;
    }

    EntryInfo info() const override
    {
        struct stat st = {};
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? infoOf(st) : EntryInfo{};
    }

    Status close() override
    {
        if (m_fd < 0)
            return std::nullopt;
        const int rc = ::close(m_fd);
        m_fd = -1;
        if (rc != 0)
            return notWritten(systemErrorText(errno));
        return std::nullopt;
    }

private:
    int m_fd;
};

// The folder as a directory descriptor; names are split into at most one
// folder and one file, and each step is taken with openat() without following
// links.
class PosixFolder final : public LibraryFolder
{
public:
    PosixFolder(QString path, int fd) : m_path(std::move(path)), m_fd(fd)
    {
        const QString viaProc = QStringLiteral("/proc/self/fd/%1").arg(fd);
        if (::access(QFile::encodeName(viaProc).constData(), F_OK) == 0)
            m_procPath = viaProc;
    }
    ~PosixFolder() override { ::close(m_fd); }
    int handle() const override { return m_fd; }

    const QString &openedPath() const override { return m_path; }

    QString currentPath() const override
    {
        if (m_procPath.isEmpty())
            return m_path;
        const QString target = QFileInfo(m_procPath).symLinkTarget();
        // A removed folder reads as "/old/path (deleted)": keep the path we know.
        if (target.isEmpty() || !target.startsWith(u'/') || target.endsWith(QLatin1String(" (deleted)")))
            return m_path;
        return target;
    }

    QString readerPath(const QString &name) const override
    {
        const QString base = m_procPath.isEmpty() ? currentPath() : m_procPath;
        return name.isEmpty() ? base : base + u'/' + name;
    }

    EntryInfo look(const QString &name) const override
    {
        struct stat st = {};
        const int rc = name.isEmpty() ? ::fstat(m_fd, &st)
                                      : ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW);
        return rc == 0 ? infoOf(st) : EntryInfo{};
    }

    std::optional<QStringList> entries(const QString &name) const override
    {
        // A descriptor of its own ("." anew rather than a dup), so that no two
        // listings share a position.
        const int fd = openFolderStep(name.isEmpty() ? QStringLiteral(".") : name);
        if (fd < 0)
            return std::nullopt;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return std::nullopt;
        }
        QStringList names;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            names.append(QFile::decodeName(entry->d_name));
        }
        ::closedir(dir);
        return names;
    }

    Result<std::unique_ptr<OpenFile>> openFile(const QString &name, bool forWriting) const override
    {
        // The folder part without following a link, then the file itself.
        const qsizetype slash = name.indexOf(u'/');
        int parent = m_fd;
        int ownParent = -1;
        if (slash >= 0) {
            ownParent = openFolderStep(name.left(slash));
            if (ownParent < 0)
                return noFile();
            parent = ownParent;
        }
        const QByteArray leaf = QFile::encodeName(slash >= 0 ? name.mid(slash + 1) : name);
        struct stat st = {};
        if (::fstatat(parent, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            if (ownParent >= 0)
                ::close(ownParent);
            return noFile(); // folders, links, FIFOs, devices: never opened
        }
        const int flags = (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        const int fd = retryOnSignal([&] { return ::openat(parent, leaf.constData(), flags); });
        const int openError = errno;
        if (ownParent >= 0)
            ::close(ownParent);
        if (fd < 0) {
            if (openError == ENOENT || openError == ELOOP)
                return noFile(); // gone, or replaced by a link since the look
            return unreadable(systemErrorText(openError));
        }
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return noFile();
        }
        return std::unique_ptr<OpenFile>(std::make_unique<PosixFile>(fd));
    }

    bool mayWrite(const QString &name) const override
    {
        if (name.isEmpty())
            return ::faccessat(m_fd, ".", W_OK, AT_EACCESS) == 0;
        return ::faccessat(m_fd, QFile::encodeName(name).constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
    }

    std::unique_ptr<OpenFolder> openFolder(const QString &name) const override
    {
        const int fd = openFolderStep(name);
        if (fd < 0)
            return nullptr;
        struct stat st = {};
        if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixOpenFolder>(fd, infoOf(st));
    }

    bool onReadOnlyMount() const override
    {
        struct statvfs vfs = {};
        return ::fstatvfs(m_fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
    }

private:
    int openFolderStep(const QString &name) const
    {
        return retryOnSignal([&] {
            return ::openat(m_fd, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        });
    }

    QString m_path;
    QString m_procPath; // the handle as a path, where /proc offers one
    int m_fd;
};

} // namespace

Result<std::unique_ptr<QFile>> openForReading(const LibraryFolder &folder, const QString &name)
{
    Result<std::unique_ptr<OpenFile>> opened = folder.openFile(name, false);
    if (!opened)
        return opened.error();
    auto file = std::make_unique<QFile>();
    if (const int descriptor = opened.value()->descriptor(); descriptor >= 0) {
        // The descriptor passes to the QFile, which closes it.
        const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return unreadable(systemErrorText(errno));
        if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return unreadable(file->errorString());
        }
        return file;
    }
    // No descriptor on this system: the path that reaches the file.
    file->setFileName(folder.readerPath(name));
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return unreadable(file->errorString());
    return file;
}

Result<std::shared_ptr<const LibraryFolder>> LibraryFolder::open(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const int fd = retryOnSignal(
        [&] { return ::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        const int cause = errno;
        return Error{cause == ENOENT ? ErrorKind::MissingFile : ErrorKind::Unreadable,
                     folder::tr("Cannot open the library folder %1: %2")
                         .arg(QDir::toNativeSeparators(absolute),
                              cause == ENOTDIR ? folder::tr("it is not a folder") : systemErrorText(cause))};
    }
    return std::shared_ptr<const LibraryFolder>(std::make_shared<PosixFolder>(absolute, fd));
}

#else

namespace {

// Without directory descriptors the folder is reached by its path; a folder
// moved during a run is then not followed.
class PathFile final : public OpenFile
{
public:
    explicit PathFile(const QString &path) : m_file(path) {}
    bool open(bool forWriting)
    {
        return m_file.open(forWriting ? QIODevice::ReadWrite | QIODevice::ExistingOnly : QIODevice::ReadOnly);
    }
    QString errorString() const { return m_file.errorString(); }

    Result<qint64> readAt(qint64 offset, char *data, qint64 length) override
    {
        const qint64 n = m_file.seek(offset) ? m_file.read(data, length) : -1;
        if (n < 0)
            return unreadable(m_file.errorString());
        return n;
    }
    Status writeAt(qint64 offset, const char *data, qint64 length) override
    {
        if (!m_file.seek(offset) || m_file.write(data, length) != length || !m_file.flush())
            return notWritten(m_file.errorString());
        return std::nullopt;
    }
    Result<QByteArray> readAll() override
    {
        m_file.seek(0);
        QByteArray bytes = m_file.readAll();
        if (m_file.error() != QFileDevice::NoError)
            return unreadable(m_file.errorString());
        return bytes;
    }
    // Without descriptors a file's names are not known: one.
    EntryInfo info() const override
    {
        const QFileInfo file(m_file.fileName());
        EntryInfo result;
        result.type = file.isFile() ? EntryType::File : EntryType::None;
        result.size = file.size();
        result.inode = qHash(file.absoluteFilePath());
        result.anyWriteBit = file.isWritable();
        return result;
    }

    Status close() override
    {
        const bool ok = !m_file.isOpen() || m_file.flush();
        const QString cause = ok ? QString() : m_file.errorString();
        m_file.close();
        if (!ok)
            return notWritten(cause);
        return std::nullopt;
    }

private:
    QFile m_file;
};

// A media folder reached by its path.
class PathOpenFolder final : public OpenFolder
{
public:
    PathOpenFolder(QString path, const EntryInfo &info) : m_path(std::move(path)), m_info(info) {}
    const EntryInfo &info() const override { return m_info; }
    std::optional<FolderListing> list(const std::atomic<bool> *cancelled) const override
    {
        const QDir dir(m_path);
        if (!dir.exists())
            return std::nullopt;
        FolderListing listing;
        for (const QString &name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                return std::nullopt;
            const QByteArray raw = QFile::encodeName(name);
            listing.append(raw.constData(), static_cast<std::size_t>(raw.size()));
        }
        return listing;
    }
    FileWriting writing(const char *rawName) const override
    {
        const QFileInfo file(m_path + u'/' + QFile::decodeName(rawName));
        if (file.isSymLink() || !file.isFile())
            return FileWriting::NotAFile;
        return file.isWritable() ? FileWriting::Writable : FileWriting::MarkedReadOnly;
    }

private:
    QString m_path;
    EntryInfo m_info;
};

class PathFolder final : public LibraryFolder
{
public:
    explicit PathFolder(QString path) : m_path(std::move(path)) {}
    const QString &openedPath() const override { return m_path; }
    QString currentPath() const override { return m_path; }
    QString readerPath(const QString &name) const override { return name.isEmpty() ? m_path : m_path + u'/' + name; }
    EntryInfo look(const QString &name) const override
    {
        const QFileInfo info(readerPath(name));
        EntryInfo result;
        if (info.isSymLink())
            result.type = EntryType::Link;
        else if (info.isFile())
            result.type = EntryType::File;
        else if (info.isDir())
            result.type = EntryType::Folder;
        else if (info.exists())
            result.type = EntryType::Device;
        result.modifiedMs = info.lastModified().toMSecsSinceEpoch();
        result.size = info.size();
        result.inode = qHash(info.absoluteFilePath());
        result.anyWriteBit = info.isWritable();
        return result;
    }
    std::optional<QStringList> entries(const QString &name) const override
    {
        const QDir dir(readerPath(name));
        if (!dir.exists())
            return std::nullopt;
        return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    }
    Result<std::unique_ptr<OpenFile>> openFile(const QString &name, bool forWriting) const override
    {
        if (look(name).type != EntryType::File)
            return noFile();
        auto opened = std::make_unique<PathFile>(readerPath(name));
        if (!opened->open(forWriting))
            return unreadable(opened->errorString());
        return std::unique_ptr<OpenFile>(std::move(opened));
    }
    bool mayWrite(const QString &name) const override { return QFileInfo(readerPath(name)).isWritable(); }
    std::unique_ptr<OpenFolder> openFolder(const QString &name) const override
    {
        if (look(name).type != EntryType::Folder)
            return nullptr;
        return std::make_unique<PathOpenFolder>(readerPath(name), look(name));
    }
    bool onReadOnlyMount() const override { return false; }

private:
    QString m_path;
};

} // namespace

Result<std::shared_ptr<const LibraryFolder>> LibraryFolder::open(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(absolute).isDir())
        return Error{ErrorKind::MissingFile, folder::tr("Cannot open the library folder %1: it is not a folder")
                                                 .arg(QDir::toNativeSeparators(absolute))};
    return std::shared_ptr<const LibraryFolder>(std::make_shared<PathFolder>(absolute));
}

#endif

} // namespace lexivox::folder
