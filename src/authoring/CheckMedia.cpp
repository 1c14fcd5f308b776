#include "authoring/CheckMedia.h"
#include "authoring/UnusedMedia.h"
#include "authoring/Translate.h"

#include "authoring/MediaConvert.h"
#include "authoring/MediaMatch.h"
#include "authoring/NearMiss.h"
#include "authoring/OnCores.h"

#include "audio/WaveAudioDevice.h"
#include "core/LibraryLayout.h"
#include "scrambler/LibraryFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <optional>

namespace lexivox::authoring {

namespace {

using namespace media;

// What is left of the open `file` to read, made clear in memory when scrambled.
ClearFile clearOf(QFile &file)
{
    QByteArray bytes = file.readAll();
    const scrambler::DetectedForm found = scrambler::formOfBytes(bytes);
    if (found == scrambler::DetectedForm::Scrambled) {
        for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), scrambler::kScrambledHeadLength); ++i)
            bytes[i] = char(scrambler::reverseBits(std::uint8_t(bytes[i])));
    }
    return ClearFile{std::move(bytes), found};
}

MediaFileVerdict judgeFile(const MediaType &type, FolderKind kind, const QString &path, const QString &chosen,
                           bool decodeSourceMedia)
{
    MediaFileVerdict verdict;
    // A build that converts the source's media reads each file once, itself.
    if (kind == FolderKind::Source && !decodeSourceMedia) {
        verdict.read = QFile(path).open(QIODevice::ReadOnly);
        return verdict;
    }
    // A library's file larger than the program reads is not read here either.
    // Its size is the open file's (one look at it by name the less, for each
    // of 200,000 files); a file that cannot be opened is looked at by name.
    const qint64 largest = type.picture ? layout::kLargestPictureBytes : layout::kLargestRecordingBytes;
    QFile opened(path);
    verdict.read = opened.open(QIODevice::ReadOnly);
    if (const qint64 size = verdict.read ? opened.size() : QFileInfo(path).size();
        kind != FolderKind::Source && size > largest) {
        verdict.read = true;
        verdict.tooLarge = size;
        return verdict;
    }
    if (!verdict.read)
        return verdict;
    const ClearFile file = clearOf(opened);
    verdict.form = file.form;
    const QByteArray &bytes = file.bytes;
    if (kind == FolderKind::Source) {
        // What the build makes of it; the build itself converts each file
        // once, on every core, and reports the same findings.
        PreparedMedia prepared =
            type.picture ? preparePicture(bytes, false) : prepareRecording(bytes, suffixOf(chosen));
        const bool empty = prepared.bytes.isEmpty();
        prepared.bytes = empty ? QByteArray() : QByteArray(1, '\0');
        verdict.prepared = std::move(prepared);
        return verdict;
    }
    if (const Status unusable = type.picture ? checkPicture(bytes) : checkRecording(bytes)) {
        verdict.usable = false;
        verdict.why = unusable->message;
    }
    return verdict;
}

QString badMediaKind(const MediaType &type)
{
    return type.picture ? QStringLiteral("bad-picture") : QStringLiteral("bad-recording");
}

void reportTooLarge(const MediaType &type, const QString &shown, const QString &english, const QString &where,
                    qint64 size, CheckReport &report)
{
    const qint64 largest = type.picture ? layout::kLargestPictureBytes : layout::kLargestRecordingBytes;
    report.add(Level::Warning, badMediaKind(type), shown,
               (type.picture ? tr("the picture of %1 (%2) is %3 bytes, more than the %4 the program shows: "
                                  "its word shows no picture")
                             : tr("the recording of %1 (%2) is %3 bytes, more than the %4 the program plays: "
                                  "its word plays no recording"))
                   .arg(quotedText(english), where)
                   .arg(size)
                   .arg(layout::sizeInWords(largest)),
               type.picture ? tr("save it again as a smaller JPEG picture")
                            : tr("save it again as a shorter WAV recording"));
}

