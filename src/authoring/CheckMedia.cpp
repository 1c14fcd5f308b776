#include "authoring/CheckMedia.h"
#include "authoring/Translate.h"

#include "authoring/MediaConvert.h"
#include "authoring/NearMiss.h"
#include "authoring/OnCores.h"

#include "audio/WaveAudioDevice.h"
#include "core/LibraryLayout.h"
#include "folder/FolderIndex.h"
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
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace lexivox::authoring {

namespace {

// One kind of media: where it lives and how it is named.
struct MediaType
{
    bool picture = true;
    QString sourceFolder;      // in a source folder
    QString libraryFolder;     // in a library folder
    QString extension;         // the one the program and the build look for
    QStringList otherSuffixes; // formats a teacher may have instead, without the dot
};

MediaType pictureType()
{
    return {true,
            kPicturesSourceFolder,
            layout::kPictureFolder,
            layout::kPictureExtension,
            {QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("gif"),
             QStringLiteral("webp"), QStringLiteral("tif"), QStringLiteral("tiff")}};
}

MediaType recordingType()
{
    return {false,
            kRecordingsSourceFolder,
            layout::kVoiceFolder,
            layout::kVoiceExtension,
            {QStringLiteral("mp3"), QStringLiteral("ogg"), QStringLiteral("flac"), QStringLiteral("oga"),
             QStringLiteral("wave")}};
}

// The first place an English text appears, keyed by its case-folded form.
struct TextPlace
{
    QString english;
    QString where;
    QString chinese; // of the word where the text first stands
};

using Places = QHash<QString, TextPlace>;

// Every word with a text that can name media, by case-folded text, first place first.
struct Texts
{
    std::vector<std::pair<QString, TextPlace>> ordered;
    Places places;
};

Texts collectTexts(const LibraryContent &content)
{
    Texts texts;
    for (const ContentBook &book : content.books) {
        for (const ContentUnit &unit : book.units) {
            for (const ContentWord &word : unit.words) {
                if (word.english.isEmpty() || !scrambler::isSafeMediaName(word.english))
                    continue;
                const QString folded = word.english.toCaseFolded();
                if (texts.places.contains(folded))
                    continue;
                texts.places.insert(folded, TextPlace{word.english, word.where, word.chinese});
                texts.ordered.push_back({folded, TextPlace{word.english, word.where, word.chinese}});
            }
        }
    }
    return texts;
}

QString suffixOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString baseOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// The regular files of a media folder (links left out), by name. The
// folder's entries say their type themselves on most file systems: a
// folder of 100,000 pictures is listed without looking at each file.
QStringList listMediaNames(const QString &mediaFolder)
{
    QStringList names;
    if (mediaFolder.isEmpty())
        return names;
    DIR *dir = ::opendir(QFile::encodeName(mediaFolder).constData());
    if (dir == nullptr)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st = {};
            regular = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

QString mediaFolderOf(const QString &folder, FolderKind kind, const MediaType &type)
{
    if (kind == FolderKind::Library)
        return libraryMediaFolder(folder, type.libraryFolder);
    const QString found = libraryMediaFolder(folder, type.sourceFolder);
    return found.isEmpty() ? QDir(folder).filePath(type.sourceFolder) : found;
}

// Which file each word takes of one media folder: found from the listing
// alone, no file opened.
struct MediaMatch
{
    MediaType type;
    FolderKind kind = FolderKind::Source;
    QString folder;      // the source or library folder
    QString mediaFolder; // its media folder of this type, or empty
    QString shownFolder;
    QStringList names;
    struct Taken
    {
        QString chosen;     // empty: the word has no file
        QStringList others; // the same word in a further format
    };
    std::vector<Taken> taken; // per text of Texts::ordered
    QSet<QString> used;
    QHash<QString, QString> takenFor; // folded text -> the file taken for it
    QStringList missing;              // folded texts without a file
};

MediaMatch matchType(const Texts &texts, const QString &folder, FolderKind kind, const MediaType &type,
                     QStringList names, const QString &mediaFolder)
{
    MediaMatch match;
    match.type = type;
    match.kind = kind;
    match.folder = folder;
    match.mediaFolder = mediaFolder;
    match.shownFolder = mediaFolder.isEmpty() ? (kind == FolderKind::Source ? type.sourceFolder : type.libraryFolder)
                                              : QFileInfo(mediaFolder).fileName();
    match.names = std::move(names);
    // Names by case-folded base (before the last dot), then ending: one
    // look-up per word, whatever the number of endings.
    QHash<QString, QHash<QString, QStringList>> byBase;
    if (kind == FolderKind::Source) {
        for (const QString &name : std::as_const(match.names))
            byBase[baseOf(name).toCaseFolded()][suffixOf(name).toCaseFolded()].append(name);
    }

    std::optional<scrambler::LibraryFiles> files;
    // A library's files as the program resolves a text to them: the media
    // folder it finds, and in it the first name in code-point order of those
    // that fold alike. Read from the listing when the program finds the
    // folder that was listed (else asked of the folder word by word).
    QHash<QString, QString> firstSpelling; // case-folded name -> the name the program takes
    bool fromListing = false;
    if (kind == FolderKind::Library) {
        files.emplace(folder);
        const folder::LibraryFolder *handle = files->folder();
        fromListing = mediaFolder.isEmpty() ||
                      (handle && folder::findEntry(*handle, {}, type.libraryFolder, folder::EntryKind::Folder,
                                                   folder::Spelling::ExactFirst) == QFileInfo(mediaFolder).fileName());
        if (fromListing && !mediaFolder.isEmpty()) {
            for (const QString &name : std::as_const(match.names)) {
                auto first = firstSpelling.find(name.toCaseFolded());
                if (first == firstSpelling.end())
                    firstSpelling.insert(name.toCaseFolded(), name);
                else if (folder::codePointLess(name, *first))
                    *first = name;
            }
        }
    }
    const QString foldedExtension = type.extension.toCaseFolded();
    // A source's media may come in any format the build converts, as
    // <english>.<suffix>.
    const QStringList suffixes = type.picture ? pictureSourceSuffixes() : recordingSourceSuffixes();
    const QString mediaPath = kind == FolderKind::Library ? QFileInfo(mediaFolder).absoluteFilePath() : QString();
    match.taken.resize(texts.ordered.size());
    for (std::size_t i = 0; i < texts.ordered.size(); ++i) {
        const auto &[folded, place] = texts.ordered[i];
        MediaMatch::Taken &taken = match.taken[i];
        if (kind == FolderKind::Library && fromListing) {
            taken.chosen = firstSpelling.value(folded + foldedExtension);
        } else if (kind == FolderKind::Library) {
            // The file the program itself resolves the text to.
            const QString found =
                type.picture ? files->findWordPicture(place.english) : files->findWordVoice(place.english);
            if (!found.isEmpty() && QFileInfo(found).absolutePath() == mediaPath)
                taken.chosen = QFileInfo(found).fileName();
        } else {
            QStringList candidates;
            const auto base = byBase.constFind(folded);
            if (base != byBase.constEnd()) {
                for (const QString &suffix : suffixes) {
                    const auto found = base->constFind(suffix);
                    if (found != base->constEnd())
                        (candidates.isEmpty() ? candidates : taken.others) += *found;
                }
            }
            if (!candidates.isEmpty()) {
                const QString exact = place.english + u'.' + suffixes.first();
                taken.chosen = candidates.contains(exact) ? exact : candidates.first();
            }
        }
        if (taken.chosen.isEmpty()) {
            match.missing.append(folded);
            continue;
        }
        match.used.insert(taken.chosen);
        match.takenFor.insert(folded, taken.chosen);
        for (const QString &other : std::as_const(taken.others))
            match.used.insert(other);
    }
    return match;
}

// The files a source's words take, in the order of their first words.
std::vector<SourceMedia> takenMedia(const Texts &texts, const MediaMatch &match)
{
    std::vector<SourceMedia> media;
    for (std::size_t i = 0; i < texts.ordered.size(); ++i) {
        const QString &chosen = match.taken[i].chosen;
        if (chosen.isEmpty())
            continue;
        const TextPlace &place = texts.ordered[i].second;
        media.push_back({QDir(match.mediaFolder).filePath(chosen), place.english + match.type.extension, place.english,
                         place.where});
    }
    return media;
}

// What reading and decoding one file gave, found on any thread.
struct FileVerdict
{
    bool read = false;
    bool usable = true;
    scrambler::DetectedForm form = scrambler::DetectedForm::Unknown; // a library's file, as read
    QString why;                                                     // a library's file: why it is not usable
    qint64 tooLarge = 0;                   // a library's file larger than the program reads: its size (it is not read)
    std::optional<PreparedMedia> prepared; // a source's file, decoded: its bytes dropped
};

FileVerdict judgeFile(const MediaType &type, FolderKind kind, const QString &path, const QString &chosen,
                      bool decodeSourceMedia)
{
    FileVerdict verdict;
    // A build that converts the source's media reads each file once, itself.
    if (kind == FolderKind::Source && !decodeSourceMedia) {
        verdict.read = QFile(path).open(QIODevice::ReadOnly);
        return verdict;
    }
    // A library's file larger than the program reads is not read here either.
    const qint64 largest = type.picture ? layout::kLargestPictureBytes : layout::kLargestRecordingBytes;
    if (const qint64 size = QFileInfo(path).size(); kind != FolderKind::Source && size > largest) {
        verdict.read = true;
        verdict.tooLarge = size;
        return verdict;
    }
    const QByteArray bytes = readClear(path, &verdict.form, &verdict.read);
    if (!verdict.read)
        return verdict;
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
    verdict.usable = type.picture ? isUsablePicture(bytes, &verdict.why) : isUsableRecording(bytes, &verdict.why);
    return verdict;
}

void reportType(const Texts &texts, const MediaMatch &match, CheckReport &report, std::vector<SourceMedia> *taken,
                bool decodeSourceMedia, bool wordsKnown)
{
    const MediaType &type = match.type;
    const FolderKind kind = match.kind;
    const QString &mediaFolder = match.mediaFolder;
    const QString &shownFolder = match.shownFolder;
    const QDir mediaDir(mediaFolder);
    // Every file a word takes is read and decoded on all cores, one file per
    // thread at a time; the findings follow in the words' order.
    std::vector<FileVerdict> verdicts(texts.ordered.size());
    onEveryCore(texts.ordered.size(), [&](std::size_t i) {
        const QString &chosen = match.taken[i].chosen;
        if (!chosen.isEmpty())
            verdicts[i] = judgeFile(type, kind, mediaDir.filePath(chosen), chosen, decodeSourceMedia);
    });
    for (std::size_t i = 0; i < texts.ordered.size(); ++i) {
        const TextPlace &place = texts.ordered[i].second;
        const QString &chosen = match.taken[i].chosen;
        if (chosen.isEmpty())
            continue;
        for (const QString &other : match.taken[i].others) {
            report.add(Level::Warning, QStringLiteral("two-formats"), shownFolder + u'/' + other,
                       tr("%1 (%2) has %3 too; the build takes that one")
                           .arg(quotedText(place.english), place.where, shownFolder + u'/' + chosen),
                       tr("remove the file that is not meant"));
        }
        const QString path = mediaDir.filePath(chosen);
        const QString shown = shownFolder + u'/' + chosen;
        const FileVerdict &verdict = verdicts[i];
        if (verdict.tooLarge > 0) {
            const qint64 largest = type.picture ? layout::kLargestPictureBytes : layout::kLargestRecordingBytes;
            report.add(Level::Warning, type.picture ? QStringLiteral("bad-picture") : QStringLiteral("bad-recording"),
                       shown,
                       (type.picture ? tr("the picture of %1 (%2) is %3 bytes, more than the %4 the program shows: "
                                          "its word shows no picture")
                                     : tr("the recording of %1 (%2) is %3 bytes, more than the %4 the program plays: "
                                          "its word plays no recording"))
                           .arg(quotedText(place.english), place.where)
                           .arg(verdict.tooLarge)
                           .arg(layout::sizeInWords(largest)),
                       type.picture ? tr("save it again as a smaller JPEG picture")
                                    : tr("save it again as a shorter WAV recording"));
            continue;
        }
        if (!verdict.read) {
            report.add(Level::Error, QStringLiteral("unreadable"), shown, tr("cannot be read"));
            continue;
        }
        if (kind == FolderKind::Source && taken)
            taken->push_back({path, place.english + type.extension, place.english, place.where});
        if (kind == FolderKind::Source) {
            if (verdict.prepared)
                reportPrepared(*verdict.prepared, type.picture, shown, place.english, place.where, report);
            continue;
        }
        if (!verdict.usable)
            report.add(Level::Warning, type.picture ? QStringLiteral("bad-picture") : QStringLiteral("bad-recording"),
                       shown,
                       type.picture ? tr("the picture of %1 (%2) cannot be decoded: %3")
                                          .arg(quotedText(place.english), place.where, verdict.why)
                                    : tr("the recording of %1 (%2) cannot be played: %3")
                                          .arg(quotedText(place.english), place.where, verdict.why),
                       type.picture ? tr("save it again as a JPEG picture") : tr("save it again as a WAV recording"));
    }

    const Places &places = texts.places;
    // Files no word uses, and the word each most likely belongs to: one
    // whose text the file's name differs from in letter case, format or end
    // blanks; then one whose Chinese names it; then a near-miss of a text.
    struct Unused
    {
        QString name;
        QString suffix; // lower case
        const TextPlace *likely = nullptr;
        bool blanks = false;
        QString caseTwin;                     // the file taken for the word whose name differs only in letter case
        const TextPlace *byChinese = nullptr; // the word whose Chinese text names the file
        const TextPlace *nearMiss = nullptr;  // the one text the name is a near-miss of
    };
    std::vector<Unused> unused;
    // The texts with blanks at their ends, by their trimmed folded form (the
    // first word's): a file may be named without the blanks. Few, if any.
    std::optional<QHash<QString, QString>> blankTexts;
    const auto endBlanks = [](const QString &text) {
        return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    };
    const auto trimmedText = [&](const QString &base) -> const TextPlace * {
        const QString key = base.trimmed().toCaseFolded();
        // A file named with blanks at its ends, for a text without them.
        if (endBlanks(base)) {
            const auto exact = places.constFind(key);
            if (exact != places.constEnd())
                return &exact.value();
        }
        if (!blankTexts) {
            blankTexts.emplace();
            for (const auto &[folded, place] : texts.ordered) {
                if (endBlanks(place.english) && !blankTexts->contains(place.english.trimmed().toCaseFolded()))
                    blankTexts->insert(place.english.trimmed().toCaseFolded(), folded);
            }
        }
        const auto found = blankTexts->constFind(key);
        return found == blankTexts->constEnd() || *found == base.toCaseFolded() ? nullptr
                                                                                : &places.find(*found).value();
    };
    for (const QString &name : match.names) {
        if (match.used.contains(name) || !wordsKnown)
            continue;
        Unused file;
        file.name = name;
        file.suffix = suffixOf(name).toLower();
        const QString base = baseOf(name);
        const bool sameSuffix = u'.' + file.suffix == type.extension.toLower();
        const bool otherFormat = type.otherSuffixes.contains(file.suffix);
        if (sameSuffix || otherFormat) {
            const auto exact = places.constFind(base.toCaseFolded());
            if (exact != places.constEnd() && sameSuffix)
                file.caseTwin = match.takenFor.value(exact.key());
            if (exact != places.constEnd() && (!sameSuffix || !file.caseTwin.isEmpty())) {
                file.likely = &exact.value();
            } else if (const TextPlace *trimmed = trimmedText(base); trimmed) {
                file.likely = trimmed;
                file.blanks = true;
            }
        }
        unused.push_back(std::move(file));
    }

    // The files still unexplained whose ending this kind of media has, and
    // the texts without a file of this kind they may be meant for.
    const QStringList &takenSuffixes = type.picture ? pictureSourceSuffixes() : recordingSourceSuffixes();
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < unused.size(); ++i) {
        const Unused &file = unused[i];
        const bool mediaSuffix = u'.' + file.suffix == type.extension.toLower() ||
                                 type.otherSuffixes.contains(file.suffix) || takenSuffixes.contains(file.suffix);
        if (!file.likely && mediaSuffix)
            open.push_back(i);
    }
    if (!open.empty() && !match.missing.isEmpty()) {
        // Named by a word's Chinese text, exactly: one word, without a file.
        // The open files by name, so that each word is one look-up.
        QHash<QString, std::vector<std::size_t>> openByBase;
        for (const std::size_t i : open)
            openByBase[baseOf(unused[i].name)].push_back(i);
        QHash<std::size_t, int> chineseOf; // open file -> index in missing, -1 for more than one
        for (qsizetype m = 0; m < match.missing.size(); ++m) {
            const QString &chinese = places.find(match.missing[m]).value().chinese;
            if (chinese.isEmpty())
                continue;
            const auto files = openByBase.constFind(chinese);
            if (files == openByBase.constEnd())
                continue;
            for (const std::size_t file : *files) {
                const auto seen = chineseOf.constFind(file);
                chineseOf.insert(file, seen == chineseOf.constEnd() ? int(m) : -1);
            }
        }
        QStringList names;
        std::vector<std::size_t> nameOf;
        for (const std::size_t i : open) {
            const int chinese = chineseOf.value(i, -1);
            if (chinese >= 0) {
                unused[i].byChinese = &places.find(match.missing[chinese]).value();
                continue;
            }
            names.append(baseOf(unused[i].name).toCaseFolded());
            nameOf.push_back(i);
        }
        const std::vector<int> near = nearMisses(names, match.missing);
        for (std::size_t n = 0; n < near.size(); ++n) {
            if (near[n] >= 0)
                unused[nameOf[n]].nearMiss = &places.find(match.missing[near[n]]).value();
        }
    }

    QSet<QString> nearMissed;
    for (const Unused &file : unused) {
        const QString shown = shownFolder + u'/' + file.name;
        const TextPlace *likely = file.likely;
        if (file.byChinese || file.nearMiss) {
            const TextPlace &word = file.byChinese ? *file.byChinese : *file.nearMiss;
            nearMissed.insert(word.english.toCaseFolded());
            // A source's file keeps its format; a library's must be in the one the program finds.
            const bool ownFormat = u'.' + file.suffix == type.extension.toLower();
            const QString fix = kind == FolderKind::Source
                                    ? tr("rename it %1").arg(word.english + u'.' + suffixOf(file.name))
                                : ownFormat ? tr("rename it %1").arg(word.english + type.extension)
                                            : (type.picture ? tr("convert it to a JPEG picture named %1")
                                                            : tr("convert it to a WAV recording named %1"))
                                                  .arg(quotedText(word.english + type.extension));
            if (file.byChinese)
                report.add(Level::Warning, QStringLiteral("chinese-name"), shown,
                           tr("is named by the Chinese of %1 (%2)").arg(quotedText(word.english), word.where), fix);
            else
                report.add(
                    Level::Warning, QStringLiteral("near-miss"), shown,
                    tr("belongs to no word; its name is close to %1 (%2), which has no %3")
                        .arg(quotedText(word.english), word.where, type.picture ? tr("picture") : tr("recording")),
                    fix);
            continue;
        }
        if (!likely) {
            report.add(Level::Note, QStringLiteral("unused"), shown,
                       kind == FolderKind::Source ? tr("belongs to no word; the build leaves it out")
                                                  : tr("belongs to no word"));
            continue;
        }
        const QString &suffix = file.suffix;
        const QString &caseTwin = file.caseTwin;
        const bool blanks = file.blanks;
        nearMissed.insert(likely->english.toCaseFolded());
        const QString expected = likely->english + type.extension;
        if (!caseTwin.isEmpty()) {
            report.add(Level::Warning, QStringLiteral("near-miss"), shown,
                       (kind == FolderKind::Source
                            ? tr("belongs to no word: %1 (%2) has %3, whose name differs from it only in letter "
                                 "case; the build takes that one")
                            : tr("belongs to no word: %1 (%2) has %3, whose name differs from it only in letter "
                                 "case; the program takes that one"))
                           .arg(quotedText(likely->english), likely->where, shownFolder + u'/' + caseTwin),
                       tr("remove the file that is not meant"));
        } else if (blanks) {
            report.add(Level::Warning, QStringLiteral("near-miss"), shown,
                       tr("belongs to no word; it looks meant for %1 (%2), whose English text differs in the "
                          "blanks at its ends")
                           .arg(quotedText(likely->english), likely->where),
                       tr("remove the blanks from the text, or name the file %1").arg(quotedText(expected)));
        } else {
            const QString formatHint = suffix == QLatin1String("jpeg") || suffix == QLatin1String("wave")
                                           ? tr("rename it to %1").arg(quotedText(expected))
                                           : (type.picture ? tr("convert it to a JPEG picture named %1")
                                                           : tr("convert it to a WAV recording named %1"))
                                                 .arg(quotedText(expected));
            report.add(Level::Warning, QStringLiteral("near-miss"), shown,
                       (kind == FolderKind::Source
                            ? tr("is meant for %1 (%2), but the build does not take .%3 files")
                                  .arg(quotedText(likely->english), likely->where, suffix)
                            : tr("is meant for %1 (%2), but the program finds only %3 files")
                                  .arg(quotedText(likely->english), likely->where, type.extension)),
                       formatHint);
        }
    }

    // The same message for every word without a file, but its words.
    const QString noFile =
        type.picture ? tr("%1 has no picture (%2 not found)") : tr("%1 has no recording (%2 not found)");
    const QString noFileKind = type.picture ? QStringLiteral("no-picture") : QStringLiteral("no-recording");
    const QString folderPrefix = shownFolder + u'/';
    for (const QString &folded : match.missing) {
        if (nearMissed.contains(folded))
            continue;
        const TextPlace &place = places.find(folded).value();
        if (!report.keeps(Level::Note, noFileKind)) {
            report.add(Level::Note, noFileKind, QString(), QString()); // counted only: no text made
            continue;
        }
        report.add(Level::Note, noFileKind, place.where,
                   noFile.arg(quotedText(place.english), folderPrefix + place.english + type.extension));
    }

    if (kind == FolderKind::Library) {
        // Each file's form: as read above for the files words take, from
        // their first bytes for the others (on all cores as well).
        QHash<QString, scrambler::DetectedForm> known;
        for (std::size_t i = 0; i < texts.ordered.size(); ++i) {
            if (verdicts[i].read)
                known.insert(match.taken[i].chosen, verdicts[i].form);
        }
        const scrambler::LibraryFiles files(match.folder);
        std::vector<char> clear(match.names.size(), 0);
        const QString typeFolder = QFileInfo(mediaFolder).fileName();
        onEveryCore(match.names.size(), [&](std::size_t i) {
            const QString &name = match.names[qsizetype(i)];
            const auto form = known.constFind(name);
            clear[i] = (form != known.constEnd() ? *form : files.detectNameForm(typeFolder + u'/' + name)) ==
                       scrambler::DetectedForm::Clear;
        });
        for (qsizetype i = 0; i < match.names.size(); ++i) {
            const QString &name = match.names[i];
            if (clear[std::size_t(i)])
                report.add(Level::Warning, QStringLiteral("left-clear"), shownFolder + u'/' + name,
                           tr("lies in clear form, as a run that did not end left it"),
                           tr("run lexivox-library repair"));
        }
    }
}

void checkType(const Texts &texts, const QString &folder, FolderKind kind, const MediaType &type, CheckReport &report,
               std::vector<SourceMedia> *taken, bool decodeSourceMedia, bool wordsKnown)
{
    const QString mediaFolder = mediaFolderOf(folder, kind, type);
    const QStringList names =
        !mediaFolder.isEmpty() && QFileInfo(mediaFolder).isDir() ? listMediaNames(mediaFolder) : QStringList();
    const MediaMatch match = matchType(texts, folder, kind, type, names, mediaFolder);
    reportType(texts, match, report, taken, decodeSourceMedia, wordsKnown);
}

} // namespace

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

QByteArray readClear(const QString &path, scrambler::DetectedForm *form, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return {};
    QByteArray bytes = file.readAll();
    const scrambler::DetectedForm found = scrambler::formOfBytes(bytes);
    if (form)
        *form = found;
    if (found == scrambler::DetectedForm::Scrambled) {
        for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), scrambler::kScrambledHeadLength); ++i)
            bytes[i] = char(scrambler::reverseBits(std::uint8_t(bytes[i])));
    }
    return bytes;
}

