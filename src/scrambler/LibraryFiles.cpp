#include "scrambler/LibraryFiles.h"
#include "core/LibraryLayout.h"

#include "folder/FolderIndex.h"
#include "folder/HardLinks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>

namespace lexivox::scrambler {

using folder::EntryInfo;
using folder::EntryKind;
using folder::EntryType;
using folder::findEntry;
using folder::LibraryFolder;
using folder::OpenFile;
using folder::Spelling;

namespace {

using Head = std::array<std::uint8_t, kScrambledHeadLength>;

using layout::kPictureExtension;
using layout::kPictureFolder;
using layout::kVoiceExtension;
using layout::kVoiceFolder;

// The length is tested first because the head array is filled with zeros past the bytes read.
// Without that, a two-byte file 00 01 would pass for the database signature 00 01 00 00.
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

// Both format names are 15 characters long, so one length serves both, and a head needs at least 4
// + 15 = 19 bytes to count as a database.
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

// Tries the signatures as they are, then bit-reversed. No signature equals a reversed one, so the
// order can't change the answer: a JPEG starts FF D8 FF when clear and FF 1B FF when scrambled,
// RIFF starts 52 49 46 46 or 4A 92 62 62.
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
    return QCoreApplication::translate("lexivox::scrambler", "Cannot flip %1: %2")
        .arg(QDir::toNativeSeparators(path), cause);
}

// The root folder already ends in a slash; adding another would give "//name", and relativeName()
// relies on the same prefix being built here.
QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Reversing twice gives the old bytes back, so this both scrambles and clears. Bytes past the
// head, or past the end of a shorter file, are not touched.
void reverseHead(char *data, qsizetype length)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(length, kScrambledHeadLength); ++i)
        data[i] = static_cast<char>(reverseBits(static_cast<std::uint8_t>(data[i])));
}

Error flipFailed(const QString &message)
{
    return Error{ErrorKind::FlipFailed, message};
}

// The flip of one file of `folder`: the head is read in one read and written
// back in one positioned write.
FlipResult flipIn(const LibraryFolder &folder, const QString &name, Form target)
{
    // Where the file is now, asked of the system only for a message.
    const auto shown = [&] { return join(folder.currentPath(), name); };
    const EntryInfo info = folder.look(name);
    if (info.type != EntryType::File)
        return Flip{FlipStatus::NoFile, {}};
    // A file marked read-only stays as it is, also for a user whom the system
    // would let write it anyway.
    if (!info.anyWriteBit)
        return flipFailed(failure(shown(), QCoreApplication::translate("lexivox::scrambler", "the file is read-only")));

    Result<std::unique_ptr<OpenFile>> opened = folder.openFile(name, true);
    if (!opened && opened.error().kind == ErrorKind::MissingFile)
        return Flip{FlipStatus::NoFile, {}};
    if (!opened)
        return flipFailed(failure(shown(), opened.error().message));
    const std::unique_ptr<OpenFile> file = std::move(opened).value();

    // The very file about to be written: a name elsewhere that reaches it
    // keeps it as it is.
    if (const folder::EntryInfo opened = file->info(); folder::linkedOutside(folder, opened))
        return Flip{FlipStatus::LinkedOutside,
                    QCoreApplication::translate("lexivox::scrambler", "%1 is left as it is: %2")
                        .arg(QDir::toNativeSeparators(shown()), folder::linkedOutsideText(folder, opened))};

    Head head = {};
    const Result<qint64> read = file->readAt(0, reinterpret_cast<char *>(head.data()), kScrambledHeadLength);
    if (!read)
        return flipFailed(failure(shown(), read.error().message));
    const qint64 length = read.value();

    const DetectedForm form = formOfHead(head, static_cast<int>(length));
    if ((form == DetectedForm::Clear && target == Form::Clear) ||
        (form == DetectedForm::Scrambled && target == Form::Scrambled))
        return Flip{FlipStatus::AlreadyInForm, {}};

    reverseHead(reinterpret_cast<char *>(head.data()), length);
    if (length > 0) {
        if (auto error = file->writeAt(0, reinterpret_cast<const char *>(head.data()), length))
            return flipFailed(failure(shown(), error->message));
    }
    if (auto error = file->close())
        return flipFailed(failure(shown(), error->message));
    return Flip{FlipStatus::Flipped, {}};
}