// The findings on the file the `i`th text takes (without its verdict, on its
// further formats only); a source's file that can be read goes to `taken`.
void reportTakenFile(const Texts &texts, const MediaMatch &match, std::size_t i, const MediaFileVerdict *judged,
                     CheckReport &report, std::vector<SourceMedia> *taken)
{
    const MediaType &type = match.type;
    const QString english = texts.english(i);
    const QString &chosen = match.chosen[i];
    const QString folderPrefix = match.shownFolder + u'/';
    for (const QString &other : match.othersOf(i)) {
        report.add(Level::Warning, QStringLiteral("two-formats"), folderPrefix + other,
                   tr("%1 (%2) has %3 too; the build takes that one")
                       .arg(quotedText(english), texts.where(i), folderPrefix + chosen),
                   tr("remove the file that is not meant"));
    }
    if (!judged)
        return;
    const MediaFileVerdict &verdict = *judged;
    const QString shown = folderPrefix + chosen;
    if (verdict.tooLarge > 0) {
        reportTooLarge(type, shown, english, texts.where(i), verdict.tooLarge, report);
        return;
    }
    if (!verdict.read) {
        report.add(Level::Error, QStringLiteral("unreadable"), shown, tr("cannot be read"));
        return;
    }
    if (match.kind == FolderKind::Source) {
        if (taken)
            taken->push_back({QDir(match.mediaFolder).filePath(chosen), english + type.extension, english, texts.where(i)});
        if (verdict.prepared)
            reportPrepared(*verdict.prepared, type.picture, shown, english, texts.where(i), report);
        return;
    }
    if (!verdict.usable)
        report.add(Level::Warning, badMediaKind(type), shown,
                   type.picture ? tr("the picture of %1 (%2) cannot be decoded: %3")
                                      .arg(quotedText(english), texts.where(i), verdict.why)
                                : tr("the recording of %1 (%2) cannot be played: %3")
                                      .arg(quotedText(english), texts.where(i), verdict.why),
                   type.picture ? tr("save it again as a JPEG picture") : tr("save it again as a WAV recording"));
}

QString noMediaPattern(bool picture)
{
    return picture ? tr("%1 has no picture (%2 not found)") : tr("%1 has no recording (%2 not found)");
}

// Every word without a file of this kind, but those a file is meant for.
void reportMissing(const Texts &texts, const MediaMatch &match, const QSet<qsizetype> &meant, CheckReport &report)
{
    const MediaType &type = match.type;
    // The same message for every word without a file, but its words.
    const QString noFile = noMediaPattern(type.picture);
    const QString noFileKind = noMediaKind(type.picture);
    const QString folderPrefix = match.shownFolder + u'/';
    for (const std::uint32_t i : match.missing) {
        if (meant.contains(qsizetype(i)))
            continue;
        if (!report.keeps(Level::Note, noFileKind) && !report.keeps(Level::Note, noFileKind, texts.keptWhere(i))) {
            report.add(Level::Note, noFileKind, QString(), QString()); // counted only: no text made
            continue;
        }
        const QString english = texts.english(i);
        report.add(Level::Note, noFileKind, texts.where(i),
                   noFile.arg(quotedText(english), folderPrefix + english + type.extension));
    }
}

// Every file a word takes, read and decoded on all cores (one file per
// thread at a time, a few thousand files at a time), and its findings in the
// words' order. The form each file was read in, for the files left clear.
std::vector<std::optional<scrambler::DetectedForm>> judgeTakenFiles(const Texts &texts, const MediaMatch &match,
                                                                    bool decodeSourceMedia, CheckReport &report,
                                                                    std::vector<SourceMedia> *taken)
{
    const QDir mediaDir(match.mediaFolder);
    std::vector<std::optional<scrambler::DetectedForm>> forms(texts.size());
    constexpr std::size_t kBatch = 4096;
    std::vector<MediaFileVerdict> verdicts;
    for (std::size_t first = 0; first < texts.size(); first += kBatch) {
        verdicts.assign(std::min(kBatch, texts.size() - first), MediaFileVerdict{});
        onEveryCore(verdicts.size(), [&](std::size_t j) {
            const QString &chosen = match.chosen[first + j];
            if (!chosen.isEmpty())
                verdicts[j] = judgeFile(match.type, match.kind, mediaDir.filePath(chosen), chosen, decodeSourceMedia);
        });
        for (std::size_t j = 0; j < verdicts.size(); ++j) {
            if (match.chosen[first + j].isEmpty())
                continue;
            reportTakenFile(texts, match, first + j, &verdicts[j], report, taken);
            if (verdicts[j].read)
                forms[first + j] = verdicts[j].form;
        }
    }
    return forms;
}

