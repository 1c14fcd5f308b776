#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QHash>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Pictures and recordings as teachers have them, made into what the program
// shows and plays: a JPEG picture and a WAV recording per word. What the
// program can use already is copied byte for byte (decided by content, not by
// name); other formats are converted. Source files are never changed.
namespace lexivox::authoring {

// The name endings (without the dot, lower case) a source's pictures and
// recordings may have. Recordings with a refused ending are an error that
// names the file: libsndfile cannot read them (AAC in .m4a, as phones save).
QStringList pictureSourceSuffixes();   // jpg first: the one the program finds
QStringList recordingSourceSuffixes(); // wav first
bool isRefusedRecordingSuffix(const QString &suffix);

// The size a picture needs to draw sharp in the study window's picture area
// on a display of twice the usual density (picture area x 2, in pixels).
QSize sharpPictureSize();

enum class MediaOutcome
{
    Copied,    // the bytes as they are
    Converted, // new bytes in the program's format
    Unusable,  // neither readable nor convertible: `detail` says why
    Refused,   // a format that cannot be read at all (.m4a): `detail` says what to do
};

struct PreparedMedia
{
    MediaOutcome outcome = MediaOutcome::Unusable;
    QByteArray bytes; // for Copied and Converted
    QString detail;   // what was done ("PNG 800x600 converted to JPEG") or why not
};

// A picture: a JPEG that decodes is copied; PNG, BMP, GIF, WebP and the other
// formats Qt reads become a JPEG with their EXIF orientation applied and
// transparency composed on white. With `shrink`, a picture larger than
// sharpPictureSize() is scaled down to fit it (a JPEG too, then re-encoded).
PreparedMedia preparePicture(const QByteArray &bytes, bool shrink);

// A recording: a WAV the program's audio player loads is copied; MP3, Ogg
// Vorbis, FLAC and whatever else libsndfile reads become 16-bit PCM WAV at
// the same rate and channels. `suffix` names the format in messages.
// A recording at a rate, channel count or sample size that no sound card
// plays (the program never plays it) is unusable.
PreparedMedia prepareRecording(const QByteArray &bytes, const QString &suffix);

// Why a WAV file's format is one that no sound card plays, in words; empty
// when it is played, or when the bytes hold no readable format.
QString unplayedFormatReason(const QByteArray &bytes);

// 16-bit PCM samples (interleaved) as a WAV file.
QByteArray pcm16Wave(const std::vector<qint16> &samples, int sampleRate, int channels);

// Writes clear `bytes` as a new file at `path` in the library's scrambled
// form (the head reversed, as a flip of the clear file leaves it) in one
// write. A `durable` file the caller has on
// the disk with syncFileSystem() (where the system has no such call, it is
// synced as it is written).
Status writeScrambledFile(const QString &path, QByteArray bytes, bool durable);

// Has everything written to the file system that holds `folder` on the disk
// (syncfs() on Linux; elsewhere the files of writeScrambledFile() are synced
// as they are written and nothing is left to do).
Status syncFileSystem(const QString &folder);
// Has the entries of `folder` (names, renames into it) on the disk.
Status syncFolderEntries(const QString &folder);

struct MediaJob
{
    QString source; // the file to read
    QString target; // the file to write (its folder exists)
    bool picture = true;
};

struct MediaJobResult
{
    PreparedMedia prepared; // bytes dropped once written
    bool written = false;
    QString writeError; // when the target could not be written: the message, which names it
};

// Every picture and recording of a build, prepared on the machine's cores and
// each usable result written scrambled to its target (an unusable JPEG or
// WAV, as the program's own formats, is written as it is; an unusable other
// format is not). Each source file given to prepare() is read and prepared at
// once, before it is known which files the words take, and written as soon
// as write() gives it its target too; a file never given a target is dropped
// (not prepared, if it is not begun yet). When `durable`, what is written is
// written out to the disk from the first write() on until the conversion
// goes; the caller's syncFileSystem() has all of it there.
class MediaConversion
{
public:
    MediaConversion(bool shrinkPictures, bool durable);
    ~MediaConversion(); // waits for the work begun
    MediaConversion(const MediaConversion &) = delete;
    MediaConversion &operator=(const MediaConversion &) = delete;

    // From any one thread at a time; a file once.
    void prepare(const QString &source, bool picture);
    // From the thread that calls finish(); a source not given to prepare() is
    // prepared now.
    void write(const MediaJob &job);
    // Drops the files without a target, runs `alongside` on the calling thread,
    // then waits for the rest, calling `progress` there with the number of
    // files written so far. The results are in the order of the write() calls.
    std::vector<MediaJobResult> finish(const std::function<void(int done)> &progress = {},
                                       const std::function<void()> &alongside = {});

private:
    struct Slot;
    class DiskSync;
    void prepareSlot(Slot &slot);
    void writeSlot(Slot &slot);
    void dropUntargeted();

    bool m_shrinkPictures = false;
    bool m_durable = true;
    std::mutex m_slotsMutex;
    QHash<QString, Slot *> m_slots;
    std::vector<std::unique_ptr<Slot>> m_owned;
    std::vector<Slot *> m_order;
    std::unique_ptr<DiskSync> m_diskSync;
    std::atomic<int> m_done{0};
    QThreadPool m_pool; // last: its threads end before the slots go
};

} // namespace lexivox::authoring
