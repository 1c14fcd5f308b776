#include "scrambler/LibraryFiles.h"
#include "core/LibraryLayout.h"

#include "scrambler/FolderIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lexivox::scrambler {

namespace {

using Head = std::array<std::uint8_t, kScrambledHeadLength>;

using layout::kPictureExtension;
using layout::kPictureFolder;
using layout::kVoiceExtension;
using layout::kVoiceFolder;

bool startsWith(const Head &head, int length, std::initializer_list<std::uint8_t> signature, bool reversed)
{
    if (length < static_cast<int>(signature.size()))
        return false;
    int i = 0;
    for (std::uint8_t expected : signature) {
        if (head[static_cast<std::size_t>(i++)] != (reversed ? reverseBits(expected) : expected))
            return false;
    }
    return true;
}

bool isDatabaseHead(const Head &head, int length, bool reversed)
{
    // A Jet 3 / Jet 4 / ACE file: a four-byte page signature, then the format name.
    static constexpr char kJet[] = "Standard Jet DB";
    static constexpr char kAce[] = "Standard ACE DB";
    constexpr int kNameOffset = 4;
    constexpr int kNameLength = sizeof(kJet) - 1;
    if (!startsWith(head, length, {0x00, 0x01, 0x00, 0x00}, reversed) || length < kNameOffset + kNameLength)
        return false;
    auto matches = [&](const char *name) {
        for (int i = 0; i < kNameLength; ++i) {
            const auto expected = static_cast<std::uint8_t>(name[i]);
            if (head[static_cast<std::size_t>(kNameOffset + i)] != (reversed ? reverseBits(expected) : expected))
                return false;
        }
        return true;
    };
    return matches(kJet) || matches(kAce);
}

DetectedForm formOfHead(const Head &head, int length)
{
    for (bool reversed : {false, true}) {
        if (isDatabaseHead(head, length, reversed) || startsWith(head, length, {0xFF, 0xD8, 0xFF}, reversed) ||
            startsWith(head, length, {0x52, 0x49, 0x46, 0x46}, reversed))
            return reversed ? DetectedForm::Scrambled : DetectedForm::Clear;
    }
    return DetectedForm::Unknown;
}

QString failure(const QString &path, const QString &cause)
{
    return QStringLiteral("Cannot flip %1: %2").arg(QDir::toNativeSeparators(path), cause);
}

// An open file whose head we read and rewrite. It never creates, truncates or
// follows a symbolic link at the last step of the path.
class HeadFile
{
public:
    enum class Opened
    {
        Yes,
        NoFile,
        Failed,
    };

    ~HeadFile() { close(); }