DetectedForm detectIn(const LibraryFolder &folder, const QString &name)
{
    const Result<std::unique_ptr<OpenFile>> file = folder.openFile(name, false);
    if (!file)
        return DetectedForm::Unknown;
    Head head = {};
    const Result<qint64> length = file.value()->readAt(0, reinterpret_cast<char *>(head.data()), kScrambledHeadLength);
    return length ? formOfHead(head, static_cast<int>(length.value())) : DetectedForm::Unknown;
}

// The folder holding `path` and the name of `path` in it.
std::pair<std::shared_ptr<const LibraryFolder>, QString> parentOf(const QString &path)
{
    const QFileInfo info(path);
    auto folder = LibraryFolder::open(info.absolutePath());
    // The empty pair returned here has a null folder, which callers test before using the name. A
    // path ending in a slash gives an empty name instead, tested by them as well.
    if (!folder)
        return {};
    return {std::move(folder).value(), info.fileName()};
}

} // namespace

FlipResult flipPath(const QString &path, Form target)
{
    const auto [folder, name] = parentOf(path);
    if (!folder || name.isEmpty())
        return Flip{FlipStatus::NoFile, {}};
    FlipResult result = flipIn(*folder, name, target);
    if (result.ok())
        return result;
    // Name the file as it was asked for, not where its folder was found.
    Error error = result.error();
    error.message.replace(QDir::toNativeSeparators(join(folder->currentPath(), name)), QDir::toNativeSeparators(path));
    return error;
}

DetectedForm detectForm(const QString &path)
{
    const auto [folder, name] = parentOf(path);
    if (!folder || name.isEmpty())
        return DetectedForm::Unknown;
    return detectIn(*folder, name);
}

DetectedForm formOfBytes(const QByteArray &bytes)
{
    Head head = {};
    const int length = static_cast<int>(std::min<qsizetype>(bytes.size(), kScrambledHeadLength));
    std::copy_n(bytes.constData(), length, reinterpret_cast<char *>(head.data()));
    return formOfHead(head, length);
}

// Judges a copy of the head, so bytes that are already clear are not modified at all. Content of
// unknown form is reversed, hence calling this twice on such bytes brings the first state back.
void makeClearInMemory(QByteArray &bytes)
{
    Head head = {};
    const int length = static_cast<int>(std::min<qsizetype>(bytes.size(), kScrambledHeadLength));
    std::copy_n(bytes.constData(), length, reinterpret_cast<char *>(head.data()));
    if (formOfHead(head, length) != DetectedForm::Clear)
        reverseHead(bytes.data(), length);
}

LibraryFiles::LibraryFiles(QString libraryFolder) : m_folder(std::move(libraryFolder))
{
    (void)folder();
}

// m_folder is declared before m_handle and so is set first, while the parameter still holds the
// folder; with the members swapped, the path would be read after the move.
LibraryFiles::LibraryFiles(std::shared_ptr<const LibraryFolder> folder)
    : m_folder(folder ? folder->openedPath() : QString()), m_handle(std::move(folder))
{
}

// A failed open leaves the handle null, so the next call tries again and a folder that appears
// later is picked up. Once open, the handle is not replaced here. The pointer is borrowed from
// m_handle.
const LibraryFolder *LibraryFiles::folder() const
{
    if (!m_handle && !m_folder.isEmpty()) {
        if (auto opened = LibraryFolder::open(m_folder))
            m_handle = std::move(opened).value();
    }
    return m_handle.get();
}

QString LibraryFiles::findFile(const QString &fileName) const
{
    const LibraryFolder *handle = folder();
    if (!handle || !isSafeMediaName(fileName))
        return {};
    const QString name = findEntry(*handle, {}, fileName, EntryKind::File, Spelling::ExactFirst);
    return name.isEmpty() ? QString() : join(m_folder, name);
}