bool isUsablePicture(const QByteArray &bytes, QString *why)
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
        return true;
    if (why)
        *why = bytes.isEmpty() ? tr("the file is empty") : reader.errorString();
    return false;
}

bool isUsableRecording(const QByteArray &bytes, QString *why)
{
    if (const QString unplayed = unplayedFormatReason(bytes); !unplayed.isEmpty()) {
        if (why)
            *why = unplayed;
        return false;
    }
    const std::optional<bool> loads = audio::canLoadRecording(bytes);
    if (!loads || *loads)
        return true;
    if (why)
        *why = bytes.isEmpty() ? tr("the file is empty") : tr("the audio player cannot read it as a WAV recording");
    return false;
}

void checkWords(const LibraryContent &content, CheckReport &report)
{
    for (const ContentBook &book : content.books) {
        for (const ContentUnit &unit : book.units) {
            QHash<QString, QString> seen; // text -> where first
            for (const ContentWord &word : unit.words) {
                if (word.english.isEmpty()) {
                    report.add(Level::Note, QStringLiteral("no-english"), word.where,
                               tr("the word has no English text, so it has no picture or recording"));
                } else if (!scrambler::isSafeMediaName(word.english)) {
                    report.add(Level::Note, QStringLiteral("unsafe-text"), word.where,
                               tr("the English text %1 can have no picture or recording (it holds / or \\ or a "
                                  "control character, or is . or ..)")
                                   .arg(quotedText(word.english)));
                }
                const auto first = seen.constFind(word.english);
                if (first != seen.constEnd()) {
                    report.add(Level::Warning, QStringLiteral("duplicate"), word.where,
                               tr("the English text %1 is in this unit twice (also at %2)")
                                   .arg(quotedText(word.english), *first),
                               tr("remove one of them"));
                    continue;
                }
                seen.insert(word.english, word.where);
            }
        }
    }
}