// A library's files left in clear form. Each file's form: as read for the
// files words take, from their first bytes for the others (on all cores as well).
void reportClearFiles(const Texts &texts, const MediaMatch &match,
                      const std::vector<std::optional<scrambler::DetectedForm>> &forms, CheckReport &report)
{
    QHash<QString, scrambler::DetectedForm> known;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (forms[i])
            known.insert(match.chosen[i], *forms[i]);
    }
    const scrambler::LibraryFiles files(match.folder);
    std::vector<char> clear(match.names.size(), 0);
    onEveryCore(match.names.size(), [&](std::size_t i) {
        const QString &name = match.names[qsizetype(i)];
        const auto form = known.constFind(name);
        clear[i] =
            form != known.constEnd() ? *form == scrambler::DetectedForm::Clear : liesClear(files, match, name, nullptr);
    });
    for (qsizetype i = 0; i < match.names.size(); ++i) {
        if (clear[std::size_t(i)])
            reportLeftClear(match.shownFolder, match.names[i], report);
    }
}

// The findings on one kind of media: the files words take, the files no word
// uses (not when the words are not known), the words without a file, and a
// library's files left clear.
void reportType(const Texts &texts, const MediaMatch &match, CheckReport &report, std::vector<SourceMedia> *taken,
                bool decodeSourceMedia, bool wordsKnown)
{
    const std::vector<std::optional<scrambler::DetectedForm>> forms =
        judgeTakenFiles(texts, match, decodeSourceMedia, report, taken);
    QSet<qsizetype> meant;
    if (wordsKnown)
        meant = reportUnusedFiles(texts, match, report);
    reportMissing(texts, match, meant, report);
    if (match.kind == FolderKind::Library)
        reportClearFiles(texts, match, forms, report);
}

void checkType(const Texts &texts, const QString &folder, FolderKind kind, const MediaType &type, CheckReport &report,
               std::vector<SourceMedia> *taken, bool decodeSourceMedia, bool wordsKnown)
{
    // A folder that is missing, or is not a directory, gives an empty listing and no error of its
    // own; it shows through the words that then lack a file.
    const QString mediaFolder = mediaFolderOf(folder, kind, type);
    const QStringList names =
        !mediaFolder.isEmpty() && QFileInfo(mediaFolder).isDir() ? listMediaNames(mediaFolder) : QStringList();
    const MediaMatch match = matchType(texts, folder, kind, type, names, mediaFolder);
    reportType(texts, match, report, taken, decodeSourceMedia, wordsKnown);
}

} // namespace

MediaFileVerdict judgeMediaFile(const MediaMatch &match, const QString &name)
{
    return judgeFile(match.type, match.kind, QDir(match.mediaFolder).filePath(name), name, true);
}

bool liesClear(const scrambler::LibraryFiles &files, const MediaMatch &match, const QString &name,
               const MediaFileVerdict *taken)
{
    if (taken && taken->read)
        return taken->form == scrambler::DetectedForm::Clear;
    return files.detectNameForm(QFileInfo(match.mediaFolder).fileName() + u'/' + name) ==
           scrambler::DetectedForm::Clear;
}

QSet<QString> reportMatchedFiles(const Texts &texts, const MediaMatch &match,
                                 const std::vector<const MediaFileVerdict *> &verdicts, CheckReport &report)
{
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!match.chosen[i].isEmpty())
            reportTakenFile(texts, match, i, verdicts[i], report, nullptr);
    }
    QSet<QString> meant;
    for (const qsizetype i : reportUnusedFiles(texts, match, report))
        meant.insert(texts.folded(std::size_t(i)));
    return meant;
}

void reportLeftClear(const QString &shownFolder, const QString &name, CheckReport &report)
{
    report.add(Level::Warning, QStringLiteral("left-clear"), shownFolder + u'/' + name,
               tr("lies in clear form, as a run that did not end left it"), tr("run lexivox-library repair"));
}

// Gives the path in its spelling on disk, or an empty string when no folder matches. Where two
// folders differ only in letter case and neither is the exact name, the first in name order is
// taken.
QString libraryMediaFolder(const QString &libraryFolder, const QString &name)
{
    const QDir dir(libraryFolder);
    const QString folded = name.toCaseFolded();
    QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // The exact spelling first, as the scrambler's resolver prefers it.
    if (entries.contains(name))
        return dir.filePath(name);
    for (const QString &entry : entries) {
        if (entry.toCaseFolded() == folded)
            return dir.filePath(entry);
    }
    return {};
}

Result<ClearFile> readClear(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{ErrorKind::Unreadable, tr("cannot read %1").arg(shown(path))};
    return clearOf(file);
}

