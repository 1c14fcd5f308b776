#include "editor/EditorMedia.h"
#include "editor/EditorDocument.h"
#include "editor/Translate.h"

#include "audio/RecordingFormat.h"
#include "authoring/CheckMedia.h"
#include "authoring/CheckReport.h"
#include "authoring/CheckSource.h"
#include "authoring/FileNames.h"
#include "authoring/MediaConvert.h"
#include "core/LibraryLayout.h"
#include "scrambler/LibraryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace lexivox::editor {

namespace {

using authoring::baseOf;
using authoring::suffixOf;

QStringList suffixesOf(MediaKind kind)
{
    return kind == MediaKind::Picture ? authoring::pictureSourceSuffixes() : authoring::recordingSourceSuffixes();
}

QString sourceFolderName(MediaKind kind)
{
    return kind == MediaKind::Picture ? authoring::kPicturesSourceFolder : authoring::kRecordingsSourceFolder;
}

// A source's media folder in whatever letter case it has, or empty.
QString existingMediaFolder(const QString &folder, MediaKind kind)
{
    const QString name = sourceFolderName(kind);
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    }
    return {};
}

// The files of a source's media folder that the build would take for a text
// (same base in any letter case, an ending it reads), the one it takes first.
QStringList sourceFilesFor(const QString &mediaFolder, MediaKind kind, const QString &english)
{
    const QString key = mediaKey(english);
    const QStringList suffixes = suffixesOf(kind);
    QStringList found;
    const QStringList names = QDir(mediaFolder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &suffix : suffixes) {
        const QString exact = english + u'.' + suffix;
        if (names.contains(exact))
            found.append(exact);
        for (const QString &name : names) {
            if (name != exact && suffixOf(name).toCaseFolded() == suffix && baseOf(name).toCaseFolded() == key)
                found.append(name);
        }
    }
    return found;
}

qint64 largestBytes(MediaKind kind)
{
    return kind == MediaKind::Picture ? layout::kLargestPictureBytes : layout::kLargestRecordingBytes;
}

QString formatList()
{
    return tr("the build takes pictures as JPEG, PNG, WebP, BMP or GIF and recordings as WAV, MP3, Ogg or FLAC");
}

} // namespace

QString mediaKey(const QString &english)
{
    return english.toCaseFolded();
}

bool canHaveMedia(const QString &english, QString *why)
{
    if (english.isEmpty()) {
        if (why)
            *why = tr("the word has no English text yet; its picture and recording are named by it");
        return false;
    }
    if (!scrambler::isSafeMediaName(english)) {
        if (why)
            *why = tr("\"%1\" cannot name a file (a slash, a control character, \".\" or \"..\"): "
                      "the word can have no picture or recording")
                       .arg(english);
        return false;
    }
    return true;
}

MediaFile savedMedia(DocumentKind kind, const QString &folder, MediaKind media, const QString &english)
{
    if (folder.isEmpty() || !canHaveMedia(english))
        return {};
    if (kind == DocumentKind::Library) {
        const scrambler::LibraryFiles files(folder);
        const QString path =
            media == MediaKind::Picture ? files.findWordPicture(english) : files.findWordVoice(english);
        if (path.isEmpty())
            return {};
        Result<QByteArray> bytes = files.readFile(path, true, largestBytes(media));
        if (!bytes)
            return {};
        return {bytes.value(), media == MediaKind::Picture ? QStringLiteral("jpg") : QStringLiteral("wav")};
    }
    if (kind != DocumentKind::Source)
        return {};
    const QString mediaFolder = existingMediaFolder(folder, media);
    if (mediaFolder.isEmpty())
        return {};
    const QStringList files = sourceFilesFor(mediaFolder, media, english);
    if (files.isEmpty())
        return {};
    QFile file(QDir(mediaFolder).filePath(files.front()));
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestBytes(media))
        return {};
    return {file.readAll(), suffixOf(files.front()).toLower()};
}

std::optional<MediaKind> mediaKindOfSuffix(const QString &suffix)
{
    const QString lower = suffix.toLower();
    if (authoring::pictureSourceSuffixes().contains(lower))
        return MediaKind::Picture;
    if (authoring::recordingSourceSuffixes().contains(lower))
        return MediaKind::Recording;
    return std::nullopt;
}

