#pragma once

#include <QString>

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
    Failed,        // the file could not be opened, read or written: message says why
};

struct FlipResult
{
    FlipStatus status = FlipStatus::NoFile;
    QString message; // for Failed: names the file and the cause

    bool ok() const { return status != FlipStatus::Failed; }
};

// Moves the file at `path` toward `target`. Files whose first bytes are a known
// format (Jet/ACE database, JPEG, RIFF) in clear or scrambled form are only
// reversed when they are not in `target` already; files of unknown content are
// toggled. The head is read in one read and written back in one positioned
// write; a file shorter than 72 bytes is reversed over its own length.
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

// False for an English text that can't name a media file safely: one holding a
// path separator, a NUL or other control character, or being "." or "..".
bool isSafeMediaName(const QString &english);

// The database file, pictures and recordings of one library folder.
// Media folders ("Pics", "voice") and names (English text + ".jpg" / ".wav")
// are matched without regard to letter case (Unicode case folding) and
// literally (no wildcards). Only regular files count.
class LibraryFiles
{
public:
    explicit LibraryFiles(QString libraryFolder);

    const QString &libraryFolder() const { return m_folder; }

    // Path of an existing regular file, or an empty string.
    QString findFile(const QString &fileName) const;
    QString findWordPicture(const QString &english) const;
    QString findWordVoice(const QString &english) const;

    FlipResult flipFile(const QString &fileName, Form target) const;
    FlipResult flipWordPicture(const QString &english, Form target) const;
    FlipResult flipWordVoice(const QString &english, Form target) const;

private:
    QString m_folder;
};

} // namespace lexivox::scrambler
