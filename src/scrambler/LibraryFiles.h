#pragma once

#include "folder/LibraryFolder.h"
#include "folder/WordMedia.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <cstdint>

namespace lexivox::scrambler {

// The number of bytes at the head of a file that the scrambled form bit-reverses.
inline constexpr int kScrambledHeadLength = 72;

constexpr std::uint8_t reverseBits(std::uint8_t b)
{
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

// The form a file is asked to take.
enum class Form
{
    Clear,
    Scrambled,
};

enum class FlipStatus
{
    Flipped,       // the head was reversed
    AlreadyInForm, // a known format already in the asked form: left alone
    NoFile,        // nothing at the path, or no media for this English text: nothing done
    LinkedOutside, // the file has names outside the library (hard links): left alone, the note says so
};

// What a flip that did not fail did.
struct Flip
{
    FlipStatus status = FlipStatus::NoFile;
    QString note; // for LinkedOutside: names the file and why it is left as it is
};

// A flip, or FlipFailed when the file could not be opened, read or written
// (the message names the file and the cause).
using FlipResult = Result<Flip>;

// Moves the file at `path` toward `target`. Files whose first bytes are a known
// format (Jet/ACE database, JPEG, RIFF) in clear or scrambled form are only
// reversed when they are not in `target` already; files of unknown content are
// toggled. The head is read in one read and written back in one positioned
// write; a file shorter than 72 bytes is reversed over its own length.
// A file with more names (hard links) than the library folder and its media
// folders give it is never changed (see folder/HardLinks.h); a path outside a
// library counts its own folder as the library.
FlipResult flipPath(const QString &path, Form target);

// The form of a file of a known format (Jet/ACE database, JPEG, RIFF) judged by
// its first bytes; Unknown for other content, a missing file or an unreadable one.
enum class DetectedForm
{
    Clear,
    Scrambled,
    Unknown,
};
DetectedForm detectForm(const QString &path);
// The same for the bytes of a whole file (or its first bytes) read already.
DetectedForm formOfBytes(const QByteArray &bytes);

// The library tool's checks name the rule too.
using folder::isSafeMediaName;

// Makes bytes read from a file clear in memory, by their form as a flip would:
// a known format already clear stays as it is, a scrambled one and content of
// unknown form have their head reversed.
void makeClearInMemory(QByteArray &bytes);

// The database file, pictures and recordings of one library folder, all reached
// through one handle on the folder (see LibraryFolder), so they stay the same
// files when the folder is renamed or moved. Media folders ("Pics", "voice")
// and names (English text + ".jpg" / ".wav") are matched without regard to
// letter case (Unicode case folding) and literally (no wildcards). Of several
// media files whose names fold alike, every spelling of the text reaches the
// first in code-point order. Only regular files count.
//
// Paths handed out name files under libraryFolder(), the path the folder was
// opened by; read them with readFile(), which goes through the handle.
class LibraryFiles
{
public:
    // Opens the folder now, or at the first use if it is not there yet.
    explicit LibraryFiles(QString libraryFolder);
    explicit LibraryFiles(std::shared_ptr<const folder::LibraryFolder> folder);

    const QString &libraryFolder() const { return m_folder; }
    // The handle, or null when the folder could not be opened.
    const folder::LibraryFolder *folder() const;

    // Path of an existing regular file, or an empty string.
    QString findFile(const QString &fileName) const;
    QString findWordPicture(const QString &english) const;
    QString findWordVoice(const QString &english) const;
    // findWordPicture() of each text, by text, from one pass over the picture
    // folder that looks only for these names (see folder::findEntries()).
    QHash<QString, QString> findWordPictures(const QStringList &english) const;

    // Whether the picture or the recording of `english` exists in the exact
    // spelling of its name but the word reaches another file (one whose name
    // folds alike and comes first): the exact spelling is what a lookup takes
    // while the folder's index is being built (see findEntry()).
    bool wordReachesOtherThanExactSpelling(const QString &english) const;

    // A path of the file `fileName` that a reader taking only paths can open
    // and that reaches it through the handle where the system allows.
    QString readerPath(const QString &fileName) const;

    FlipResult flipFile(const QString &fileName, Form target) const;
    FlipResult flipWordPicture(const QString &english, Form target) const;
    FlipResult flipWordVoice(const QString &english, Form target) const;
    DetectedForm detectFileForm(const QString &fileName) const;

    // The bytes of a file found under libraryFolder() (a path from the find
    // functions), read through the handle; made clear in memory when asked.
    // A path outside the folder or a missing file is MissingFile, one that
    // cannot be read Unreadable.
    Result<QByteArray> readFile(const QString &path, bool makeClear, qint64 largest = -1) const;
    // The same for a name relative to the library folder ("Pics/apple.jpg").
    // A file of more than `largest` bytes (when not negative) is not read:
    // Unreadable, saying its size.
    Result<QByteArray> readName(const QString &name, bool makeClear, qint64 largest = -1) const;

    // The regular files of both media folders, relative to the library folder,
    // in every spelling of the folders' names.
    QStringList mediaFiles() const;
    // Flips one of those names.
    FlipResult flipName(const QString &name, Form target) const;
    DetectedForm detectNameForm(const QString &name) const;

private:
    QString relativeName(const QString &path) const;
    QString media(const QString &folderName, const QString &english, const QString &extension) const;

    QString m_folder;
    mutable std::shared_ptr<const folder::LibraryFolder> m_handle;
};

} // namespace lexivox::scrambler
