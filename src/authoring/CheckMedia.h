#pragma once

#include "authoring/CheckReport.h"
#include "authoring/CheckSource.h"
#include "authoring/LibraryContent.h"
#include "authoring/MediaConvert.h"
#include "core/Result.h"

#include "scrambler/LibraryFiles.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The checks of words and their media that source folders and libraries share.
namespace lexivox::authoring {

namespace media {
struct MediaMatch;
class Texts;
} // namespace media

enum class FolderKind
{
    Source,  // pictures/ and recordings/ of a source folder, clear, named as the build expects
    Library, // Pics/ and voice/ of a library, scrambled, named as the program finds them
};

// Words without an English text or with one that can name no media (notes),
// the same English text twice in one unit (warning).
void checkWords(const LibraryContent &content, CheckReport &report);
// The same for the words of one book, number `bookNumber` (1-based).
void checkBookWords(int bookNumber, const ContentBook &book, CheckReport &report);

// Every word's picture and recording: missing ones (notes), ones that cannot be
// decoded or played (warnings), files left clear in a library (warnings), and
// files that no word uses, with the word they most likely belong to (warning)
// or none (note). For a source folder, `pictures` and `recordings` receive the
// files the build takes.
// A source's pictures and recordings may be in any format MediaConvert.h
// takes; with `decodeSourceMedia` each is prepared as the build would to report
// what it cannot use (the build, which converts them anyway, turns it off).
// With `wordsKnown` false (a library whose database could not be read whole)
// no file is called unused: without the words nothing can be said of them.
void checkMedia(const LibraryContent &content, const QString &folder, FolderKind kind, CheckReport &report,
                std::vector<SourceMedia> *pictures = nullptr, std::vector<SourceMedia> *recordings = nullptr,
                bool decodeSourceMedia = true, bool wordsKnown = true);
// The same of the texts of a content taken book by book (media::Texts),
// whose words may have been let go since.
void checkMedia(const media::Texts &texts, const QString &folder, FolderKind kind, CheckReport &report,
                bool wordsKnown = true);

// The regular files (links left out) of a source's media folders, by name.
struct SourceMediaListing
{
    QString picturesFolder;
    QString recordingsFolder;
    QStringList pictures;
    QStringList recordings;
};
SourceMediaListing listSourceMedia(const QString &sourceFolder);
// The files of a listing with an ending the build reads, as the paths that
// SourceMediaCheck gives for them.
QStringList takeableSourceMedia(const SourceMediaListing &listing, bool picture);

// checkMedia() of a source folder in two steps, so that the build can convert
// the files while the findings on them are written: first the files the words
// take, from the listing alone (no file opened), then the findings, the same
// and in the same order as checkMedia() gives them. `content` must outlive it.
class SourceMediaCheck
{
public:
    SourceMediaCheck(const LibraryContent &content, const QString &sourceFolder, SourceMediaListing listing);
    ~SourceMediaCheck();
    SourceMediaCheck(const SourceMediaCheck &) = delete;
    SourceMediaCheck &operator=(const SourceMediaCheck &) = delete;

    // Every file a word takes, readable or not, in the order of the words.
    const std::vector<SourceMedia> &pictures() const;
    const std::vector<SourceMedia> &recordings() const;

    // The findings; a file that cannot be opened is an error here. `pictures`
    // and `recordings` receive the files taken that can be read, as from
    // checkMedia().
    void report(CheckReport &report, bool decodeSourceMedia, std::vector<SourceMedia> *pictures = nullptr,
                std::vector<SourceMedia> *recordings = nullptr) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The finding for a source's picture or recording that the build cannot use
// (a warning; an error for a format that cannot be read at all); nothing for
// one it copies or converts.
void reportPrepared(const PreparedMedia &prepared, bool picture, const QString &shown, const QString &english,
                    const QString &where, CheckReport &report);

// The note on a word whose text has no picture (or recording): its kind
// and its text, `shownFolder` naming the media folder as the findings do.
QString noMediaKind(bool picture);
QString noMediaMessage(bool picture, const QString &shownFolder, const QString &english);

// Success when the program shows `bytes` as a picture / plays them as a
// recording, else why not (BadData; the message says it of the bytes, not of
// a file). Recordings count as playable when the audio backend cannot be
// loaded to ask.
Status checkPicture(const QByteArray &bytes);
Status checkRecording(const QByteArray &bytes);

// A file's bytes in the clear form, judged by its form as the scrambler judges
// it: a scrambled file's head is reversed in memory; clear files and unknown
// content come as they are. The file itself is not changed. A file that
// cannot be read is Unreadable.
struct ClearFile
{
    QByteArray bytes;
    scrambler::DetectedForm form = scrambler::DetectedForm::Unknown; // the form found
};
Result<ClearFile> readClear(const QString &path);

// What reading (and decoding) one media file gave, as checkMedia() judges
// the file a word takes; found on any thread.
struct MediaFileVerdict
{
    bool read = false;
    bool usable = true;
    scrambler::DetectedForm form = scrambler::DetectedForm::Unknown; // a library's file, as read
    QString why;                                                     // a library's file: why it is not usable
    qint64 tooLarge = 0;                   // a library's file larger than the program reads: its size (it is not read)
    std::optional<PreparedMedia> prepared; // a source's file, decoded: its bytes dropped
};

// For a window that judges a folder's files once and matches them to the
// words again as these change: the file `name` of the match's media folder
// judged as checkMedia() judges one a word takes (a source's decoded as the
// build would), and whether a library's file lies in clear form as
// checkMedia() tells it (`taken`: the verdict of a file a word takes; null
// for one no word takes, whose first bytes are read).
MediaFileVerdict judgeMediaFile(const media::MediaMatch &match, const QString &name);
bool liesClear(const scrambler::LibraryFiles &files, const media::MediaMatch &match, const QString &name,
               const MediaFileVerdict *taken);

// checkMedia()'s findings on the files of one kind of media, from a match
// made beforehand (matchType(), or one filled alike for some texts) and the
// verdicts of the files the texts take (one per text of `texts`; null: only
// its further formats are reported): those on the files the texts take, in
// their order, then those on the files no text takes (not in match.used),
// each with the word it is likely meant for. Gives the folded texts that a
// file is meant for: they are not to be noted as without one.
QSet<QString> reportMatchedFiles(const media::Texts &texts, const media::MediaMatch &match,
                                 const std::vector<const MediaFileVerdict *> &verdicts, CheckReport &report);
// The warning on a library's file left in clear form (after the notes on
// the words without a file of its kind).
void reportLeftClear(const QString &shownFolder, const QString &name, CheckReport &report);

// The media folder of a library (Pics, voice in any letter case), or an empty string.
QString libraryMediaFolder(const QString &libraryFolder, const QString &name);

} // namespace lexivox::authoring