    Opened open(const QString &path, bool forWriting, QString *error);
    // Reads up to 72 bytes from offset 0; -1 on failure.
    int readHead(Head &head, QString *error);
    bool writeHead(const Head &head, int length, QString *error);
    bool close(QString *error = nullptr);

private:
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    QFile m_file;
#endif
};

#ifdef Q_OS_UNIX

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

HeadFile::Opened HeadFile::open(const QString &path, bool forWriting, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0)
        return Opened::NoFile;
    if (!S_ISREG(st.st_mode))
        return Opened::NoFile; // folders, links, devices: not a file of ours
    // A file marked read-only stays as it is, also for a user whom the system
    // would let write it anyway.
    if (forWriting && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        *error = QStringLiteral("the file is read-only");
        return Opened::Failed;
    }
    int fd;
    do {
        fd = ::open(native.constData(), (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP)
            return Opened::NoFile; // gone, or replaced by a link since the look
        *error = errnoText(errno);
        return Opened::Failed;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Opened::NoFile;
    }
    m_fd = fd;
    return Opened::Yes;
}

int HeadFile::readHead(Head &head, QString *error)
{
    ssize_t n;
    do {
        n = ::pread(m_fd, head.data(), head.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        *error = errnoText(errno);
        return -1;
    }
    return static_cast<int>(n);
}

bool HeadFile::writeHead(const Head &head, int length, QString *error)
{
    ssize_t n;
    do {
        n = ::pwrite(m_fd, head.data(), static_cast<std::size_t>(length), 0);
    } while (n < 0 && errno == EINTR);
    if (n != length) {
        *error = n < 0 ? errnoText(errno) : QStringLiteral("short write");
        return false;
    }
    return true;
}

bool HeadFile::close(QString *error)
{
    if (m_fd < 0)
        return true;
    const int rc = ::close(m_fd);
    m_fd = -1;
    if (rc != 0 && error)
        *error = errnoText(errno);
    return rc == 0;
}

#else

HeadFile::Opened HeadFile::open(const QString &path, bool forWriting, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return Opened::NoFile;
    if (forWriting && !info.isWritable()) {
        *error = QStringLiteral("the file is read-only");
        return Opened::Failed;
    }
    m_file.setFileName(path);
    const auto mode = forWriting ? QIODevice::ReadWrite | QIODevice::ExistingOnly : QIODevice::ReadOnly;
    if (!m_file.open(mode)) {
        *error = m_file.errorString();
        return Opened::Failed;
    }
    return Opened::Yes;
}

int HeadFile::readHead(Head &head, QString *error)
{
    const qint64 n = m_file.read(reinterpret_cast<char *>(head.data()), kScrambledHeadLength);
    if (n < 0)
        *error = m_file.errorString();
    return static_cast<int>(n);
}

bool HeadFile::writeHead(const Head &head, int length, QString *error)
{
    if (!m_file.seek(0) || m_file.write(reinterpret_cast<const char *>(head.data()), length) != length ||
        !m_file.flush()) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

bool HeadFile::close(QString *error)
{
    if (!m_file.isOpen())
        return true;
    const bool ok = m_file.flush();
    if (!ok && error)
        *error = m_file.errorString();
    m_file.close();
    return ok;
}

#endif

// The media file `english` + `extension` in the media folder `folderName` of
// `libraryFolder`, all matched without regard to letter case.
QString findMedia(const QString &libraryFolder, const QString &folderName, const QString &english,
                  const QString &extension)
{
    if (english.isEmpty() || !isSafeMediaName(english))
        return {};
    const QString folder = findEntry(libraryFolder, folderName, EntryKind::Folder);
    if (folder.isEmpty())
        return {};
    return findEntry(folder, english + extension, EntryKind::File);
}

} // namespace

FlipResult flipPath(const QString &path, Form target)
{
    HeadFile file;
    QString error;
    switch (file.open(path, true, &error)) {
    case HeadFile::Opened::NoFile:
        return {FlipStatus::NoFile, {}};
    case HeadFile::Opened::Failed:
        return {FlipStatus::Failed, failure(path, error)};
    case HeadFile::Opened::Yes:
        break;
    }

    Head head = {};
    const int length = file.readHead(head, &error);
    if (length < 0)
        return {FlipStatus::Failed, failure(path, error)};

    const DetectedForm form = formOfHead(head, length);
    if ((form == DetectedForm::Clear && target == Form::Clear) ||
        (form == DetectedForm::Scrambled && target == Form::Scrambled))
        return {FlipStatus::AlreadyInForm, {}};

    for (int i = 0; i < length; ++i)
        head[static_cast<std::size_t>(i)] = reverseBits(head[static_cast<std::size_t>(i)]);
    if (length > 0 && !file.writeHead(head, length, &error))
        return {FlipStatus::Failed, failure(path, error)};
    if (!file.close(&error))
        return {FlipStatus::Failed, failure(path, error)};
    return {FlipStatus::Flipped, {}};
}

DetectedForm detectForm(const QString &path)
{
    HeadFile file;
    QString error;
    if (file.open(path, false, &error) != HeadFile::Opened::Yes)
        return DetectedForm::Unknown;
    Head head = {};
    const int length = file.readHead(head, &error);
    return length < 0 ? DetectedForm::Unknown : formOfHead(head, length);
}

bool isSafeMediaName(const QString &english)
{
    if (english.isEmpty() || english == QLatin1String(".") || english == QLatin1String(".."))
        return false;
    for (QChar c : english) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

LibraryFiles::LibraryFiles(QString libraryFolder) : m_folder(std::move(libraryFolder)) {}

QString LibraryFiles::findFile(const QString &fileName) const
{
    if (!isSafeMediaName(fileName))
        return {};
    return findEntry(m_folder, fileName, EntryKind::File);
}

QString LibraryFiles::findWordPicture(const QString &english) const
{
    return findMedia(m_folder, kPictureFolder, english, kPictureExtension);
}

QString LibraryFiles::findWordVoice(const QString &english) const
{
    return findMedia(m_folder, kVoiceFolder, english, kVoiceExtension);
}

namespace {

FlipResult flipFound(const QString &path, Form target)
{
    if (path.isEmpty())
        return {FlipStatus::NoFile, {}};
    return flipPath(path, target);
}

} // namespace

FlipResult LibraryFiles::flipFile(const QString &fileName, Form target) const
{
    return flipFound(findFile(fileName), target);
}

FlipResult LibraryFiles::flipWordPicture(const QString &english, Form target) const
{
    return flipFound(findWordPicture(english), target);
}

FlipResult LibraryFiles::flipWordVoice(const QString &english, Form target) const
{
    return flipFound(findWordVoice(english), target);
}

} // namespace lexivox::scrambler