Status checkPicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // A JPEG's head names its reader: no asking every image plugin (whose
    // list is behind one lock) for each of a library's pictures.
    QImageReader reader(&buffer, bytes.startsWith("\xFF\xD8\xFF") ? QByteArray("jpeg") : QByteArray());
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (!image.isNull() && image.width() > 0)
        return std::nullopt;
    return Error{ErrorKind::BadData, bytes.isEmpty() ? tr("the file is empty") : reader.errorString()};
}

Status checkRecording(const QByteArray &bytes)
{
    if (const QString unplayed = unplayedFormatReason(bytes); !unplayed.isEmpty())
        return Error{ErrorKind::BadData, unplayed};
    const std::optional<bool> loads = audio::canLoadRecording(bytes);
    if (!loads || *loads)
        return std::nullopt;
    return Error{ErrorKind::BadData,
                 bytes.isEmpty() ? tr("the file is empty") : tr("the audio player cannot read it as a WAV recording")};
}

void checkWords(const LibraryContent &content, CheckReport &report)
{
    for (std::size_t b = 0; b < content.books.size(); ++b)
        checkBookWords(int(b + 1), content.books[b], report);
}

void checkBookWords(int bookNumber, const ContentBook &book, CheckReport &report)
{
    for (std::size_t u = 0; u < book.units.size(); ++u) {
        const std::vector<ContentWord> &words = book.units[u].words;
        QHash<QString, std::size_t> seen; // text -> its first word
        for (std::size_t w = 0; w < words.size(); ++w) {
            const ContentWord &word = words[w];
            if (word.english.isEmpty()) {
                report.add(Level::Note, QStringLiteral("no-english"), placeInBook(bookNumber, book, u, w),
                           tr("the word has no English text, so it has no picture or recording"));
            } else if (!scrambler::isSafeMediaName(word.english)) {
                report.add(Level::Note, QStringLiteral("unsafe-text"), placeInBook(bookNumber, book, u, w),
                           tr("the English text %1 can have no picture or recording (it holds / or \\ or a "
                              "control character, or is . or ..)")
                               .arg(quotedText(word.english)));
            }
            const auto first = seen.constFind(word.english);
            if (first != seen.constEnd()) {
                report.add(Level::Warning, QStringLiteral("duplicate"), placeInBook(bookNumber, book, u, w),
                           tr("the English text %1 is in this unit twice (also at %2)")
                               .arg(quotedText(word.english), placeInBook(bookNumber, book, u, *first)),
                           tr("remove one of them"));
                continue;
            }
            seen.insert(word.english, w);
        }
    }
}

// The texts are collected once and used for both kinds of media. `pictures` and `recordings` may
// be null when the caller does not want the files taken.
void checkMedia(const LibraryContent &content, const QString &folder, FolderKind kind, CheckReport &report,
                std::vector<SourceMedia> *pictures, std::vector<SourceMedia> *recordings, bool decodeSourceMedia,
                bool wordsKnown)
{
    const Texts texts = collectTexts(content);
    checkType(texts, folder, kind, pictureType(), report, pictures, decodeSourceMedia, wordsKnown);
    checkType(texts, folder, kind, recordingType(), report, recordings, decodeSourceMedia, wordsKnown);
}

void checkMedia(const media::Texts &texts, const QString &folder, FolderKind kind, CheckReport &report,
                bool wordsKnown)
{
    checkType(texts, folder, kind, pictureType(), report, nullptr, true, wordsKnown);
    checkType(texts, folder, kind, recordingType(), report, nullptr, true, wordsKnown);
}

SourceMediaListing listSourceMedia(const QString &sourceFolder)
{
    SourceMediaListing listing;
    // Handles both kinds in one loop through pointers into `listing`. The folder path is set even
    // when there is no such directory; the names then stay empty.
    for (const auto &[type, folder, names] :
         {std::tuple{pictureType(), &listing.picturesFolder, &listing.pictures},
          std::tuple{recordingType(), &listing.recordingsFolder, &listing.recordings}}) {
        *folder = mediaFolderOf(sourceFolder, FolderKind::Source, type);
        if (QFileInfo(*folder).isDir())
            *names = listMediaNames(*folder);
    }
    return listing;
}

// Selects by ending alone, without the words, so the result can include files that no word will
// take.
QStringList takeableSourceMedia(const SourceMediaListing &listing, bool picture)
{
    const QStringList suffixes = picture ? pictureSourceSuffixes() : recordingSourceSuffixes();
    const QDir folder(picture ? listing.picturesFolder : listing.recordingsFolder);
    QStringList paths;
    for (const QString &name : picture ? listing.pictures : listing.recordings) {
        // Folding the ending lets "apple.PNG" through, in the same way as matchType files its
        // names.
        if (suffixes.contains(suffixOf(name).toCaseFolded()))
            paths.append(folder.filePath(name));
    }
    return paths;
}