// Resolves the folder's real spelling first and then the file in it. The result is relative to the
// library folder, such as "Pics/cat.jpg", ready for the handle; empty means that the text is
// refused or nothing matched.
QString LibraryFiles::media(const QString &folderName, const QString &english, const QString &extension) const
{
    const LibraryFolder *handle = folder();
    if (!handle || english.isEmpty() || !isSafeMediaName(english))
        return {};
    const QString mediaFolder = findEntry(*handle, {}, folderName, EntryKind::Folder, Spelling::ExactFirst);
    if (mediaFolder.isEmpty())
        return {};
    return findEntry(*handle, mediaFolder, english + extension, EntryKind::File, Spelling::FirstInCodePointOrder);
}

QString LibraryFiles::findWordPicture(const QString &english) const
{
    const QString name = media(kPictureFolder, english, kPictureExtension);
    return name.isEmpty() ? QString() : join(m_folder, name);
}

QHash<QString, QString> LibraryFiles::findWordPictures(const QStringList &english) const
{
    QHash<QString, QString> paths;
    QStringList names;
    for (const QString &text : english) {
        paths.insert(text, QString());
        if (!text.isEmpty() && isSafeMediaName(text))
            names.append(text + kPictureExtension);
    }
    const LibraryFolder *handle = folder();
    const QString pictureFolder =
        handle ? findEntry(*handle, {}, kPictureFolder, EntryKind::Folder, Spelling::ExactFirst) : QString();
    if (pictureFolder.isEmpty() || names.isEmpty())
        return paths;
    const QHash<QString, QString> found = folder::findEntries(*handle, pictureFolder, names, EntryKind::File);
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        const QString name = found.value(it.key() + kPictureExtension);
        if (!name.isEmpty())
            it.value() = join(m_folder, name);
    }
    return paths;
}

QString LibraryFiles::findWordVoice(const QString &english) const
{
    const QString name = media(kVoiceFolder, english, kVoiceExtension);
    return name.isEmpty() ? QString() : join(m_folder, name);
}

// With both "Cat.jpg" and "cat.jpg" present, lookups by code-point order lead to "Cat.jpg", as C
// (0x43) comes before c (0x63). So "cat" gives true and "Cat" gives false. One such case in either
// media folder is enough.
bool LibraryFiles::wordReachesOtherThanExactSpelling(const QString &english) const
{
    const LibraryFolder *handle = folder();
    if (!handle || !isSafeMediaName(english))
        return false;
    for (const auto &[folderName, extension] :
         {std::pair{kPictureFolder, kPictureExtension}, std::pair{kVoiceFolder, kVoiceExtension}}) {
        const QString mediaFolder = findEntry(*handle, {}, folderName, EntryKind::Folder, Spelling::ExactFirst);
        if (mediaFolder.isEmpty())
            continue;
        const QString exact = mediaFolder + u'/' + english + extension;
        if (handle->look(exact).type == EntryType::File && media(folderName, english, extension) != exact)
            return true;
    }
    return false;
}

QString LibraryFiles::readerPath(const QString &fileName) const
{
    const LibraryFolder *handle = folder();
    const QString path = findFile(fileName);
    // A file that isn't found keeps the name as asked, so the caller still gets a path to try.
    const QString name = path.isEmpty() ? fileName : relativeName(path);
    return handle ? handle->readerPath(name) : join(m_folder, name);
}

// Turns a path handed out earlier back into a name for the handle: with the folder /lib,
// "/lib/Pics/cat.jpg" becomes "Pics/cat.jpg", while "/lib2/cat.jpg" fails the prefix test. The
// folder's own path leaves an empty part, which is refused.
QString LibraryFiles::relativeName(const QString &path) const
{
    const QString prefix = join(m_folder, QString());
    if (!path.startsWith(prefix))
        return {};
    const QString name = path.mid(prefix.size());
    // At most a folder and a file, neither of them "." or "..".
    const QStringList parts = name.split(u'/');
    if (parts.size() > 2)
        return {};
    for (const QString &part : parts) {
        if (!isSafeMediaName(part))
            return {};
    }
    return name;
}

