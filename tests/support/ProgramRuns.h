#pragma once

#include "core/LibraryLayout.h"
#include "support/LibraryFixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <map>
#include <sys/types.h>
#include <utility>

// Helpers for the tests that run the lexivox program on a fixture library as a
// process of its own, and look at what the run did to the library's files.
namespace lexivox::testsupport {

inline constexpr int kProgramWait = 20000;
// Older than any run: a file a run writes is seen even where it writes the
// bytes it found.
inline const QDateTime kLongAgo = QDateTime::fromSecsSinceEpoch(978307200); // 2001-01-01

// Dates every file under `folder` back to kLongAgo.
inline void ageFiles(const QString &folder)
{
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(kLongAgo, QFileDevice::FileModificationTime));
    }
}

// Every file's bytes and modification time, so a flip that leaves the same
// bytes (clear and back) is still seen.
using TimedSnapshot = std::map<QString, std::pair<QByteArray, QDateTime>>;
inline TimedSnapshot fullSnapshot(const QString &folder)
{
    TimedSnapshot files;
    for (const auto &[name, bytes] : snapshot(folder))
        files[name] = {bytes, QFileInfo(QDir(folder).filePath(name)).lastModified()};
    return files;
}

// A timed snapshot in a line, for a failed QCOMPARE.
inline QByteArray describeSnapshot(const TimedSnapshot &files)
{
    FolderSnapshot bytes;
    std::map<QString, QDateTime> times;
    for (const auto &[name, file] : files) {
        bytes[name] = file.first;
        times[name] = file.second;
    }
    return describeSnapshot(bytes, times);
}

// Writes library/readOnly into the library's lexivox.ini.
inline void setReadOnlySetting(const QString &folder, const QVariant &value)
{
    QSettings settings(QDir(folder).filePath(layout::kSettingsFileName), QSettings::IniFormat);
    settings.setValue(QStringLiteral("library/readOnly"), value);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

// What is clear while the program shows `english`: the database and the word's
// two media files.
inline QStringList clearWhileStudying(const QString &english)
{
    return {QStringLiteral("Pics/%1.jpg").arg(english), QStringLiteral("dbEnglishword.mdb"),
            QStringLiteral("voice/%1.wav").arg(english)};
}

// The program on the offscreen platform, its audio silent. With a
// `runtimeFolder` (a test's own temporary folder) its lock files go there, so
// that no lock a killed run leaves behind is met by another test's run on a
// folder that got the same inode.
inline QProcessEnvironment programEnvironment(const QString &runtimeFolder = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    if (!runtimeFolder.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    return environment;
}

inline void sendSignal(QProcess &process, int signalNumber)
{
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signalNumber), 0);
}

// Waits until the program studies `english` in place: the database and that
// word's two media files are clear, nothing else, and the word's picture was
// written by this run (the folder's files were aged before it started).
inline void waitUntilStudying(QProcess &process, const QString &folder, const QString &english)
{
    const QString picture = picturePath(folder, english);
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(picture).lastModified() > kLongAgo &&
                                  filesNotScrambled(folder) == clearWhileStudying(english),
                              qPrintable(QStringLiteral("not studying; clear: %1; the program said: %2")
                                             .arg(filesNotScrambled(folder).join(QStringLiteral(", ")),
                                                  QString::fromLocal8Bit(process.readAllStandardError()))),
                              kProgramWait);
    QCOMPARE(process.state(), QProcess::Running);
}

} // namespace lexivox::testsupport

// Found by QCOMPARE (through the map's key type, QString).
inline char *toString(const lexivox::testsupport::TimedSnapshot &files)
{
    return qstrdup(lexivox::testsupport::describeSnapshot(files).constData());
}