void checkMedia(const LibraryContent &content, const QString &folder, FolderKind kind, CheckReport &report,
                std::vector<SourceMedia> *pictures, std::vector<SourceMedia> *recordings, bool decodeSourceMedia,
                bool wordsKnown)
{
    const Texts texts = collectTexts(content);
    checkType(texts, folder, kind, pictureType(), report, pictures, decodeSourceMedia, wordsKnown);
    checkType(texts, folder, kind, recordingType(), report, recordings, decodeSourceMedia, wordsKnown);
}

SourceMediaListing listSourceMedia(const QString &sourceFolder)
{
    SourceMediaListing listing;
    for (const auto &[type, folder, names] :
         {std::tuple{pictureType(), &listing.picturesFolder, &listing.pictures},
          std::tuple{recordingType(), &listing.recordingsFolder, &listing.recordings}}) {
        *folder = mediaFolderOf(sourceFolder, FolderKind::Source, type);
        if (QFileInfo(*folder).isDir())
            *names = listMediaNames(*folder);
    }
    return listing;
}

QStringList takeableSourceMedia(const SourceMediaListing &listing, bool picture)
{
    const QStringList suffixes = picture ? pictureSourceSuffixes() : recordingSourceSuffixes();
    const QDir folder(picture ? listing.picturesFolder : listing.recordingsFolder);
    QStringList paths;
    for (const QString &name : picture ? listing.pictures : listing.recordings) {
        if (suffixes.contains(suffixOf(name).toCaseFolded()))
            paths.append(folder.filePath(name));
    }
    return paths;
}

