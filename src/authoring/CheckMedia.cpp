#include "authoring/CheckMedia.h"

#include "authoring/MediaConvert.h"

#include "audio/WaveAudioDevice.h"
#include "core/LibraryLayout.h"
#include "scrambler/LibraryFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <map>

namespace lexivox::authoring {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("lexivox::authoring", text);
}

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
};

using Places = std::map<QString, TextPlace>;

// Every word with a text that can name media, by case-folded text, first place first.
void collectTexts(const LibraryContent &content, std::vector<std::pair<QString, TextPlace>> *ordered, Places *places)
{
    for (const ContentBook &book : content.books) {
        for (const ContentUnit &unit : book.units) {
            for (const ContentWord &word : unit.words) {
                if (word.english.isEmpty() || !scrambler::isSafeMediaName(word.english))
                    continue;
                const QString folded = word.english.toCaseFolded();
                if (places->count(folded))
                    continue;
                places->emplace(folded, TextPlace{word.english, word.where});
                ordered->push_back({folded, {word.english, word.where}});
            }
        }
    }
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

void checkType(const LibraryContent &content, const QString &folder, FolderKind kind, const MediaType &type,
               CheckReport &report, std::vector<SourceMedia> *taken, bool decodeSourceMedia, bool wordsKnown)
{
    const QString what = type.picture ? tr("picture") : tr("recording");
    const QString mediaFolder = kind == FolderKind::Source ? QDir(folder).filePath(type.sourceFolder)
                                                           : libraryMediaFolder(folder, type.libraryFolder);
    const QString shownFolder = kind == FolderKind::Source
                                    ? type.sourceFolder
                                    : (mediaFolder.isEmpty() ? type.libraryFolder : QFileInfo(mediaFolder).fileName());
    QStringList names;
    if (!mediaFolder.isEmpty() && QFileInfo(mediaFolder).isDir()) {
        const QDir dir(mediaFolder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!QFileInfo(dir.filePath(name)).isSymLink())
                names.append(name);
        }
    }
    // Names by case-folded base (before the last dot), then ending: one
    // look-up per word, whatever the number of endings.
    QHash<QString, QHash<QString, QStringList>> byBase;
    for (const QString &name : names)
        byBase[baseOf(name).toCaseFolded()][suffixOf(name).toCaseFolded()].append(name);

    std::vector<std::pair<QString, TextPlace>> ordered;
    Places places;
    collectTexts(content, &ordered, &places);

    const scrambler::LibraryFiles files(folder);
    // A source's media may come in any format the build converts, as
    // <english>.<suffix>.
    const QStringList suffixes = type.picture ? pictureSourceSuffixes() : recordingSourceSuffixes();
    QSet<QString> used;
    QHash<QString, QString> takenFor; // folded text -> the file taken for it
    QStringList missing;              // folded texts without a file
    for (const auto &[folded, place] : ordered) {
        const QString fileName = place.english + type.extension;
        QString chosen;
        QStringList others; // the same word in a further format
        if (kind == FolderKind::Library) {
            // The file the program itself resolves the text to.
            const QString found =
                type.picture ? files.findWordPicture(place.english) : files.findWordVoice(place.english);
            if (!found.isEmpty() && QFileInfo(found).absolutePath() == QFileInfo(mediaFolder).absoluteFilePath())
                chosen = QFileInfo(found).fileName();
        } else {
            QStringList candidates;
            const auto base = byBase.constFind(folded);
            if (base != byBase.constEnd()) {
                for (const QString &suffix : suffixes) {
                    const QStringList found = base->value(suffix);
                    (candidates.isEmpty() ? candidates : others) += found;
                }
            }
            const QString exact = place.english + u'.' + suffixes.first();
            if (!candidates.isEmpty())
                chosen = candidates.contains(exact) ? exact : candidates.first();
        }
        if (chosen.isEmpty()) {
            missing.append(folded);
            continue;
        }
        used.insert(chosen);
        takenFor.insert(folded, chosen);
        for (const QString &other : others) {
            used.insert(other);
            report.add(Level::Warning, QStringLiteral("two-formats"), shownFolder + u'/' + other,
                       tr("%1 (%2) has %3 too; the build takes that one")
                           .arg(quotedText(place.english), place.where, shownFolder + u'/' + chosen),
                       tr("remove the file that is not meant"));
        }
        const QString path = QDir(mediaFolder).filePath(chosen);
        const QString shown = shownFolder + u'/' + chosen;
        scrambler::DetectedForm form = scrambler::DetectedForm::Unknown;
        bool ok = false;
        // A build that converts the source's media reads each file once, itself.
        const bool readNow = kind != FolderKind::Source || decodeSourceMedia;
        const QByteArray bytes = readNow ? readClear(path, &form, &ok) : QByteArray();
        if (!readNow)
            ok = QFile(path).open(QIODevice::ReadOnly);
        if (!ok) {
            report.add(Level::Error, QStringLiteral("unreadable"), shown, tr("cannot be read"));
            continue;
        }
        if (kind == FolderKind::Source && taken)
            taken->push_back({path, fileName, place.english, place.where});
        if (kind == FolderKind::Source) {
            // What the build makes of it; the build itself converts each file
            // once, on every core, and reports the same findings.
            if (decodeSourceMedia)
                reportPrepared(type.picture ? preparePicture(bytes, false) : prepareRecording(bytes, suffixOf(chosen)),
                               type.picture, shown, place.english, place.where, report);
            continue;
        }
        QString why;
        const bool usable = type.picture ? isUsablePicture(bytes, &why) : isUsableRecording(bytes, &why);
        if (!usable)
            report.add(Level::Warning, type.picture ? QStringLiteral("bad-picture") : QStringLiteral("bad-recording"),
                       shown,
                       type.picture ? tr("the picture of %1 (%2) cannot be decoded: %3")
                                          .arg(quotedText(place.english), place.where, why)
                                    : tr("the recording of %1 (%2) cannot be played: %3")
                                          .arg(quotedText(place.english), place.where, why),
                       type.picture ? tr("save it again as a JPEG picture") : tr("save it again as a WAV recording"));
    }

    // Files no word uses, and the word each most likely belongs to.
    QSet<QString> nearMissed;
    for (const QString &name : names) {
        if (used.contains(name) || !wordsKnown)
            continue;
        const QString shown = shownFolder + u'/' + name;
        const QString suffix = suffixOf(name).toLower();
        const QString base = baseOf(name);
        const bool sameSuffix = u'.' + suffix == type.extension.toLower();
        const bool otherFormat = type.otherSuffixes.contains(suffix);
        const TextPlace *likely = nullptr;
        bool blanks = false;
        QString caseTwin; // the file taken for the word whose name differs from this one only in letter case
        if (sameSuffix || otherFormat) {
            const auto exact = places.find(base.toCaseFolded());
            if (exact != places.end() && sameSuffix)
                caseTwin = takenFor.value(exact->first);
            if (exact != places.end() && (!sameSuffix || !caseTwin.isEmpty())) {
                likely = &exact->second;
            } else {
                for (const auto &[folded, place] : ordered) {
                    if (place.english.trimmed().toCaseFolded() == base.trimmed().toCaseFolded()) {
                        likely = &places.at(folded);
                        blanks = true;
                        break;
                    }
                }
            }
        }
        if (!likely) {
            report.add(Level::Note, QStringLiteral("unused"), shown,
                       kind == FolderKind::Source ? tr("belongs to no word; the build leaves it out")
                                                  : tr("belongs to no word"));
            continue;
        }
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

    for (const QString &folded : missing) {
        if (nearMissed.contains(folded))
            continue;
        const TextPlace &place = places.at(folded);
        report.add(Level::Note, type.picture ? QStringLiteral("no-picture") : QStringLiteral("no-recording"),
                   place.where,
                   (type.picture ? tr("%1 has no picture (%2 not found)") : tr("%1 has no recording (%2 not found)"))
                       .arg(quotedText(place.english), shownFolder + u'/' + place.english + type.extension));
    }

    if (kind == FolderKind::Library) {
        for (const QString &name : names) {
            if (scrambler::detectForm(QDir(mediaFolder).filePath(name)) == scrambler::DetectedForm::Clear)
                report.add(Level::Warning, QStringLiteral("left-clear"), shownFolder + u'/' + name,
                           tr("lies in clear form, as a run that did not end left it"),
                           tr("run lexivox-library repair"));
        }
    }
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
    const scrambler::DetectedForm found = scrambler::detectForm(path);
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
    QImageReader reader(&buffer);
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
    checkType(content, folder, kind, pictureType(), report, pictures, decodeSourceMedia, wordsKnown);
    checkType(content, folder, kind, recordingType(), report, recordings, decodeSourceMedia, wordsKnown);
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
