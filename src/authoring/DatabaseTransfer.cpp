#include "authoring/DatabaseTransfer.h"

#include "authoring/CheckLibrary.h"
#include "authoring/CheckMedia.h"
#include "authoring/Repair.h"

#include "core/LibraryLayout.h"
#include "folder/InstanceLock.h"
#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>

namespace lexivox::authoring {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("lexivox::authoring", text);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

Status exportDatabase(const QString &libraryFolder, const QString &file)
{
    const QString database = scrambler::LibraryFiles(libraryFolder).findFile(layout::kDatabaseFileName);
    if (database.isEmpty())
        return Error{ErrorKind::MissingFile, tr("%1 holds no %2").arg(shown(libraryFolder), layout::kDatabaseFileName)};
    if (QFileInfo::exists(file))
        return Error{ErrorKind::Refused, tr("%1 exists already; choose a new file name").arg(shown(file))};
    bool ok = false;
    scrambler::DetectedForm form = scrambler::DetectedForm::Unknown;
    const QByteArray bytes = readClear(database, &form, &ok);
    if (!ok)
        return Error{ErrorKind::Unreadable, tr("cannot read %1").arg(shown(database))};
    if (form == scrambler::DetectedForm::Unknown)
        return Error{ErrorKind::NotJetFile, tr("%1 is not a Jet database").arg(shown(database))};
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return Error{ErrorKind::WriteFailed, tr("cannot write %1: %2").arg(shown(file), out.errorString())};
    return std::nullopt;
}

Status importDatabase(const QString &libraryFolder, const QString &file, const QString &password, int jet3CodePage,
                      CheckReport &report, QStringList *changed)
{
    if (!QFileInfo(libraryFolder).isDir())
        return Error{ErrorKind::MissingFile, tr("%1 is not a folder").arg(shown(libraryFolder))};
    // Held until the new database is in place, so the program cannot start meanwhile.
    folder::InstanceLock lock(libraryFolder);
    if (lock.acquire() == folder::InstanceLock::Result::HeldElsewhere)
        return Error{ErrorKind::Refused,
                     tr("Lexivox is running on the library in %1; close it first").arg(shown(libraryFolder))};
    if (const auto why = libraryReadOnly(libraryFolder))
        return Error{
            ErrorKind::Refused,
            tr("the library in %1 is used read-only (%2); nothing was changed").arg(shown(libraryFolder), *why)};
    bool ok = false;
    const QByteArray bytes = readClear(file, nullptr, &ok);
    if (!ok)
        return Error{ErrorKind::Unreadable, tr("cannot read %1").arg(shown(file))};

    const LibraryReading reading = readDatabase(bytes, QFileInfo(file).fileName(), password, jet3CodePage, report);
    checkWords(reading.content, report);
    checkMedia(reading.content, libraryFolder, FolderKind::Library, report);
    if (report.hasErrors() || !reading.opened)
        return Error{ErrorKind::BadData, tr("%1 would not start: %2 errors; the library was not changed")
                                             .arg(shown(file))
                                             .arg(report.count(Level::Error))};

    // The new database is written and scrambled beside the old one, then the
    // old one becomes the backup and the new one takes its name.
    QString database = scrambler::LibraryFiles(libraryFolder).findFile(layout::kDatabaseFileName);
    const bool hadDatabase = !database.isEmpty();
    if (!hadDatabase)
        database = QDir(libraryFolder).filePath(layout::kDatabaseFileName);
    const QString backup = QDir(libraryFolder).filePath(layout::kDatabaseFileName + QStringLiteral(".bak"));
    QTemporaryFile incoming(QDir(libraryFolder).filePath(QStringLiteral(".dbEnglishword-import-XXXXXX")));
    if (!incoming.open() || incoming.write(bytes) != bytes.size() || !incoming.flush())
        return Error{ErrorKind::WriteFailed, tr("cannot write into %1").arg(shown(libraryFolder))};
    incoming.close();
    const scrambler::FlipResult flip = scrambler::flipPath(incoming.fileName(), scrambler::Form::Scrambled);
    if (flip.status != scrambler::FlipStatus::Flipped)
        return Error{ErrorKind::FlipFailed,
                     flip.message.isEmpty() ? tr("cannot scramble the new database") : flip.message};
    if (hadDatabase) {
        const scrambler::FlipResult old = scrambler::flipPath(database, scrambler::Form::Scrambled);
        if (!old.ok())
            return Error{ErrorKind::FlipFailed, old.message};
        if (std::rename(QFile::encodeName(database).constData(), QFile::encodeName(backup).constData()) != 0)
            return Error{ErrorKind::WriteFailed, tr("cannot rename %1 to %2").arg(shown(database), shown(backup))};
        changed->append(QFileInfo(backup).fileName());
    }
    if (std::rename(QFile::encodeName(incoming.fileName()).constData(), QFile::encodeName(database).constData()) != 0) {
        if (hadDatabase)
            std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(database).constData());
        return Error{ErrorKind::WriteFailed, tr("cannot put the new database in place as %1").arg(shown(database))};
    }
    incoming.setAutoRemove(false);
    changed->append(QFileInfo(database).fileName());
    return std::nullopt;
}

} // namespace lexivox::authoring
