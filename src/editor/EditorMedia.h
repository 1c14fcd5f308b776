#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

// A word's picture and recording as the editor handles them. Media belong to
// an English text, as the program finds them (all words of one text share
// them). What the teacher sets is kept in memory as the file had it (its
// bytes and the ending that names its format) and written into the source
// folder at the save, where the build converts it; the file chosen is only
// ever read.
namespace lexivox::editor {

enum class DocumentKind;

enum class MediaKind
{
    Picture,
    Recording,
};

struct MediaFile
{
    QByteArray bytes; // empty: the word has none
    QString suffix;   // lower case, without the dot ("png", "wav")

    bool isEmpty() const { return bytes.isEmpty(); }
    bool operator==(const MediaFile &) const = default;
};

// What was set for one English text since the last save.
struct MediaEdit
{
    QString english; // the text as the word that got it spells it (names the file)
    MediaFile file;  // empty: removed
};

// The edits by case-folded English text, one map per kind.
struct MediaEdits
{
    std::map<QString, MediaEdit> pictures;
    std::map<QString, MediaEdit> recordings;

    std::map<QString, MediaEdit> &of(MediaKind kind) { return kind == MediaKind::Picture ? pictures : recordings; }
    const std::map<QString, MediaEdit> &of(MediaKind kind) const
    {
        return kind == MediaKind::Picture ? pictures : recordings;
    }
    bool empty() const { return pictures.empty() && recordings.empty(); }
    void clear()
    {
        pictures.clear();
        recordings.clear();
    }
};

// The key of an English text's media.
QString mediaKey(const QString &english);

// The picture or recording `english` has in the folder as saved (a library's
// Pics/ and voice/, made clear; a source's pictures/ and recordings/ in the
// format the build would take); empty when none. Reads only the file
// system: any thread may call it.
MediaFile savedMedia(DocumentKind kind, const QString &folder, MediaKind media, const QString &english);

// The kind of media a file name's ending stands for, as the build takes it.
std::optional<MediaKind> mediaKindOfSuffix(const QString &suffix);

// A file chosen or dropped for `english`, read and judged as the build judges
// its source's media: an error in the build's words when it would refuse it.
// `expected` names the kind wanted (a drop on the picture, "Choose…" of the
// recording); without it the file's ending decides.
Result<std::pair<MediaKind, MediaFile>> readMediaFile(const QString &path, const QString &english,
                                                      std::optional<MediaKind> expected = std::nullopt);
// Bytes in hand (a pasted picture, a recording just made) judged the same way.
Status judgeMedia(const MediaFile &file, MediaKind kind, const QString &english);

// Whether `english` can name media at all; why not in `why`.
bool canHaveMedia(const QString &english, QString *why = nullptr);

// Writes the edits into the source folder `folder`: each text's earlier
// files of that kind (in any of the build's formats) removed, the new one
// written as <english>.<suffix>.
Status writeMediaEdits(const MediaEdits &edits, const QString &folder);

// The length of a recording in seconds: a WAV's from its header, another
// format's once decoded; nothing when it cannot be told.
std::optional<double> recordingSeconds(const MediaFile &file);

} // namespace lexivox::editor
