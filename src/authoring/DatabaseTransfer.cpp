#include "authoring/DatabaseTransfer.h"
#include "authoring/Translate.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckMedia.h"
#include "authoring/MediaConvert.h"
#include "authoring/Repair.h"
#include "authoring/Replacement.h"

#include "core/LibraryLayout.h"
#include "core/WriteBytes.h"
#include "folder/InstanceLock.h"
#include "scrambler/LibraryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace lexivox::authoring {

namespace {

// Gives the file at `path` the second name `kept`: a link, or where the file
// system refuses links, a copy on the disk. Empty on success, else why not.
std::optional<QString> keepCopy(const QString &path, const QString &kept)
{
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0)
        return std::nullopt;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != EXDEV && errno != ENOSYS)
        return folder::systemErrorText(errno);
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return source.errorString();
    QFile copy(kept);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return copy.errorString();
    if (auto failed = writeAllBytes(copy, bytes))
        return failed;
    if (::fsync(copy.handle()) != 0)
        return folder::systemErrorText(errno);
    return std::nullopt;
}

} // namespace

Status exportDatabase(const QString &libraryFolder, const QString &file)
{
    const QString database = scrambler::LibraryFiles(libraryFolder).findFile(layout::kDatabaseFileName);
    if (database.isEmpty())
        return Error{ErrorKind::MissingFile, tr("%1 holds no %2").arg(shown(libraryFolder), layout::kDatabaseFileName)};
    if (QFileInfo::exists(file))
        return Error{ToolErrorKind::Refused, tr("%1 exists already; choose a new file name").arg(shown(file))};
    const Result<ClearFile> clear = readClear(database);
    if (!clear)
        return clear.error();
    const QByteArray &bytes = clear.value().bytes;
    if (clear.value().form == scrambler::DetectedForm::Unknown)
        return Error{ErrorKind::NotJetFile, tr("%1 is not a Jet database").arg(shown(database))};
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return Error{ErrorKind::WriteFailed, tr("cannot write %1: %2").arg(shown(file), out.errorString())};
    return std::nullopt;
}

Status importDatabase(const QString &libraryFolder, const QString &file, const QString &password, int jet3CodePage,
                      CheckReport &report, QStringList *changed, QStringList *finished)
{
    if (!QFileInfo(libraryFolder).isDir())
        return Error{ErrorKind::MissingFile, tr("%1 is not a folder").arg(shown(libraryFolder))};
    // Held until the new database is in place, so the program cannot start meanwhile.
    folder::InstanceLock lock(libraryFolder);
    if (lock.acquire() == folder::InstanceLock::Result::HeldElsewhere)
        return Error{ToolErrorKind::Refused,
                     tr("Lexivox is running on the library in %1; close it first").arg(shown(libraryFolder))};
    if (const auto why = libraryReadOnly(libraryFolder))
        return Error{
            ToolErrorKind::Refused,
            tr("the library in %1 is used read-only (%2); nothing was changed").arg(shown(libraryFolder), *why)};
    // An interrupted build or import first: the file is checked against the
    // library's media as they will stand.
    QStringList done;
    const auto unfinished = finishReplacement(libraryFolder, &done);
    if (finished)
        *finished = done;
    if (unfinished)
        return unfinished;
    const Result<ClearFile> clear = readClear(file);
    if (!clear)
        return clear.error();
    const QByteArray &bytes = clear.value().bytes;

    const LibraryReading reading = readDatabase(bytes, QFileInfo(file).fileName(), password, jet3CodePage, report);
    checkWords(reading.content, report);
    checkMedia(reading.content, libraryFolder, FolderKind::Library, report);
    if (report.hasErrors() || !reading.opened)
        return Error{ErrorKind::BadData, tr("%1 would not start: %2 errors; the library was not changed")
                                             .arg(shown(file))
                                             .arg(report.count(Level::Error))};

    // The new database is staged in the work folder, scrambled and on the
    // disk; the old one is kept as the backup by a second name (a copy where
    // the file system has no links) and then replaced by one rename over it,
    // so that the library never lacks a database.
    const scrambler::LibraryFiles files(libraryFolder);
    QString database = files.findFile(layout::kDatabaseFileName);
    const bool hadDatabase = !database.isEmpty();
    if (!hadDatabase)
        database = QDir(libraryFolder).filePath(layout::kDatabaseFileName);
    const QString backup = QDir(libraryFolder).filePath(layout::kDatabaseFileName + QStringLiteral(".bak"));
    LibraryReplacement work(libraryFolder, true);
    if (auto error = work.prepare())
        return error;
    const QString incoming = QDir(work.stagingFolder()).filePath(layout::kDatabaseFileName);
    if (auto failed = writeScrambledFile(incoming, bytes, true))
        return failed;
    if (auto failed = syncFileSystem(work.stagingFolder()))
        return failed;
    int moves = 0;
    replacementMoved(moves);
    if (hadDatabase) {
        const scrambler::FlipResult old = scrambler::flipPath(database, scrambler::Form::Scrambled);
        if (!old.ok())
            return old.error();
        const QString kept = QDir(work.asideFolder()).filePath(QFileInfo(backup).fileName());
        if (auto failed = keepCopy(database, kept))
            return Error{ErrorKind::WriteFailed, tr("cannot keep %1 as %2: %3").arg(shown(database), shown(backup), *failed)};
        if (std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(backup).constData()) != 0)
            return Error{ErrorKind::WriteFailed, tr("cannot rename %1 to %2").arg(shown(kept), shown(backup))};
        replacementMoved(++moves);
        changed->append(QFileInfo(backup).fileName());
    }
    if (std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(database).constData()) != 0)
        return Error{ErrorKind::WriteFailed, tr("cannot put the new database in place as %1").arg(shown(database))};
    replacementMoved(++moves);
    changed->append(QFileInfo(database).fileName());
    if (auto failed = syncFolderEntries(libraryFolder))
        return failed;
    return std::nullopt;
}

} // namespace lexivox::authoring