// The matches refer to `texts` by index, so the three are built together and kept for the lifetime
// of the check.
struct SourceMediaCheck::State
{
    Texts texts;
    MediaMatch pictures;
    MediaMatch recordings;
    std::vector<SourceMedia> takenPictures;
    std::vector<SourceMedia> takenRecordings;
};

// Matching uses the names in `listing` and opens no file. The folders are worked out again from
// sourceFolder, so the listing has to come from that same folder.
SourceMediaCheck::SourceMediaCheck(const LibraryContent &content, const QString &sourceFolder,
                                   SourceMediaListing listing)
    : m_state(std::make_unique<State>())
{
    State &state = *m_state;
    state.texts = collectTexts(content);
    state.pictures =
        matchType(state.texts, sourceFolder, FolderKind::Source, pictureType(), std::move(listing.pictures),
                  mediaFolderOf(sourceFolder, FolderKind::Source, pictureType()));
    state.recordings =
        matchType(state.texts, sourceFolder, FolderKind::Source, recordingType(), std::move(listing.recordings),
                  mediaFolderOf(sourceFolder, FolderKind::Source, recordingType()));
    // Must follow the matching, whose result they are drawn from.
    state.takenPictures = takenMedia(state.texts, state.pictures);
    state.takenRecordings = takenMedia(state.texts, state.recordings);
}

// Defaulted here, where State is a complete type, because unique_ptr needs that to delete it.
SourceMediaCheck::~SourceMediaCheck() = default;

// The reference stays good for as long as this object lives. The list is made from names alone, so
// a file in it may still prove unreadable.
const std::vector<SourceMedia> &SourceMediaCheck::pictures() const
{
    return m_state->takenPictures;
}

const std::vector<SourceMedia> &SourceMediaCheck::recordings() const
{
    return m_state->takenRecordings;
}

// Can be called at any time after construction, as it only reads the kept state. The words are
// passed on as known, so the content given to the constructor should be complete; otherwise files
// are reported as belonging to no word.
void SourceMediaCheck::report(CheckReport &report, bool decodeSourceMedia, std::vector<SourceMedia> *pictures,
                              std::vector<SourceMedia> *recordings) const
{
    reportType(m_state->texts, m_state->pictures, report, pictures, decodeSourceMedia, true);
    reportType(m_state->texts, m_state->recordings, report, recordings, decodeSourceMedia, true);
}

// Gives the findings for one converted file, in the same words whether it is called from the check
// or by a build that did the converting itself. Outcomes other than the two tested here add
// nothing.
void reportPrepared(const PreparedMedia &prepared, bool picture, const QString &shown, const QString &english,
                    const QString &where, CheckReport &report)
{
    if (prepared.outcome == MediaOutcome::Refused) {
        report.add(Level::Error, QStringLiteral("unreadable-format"), shown,
                   tr("the recording of %1 (%2): %3").arg(quotedText(english), where, prepared.detail),
                   tr("convert it to MP3, Ogg, FLAC or WAV first"));
    } else if (prepared.outcome == MediaOutcome::Unusable) {
        // No bytes means there is nothing to put into the library, so the hint says that the build
        // leaves the file out. With bytes present, the hint only asks for the file to be saved
        // again.
        report.add(
            Level::Warning, picture ? QStringLiteral("bad-picture") : QStringLiteral("bad-recording"), shown,
            picture
                ? tr("the picture of %1 (%2) cannot be decoded: %3").arg(quotedText(english), where, prepared.detail)
                : tr("the recording of %1 (%2) cannot be played: %3").arg(quotedText(english), where, prepared.detail),
            prepared.bytes.isEmpty()
                ? tr("the build leaves it out; save it again as a JPEG or PNG picture")
                : (picture ? tr("save it again as a JPEG picture") : tr("save it again as a WAV recording")));
    }
}

QString noMediaKind(bool picture)
{
    return picture ? QStringLiteral("no-picture") : QStringLiteral("no-recording");
}

QString noMediaMessage(bool picture, const QString &shownFolder, const QString &english)
{
    const media::MediaType type = picture ? media::pictureType() : media::recordingType();
    return noMediaPattern(picture).arg(quotedText(english), shownFolder + u'/' + english + type.extension);
}

} // namespace lexivox::authoring