struct SourceMediaCheck::State
{
    Texts texts;
    MediaMatch pictures;
    MediaMatch recordings;
    std::vector<SourceMedia> takenPictures;
    std::vector<SourceMedia> takenRecordings;
};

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
    state.takenPictures = takenMedia(state.texts, state.pictures);
    state.takenRecordings = takenMedia(state.texts, state.recordings);
}

SourceMediaCheck::~SourceMediaCheck() = default;

const std::vector<SourceMedia> &SourceMediaCheck::pictures() const
{
    return m_state->takenPictures;
}

const std::vector<SourceMedia> &SourceMediaCheck::recordings() const
{
    return m_state->takenRecordings;
}

void SourceMediaCheck::report(CheckReport &report, bool decodeSourceMedia, std::vector<SourceMedia> *pictures,
                              std::vector<SourceMedia> *recordings) const
{
    reportType(m_state->texts, m_state->pictures, report, pictures, decodeSourceMedia, true);
    reportType(m_state->texts, m_state->recordings, report, recordings, decodeSourceMedia, true);
}

void reportPrepared(const PreparedMedia &prepared, bool picture, const QString &shown, const QString &english,
                    const QString &where, CheckReport &report)
{
    if (prepared.outcome == MediaOutcome::Refused) {
        report.add(Level::Error, QStringLiteral("unreadable-format"), shown,
                   tr("the recording of %1 (%2): %3").arg(quotedText(english), where, prepared.detail),
                   tr("convert it to MP3, Ogg, FLAC or WAV first"));
    } else if (prepared.outcome == MediaOutcome::Unusable) {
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

} // namespace lexivox::authoring