Status judgeMedia(const MediaFile &file, MediaKind kind, const QString &english)
{
    QString why;
    if (!canHaveMedia(english, &why))
        return Error{ToolErrorKind::Refused, why};
    const bool picture = kind == MediaKind::Picture;
    const authoring::PreparedMedia prepared =
        picture ? authoring::preparePicture(file.bytes, false) : authoring::prepareRecording(file.bytes, file.suffix);
    if (prepared.outcome == authoring::MediaOutcome::Copied || prepared.outcome == authoring::MediaOutcome::Converted)
        return std::nullopt;
    // The build's own finding on such a file, as a build of the source would give it.
    authoring::CheckReport report;
    const QString name = sourceFolderName(kind) + u'/' + english + u'.' + file.suffix;
    authoring::reportPrepared(prepared, picture, name, english, tr("this word"), report);
    if (report.findings().empty())
        return Error{ToolErrorKind::BadSource, prepared.detail};
    const authoring::Finding &finding = report.findings().front();
    QString message = finding.message;
    if (!finding.hint.isEmpty())
        message += QStringLiteral(" (") + finding.hint + u')';
    return Error{ToolErrorKind::BadSource, message};
}

Result<std::pair<MediaKind, MediaFile>> readMediaFile(const QString &path, const QString &english,
                                                      std::optional<MediaKind> expected)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    const std::optional<MediaKind> kind = mediaKindOfSuffix(suffix);
    if (!kind)
        return Error{ToolErrorKind::Refused, tr("%1: %2").arg(shown(info.fileName()), formatList())};
    if (expected && *kind != *expected)
        return Error{ToolErrorKind::Refused,
                     (*expected == MediaKind::Picture ? tr("%1 is not a picture: %2") : tr("%1 is not a recording: %2"))
                         .arg(shown(info.fileName()), formatList())};
    QString why;
    if (!canHaveMedia(english, &why))
        return Error{ToolErrorKind::Refused, why};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{ErrorKind::Unreadable, tr("%1 cannot be read: %2").arg(shown(path), file.errorString())};
    if (file.size() > largestBytes(*kind))
        return Error{ToolErrorKind::Refused,
                     (*kind == MediaKind::Picture ? tr("%1 is larger than the %2 the program shows")
                                                  : tr("%1 is larger than the %2 the program plays"))
                         .arg(shown(info.fileName()), layout::sizeInWords(largestBytes(*kind)))};
    MediaFile media{file.readAll(), suffix};
    if (auto error = judgeMedia(media, *kind, english))
        return *error;
    return std::pair{*kind, std::move(media)};
}

Status writeMediaEdits(const MediaEdits &edits, const QString &folder)
{
    for (MediaKind kind : {MediaKind::Picture, MediaKind::Recording}) {
        const auto &map = edits.of(kind);
        if (map.empty())
            continue;
        QString mediaFolder = existingMediaFolder(folder, kind);
        if (mediaFolder.isEmpty()) {
            mediaFolder = QDir(folder).filePath(sourceFolderName(kind));
            if (!QDir().mkpath(mediaFolder))
                return Error{ErrorKind::WriteFailed, tr("cannot create %1").arg(shown(mediaFolder))};
        }
        for (const auto &[key, edit] : map) {
            for (const QString &old : sourceFilesFor(mediaFolder, kind, edit.english)) {
                if (!QFile::remove(QDir(mediaFolder).filePath(old)))
                    return Error{ErrorKind::WriteFailed,
                                 tr("cannot remove %1").arg(shown(QDir(mediaFolder).filePath(old)))};
            }
            if (edit.file.isEmpty())
                continue;
            const QString target = QDir(mediaFolder).filePath(edit.english + u'.' + edit.file.suffix);
            QSaveFile out(target);
            if (!out.open(QIODevice::WriteOnly) || out.write(edit.file.bytes) != edit.file.bytes.size() ||
                !out.commit())
                return Error{ErrorKind::WriteFailed, tr("cannot write %1: %2").arg(shown(target), out.errorString())};
        }
    }
    return std::nullopt;
}

std::optional<double> recordingSeconds(const MediaFile &file)
{
    if (file.isEmpty())
        return std::nullopt;
    QByteArray wave = file.bytes;
    if (!wave.startsWith("RIFF")) {
        authoring::PreparedMedia prepared = authoring::prepareRecording(file.bytes, file.suffix);
        if (prepared.bytes.isEmpty())
            return std::nullopt;
        wave = prepared.bytes;
    }
    // The data chunk's size at the format's byte rate: exact for PCM, and as
    // near as the header tells for compressed WAV.
    const std::optional<audio::RecordingFormat> format = audio::readRecordingFormat(wave);
    if (!format || format->sampleRate <= 0)
        return std::nullopt;
    qint64 byteRate = 0;
    qint64 dataBytes = -1;
    qsizetype at = 12;
    while (at + 8 <= wave.size()) {
        const QByteArray id = wave.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wave.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= wave.size())
            byteRate = qFromLittleEndian<quint32>(wave.constData() + body + 8);
        else if (id == "data")
            dataBytes = std::min<qint64>(size, wave.size() - body);
        at = body + qsizetype(size) + (size & 1);
    }
    if (byteRate <= 0 || dataBytes < 0)
        return std::nullopt;
    return double(dataBytes) / double(byteRate);
}

} // namespace lexivox::editor