namespace {

FlipResult flipFound(const LibraryFolder *folder, const QString &name, Form target)
{
    if (!folder || name.isEmpty())
        return Flip{FlipStatus::NoFile, {}};
    return flipIn(*folder, name, target);
}

} // namespace

FlipResult LibraryFiles::flipFile(const QString &fileName, Form target) const
{
    // findFile() gives a full path, so it is cut back to a name; an empty path stays empty and
    // ends as NoFile.
    return flipFound(folder(), relativeName(findFile(fileName)), target);
}

FlipResult LibraryFiles::flipWordPicture(const QString &english, Form target) const
{
    return flipFound(folder(), media(kPictureFolder, english, kPictureExtension), target);
}

FlipResult LibraryFiles::flipWordVoice(const QString &english, Form target) const
{
    return flipFound(folder(), media(kVoiceFolder, english, kVoiceExtension), target);
}

DetectedForm LibraryFiles::detectFileForm(const QString &fileName) const
{
    const LibraryFolder *handle = folder();
    const QString name = relativeName(findFile(fileName));
    return handle && !name.isEmpty() ? detectIn(*handle, name) : DetectedForm::Unknown;
}

Result<QByteArray> LibraryFiles::readFile(const QString &path, bool makeClear, qint64 largest) const
{
    return readName(relativeName(path), makeClear, largest);
}

Result<QByteArray> LibraryFiles::readName(const QString &name, bool makeClear, qint64 largest) const
{
    const LibraryFolder *handle = folder();
    if (!handle || name.isEmpty())
        return Error{ErrorKind::MissingFile, QCoreApplication::translate("lexivox::scrambler", "no such file")};
    Result<std::unique_ptr<OpenFile>> opened = handle->openFile(name, false);
    if (!opened)
        return Error{opened.error().kind, opened.error().message.isEmpty()
                                              ? QCoreApplication::translate("lexivox::scrambler", "no such file")
                                              : opened.error().message};
    const std::unique_ptr<OpenFile> file = std::move(opened).value();
    // Sized from the open file before anything is allocated for it.
    if (const qint64 size = file->info().size; largest >= 0 && size > largest)
        return Error{ErrorKind::Unreadable,
                     QCoreApplication::translate("lexivox::scrambler",
                                                 "the file is %1 bytes, more than the %2 the program reads")
                         .arg(size)
                         .arg(layout::sizeInWords(largest))};
    Result<QByteArray> bytes = file->readAll();
    if (!bytes)
        return bytes.error();
    if (makeClear)
        makeClearInMemory(bytes.value());
    return bytes;
}

QStringList LibraryFiles::mediaFiles() const
{
    QStringList names;
    const LibraryFolder *handle = folder();
    if (!handle)
        return names;
    const QString pictures = kPictureFolder.toCaseFolded();
    const QString voices = kVoiceFolder.toCaseFolded();
    // Compares folded names instead of asking for one match, so "Pics" and "pics" side by side
    // both contribute. A folder that can't be listed counts as empty.
    for (const QString &entry : handle->entries({}).value_or(QStringList())) {
        const QString folded = entry.toCaseFolded();
        if ((folded != pictures && folded != voices) || handle->look(entry).type != EntryType::Folder)
            continue;
        for (const QString &file : handle->entries(entry).value_or(QStringList())) {
            const QString name = entry + u'/' + file;
            if (handle->look(name).type == EntryType::File)
                names.append(name);
        }
    }
    return names;
}

// The name is used as it stands, without case matching or the checks of relativeName(), so it has
// to be one that mediaFiles() returned.
FlipResult LibraryFiles::flipName(const QString &name, Form target) const
{
    return flipFound(folder(), name, target);
}

DetectedForm LibraryFiles::detectNameForm(const QString &name) const
{
    const LibraryFolder *handle = folder();
    return handle ? detectIn(*handle, name) : DetectedForm::Unknown;
}

} // namespace lexivox::scrambler
