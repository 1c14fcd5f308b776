#include "app/MediaRecovery.h"
#include "app/TerminationSignals.h"
#include "core/LibraryLayout.h"
#include "folder/InstanceLock.h"
#include "folder/LibraryFolder.h"
#include "folder/SettingsFile.h"
#include "support/Checked.h"
#include "support/LibraryFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace lexivox;
using namespace lexivox::app;
using testsupport::formOf;
using testsupport::makeJpeg;
using testsupport::makeWav;
using testsupport::readBytes;
using testsupport::writeBytes;
using DetectedForm = scrambler::DetectedForm;
using folder::InstanceLock;
using folder::LockMode;
using namespace Qt::StringLiterals;

namespace {

void writeSettings(const QString &folder, const QByteArray &lines, const QString &name = layout::kSettingsFileName)
{
    QVERIFY(writeBytes(QDir(folder).filePath(name), lines));
}

// The settings of the library in `library` with the installed file in `program`,
// read as a run reads them: through the library folder's handle.
folder::LibrarySettings settingsOf(const QString &library, const QString &program)
{
    auto opened = folder::LibraryFolder::open(library);
    if (!opened)
        return {};
    return folder::readLibrarySettings(*opened.value(), program);
}

QByteArray scrambledCopy(QByteArray bytes)
{
    // Input shorter than the scrambled head is changed whole; beyond the head the bytes stay as
    // they are. Reversing 0xD8 (11011000) gives 0x1B (00011011), and reversing that gives 0xD8
    // back, so the same step also undoes itself.
    for (int i = 0; i < std::min<int>(bytes.size(), scrambler::kScrambledHeadLength); ++i)
        bytes[i] = static_cast<char>(scrambler::reverseBits(static_cast<std::uint8_t>(bytes[i])));
    return bytes;
}

} // namespace

class TestStartupPieces : public QObject
{
    Q_OBJECT

private slots:
    void passwordLookup_data();
    void passwordLookup();
    void codePageLookup_data();
    void codePageLookup();
    void readOnlyOnlyFromTheLibrary_data();
    void readOnlyOnlyFromTheLibrary();
    void lockIsPerLibraryAndOutsideIt();
    void lockEndsWithItsHolder_data();
    void lockEndsWithItsHolder();
    void runtimeLockLeftBehindIsTakenOver_data();
    void runtimeLockLeftBehindIsTakenOver();
    void recoveryScramblesOnlyClearMedia();
    void terminationSignalsArriveInTheEventLoop_data();
    void terminationSignalsArriveInTheEventLoop();
};

void TestStartupPieces::passwordLookup_data()
{
    QTest::addColumn<QByteArray>("inLibrary");
    QTest::addColumn<QByteArray>("besideProgram");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("library folder first") << QByteArray("[library]\npassword=inlibrary\n")
                                          << QByteArray("[library]\npassword=beside\n") << QStringLiteral("inlibrary");
    QTest::newRow("then beside the program")
        << QByteArray() << QByteArray("[library]\npassword=beside\n") << QStringLiteral("beside");
    // The fallback goes by key, not by file: a library file that exists but holds no password
    // still leads on to the one beside the program.
    QTest::newRow("a library file without the key")
        << QByteArray("[other]\nx=1\n") << QByteArray("[library]\npassword=beside\n") << QStringLiteral("beside");
    QTest::newRow("nowhere") << QByteArray() << QByteArray() << QString();
    // INI readers such as QSettings split an unquoted value at a comma into a list; the expected
    // password is still the whole text.
    QTest::newRow("a comma is part of the password")
        << QByteArray("[library]\npassword=ab,cd\n") << QByteArray() << QStringLiteral("ab,cd");
    // clang-format on
}

void TestStartupPieces::passwordLookup()
{
    QFETCH(QByteArray, inLibrary);
    QFETCH(QByteArray, besideProgram);
    QFETCH(QString, expected);
    QTemporaryDir library;
    QTemporaryDir program;
    if (!inLibrary.isEmpty())
        CHECKED(writeSettings(library.path(), inLibrary));
    if (!besideProgram.isEmpty())
        CHECKED(writeSettings(program.path(), besideProgram));
    QCOMPARE(settingsOf(library.path(), program.path()).password.value_or(QString()), expected);
    // The tool names the library by its path and reads the same.
    QCOMPARE(folder::readLibrarySettings(library.path(), program.path()).password.value_or(QString()), expected);
}

void TestStartupPieces::codePageLookup_data()
{
    QTest::addColumn<QByteArray>("inLibrary");
    QTest::addColumn<QByteArray>("besideProgram");
    QTest::addColumn<int>("expected"); // 0: the reader decides from the file

    // clang-format off
    QTest::newRow("library folder first")
        << QByteArray("[library]\ncodePage=936\n") << QByteArray("[library]\ncodePage=1252\n") << 936;
    QTest::newRow("then beside the program")
        << QByteArray("[library]\npassword=x\n") << QByteArray("[library]\ncodePage=1252\n") << 1252;
    QTest::newRow("nowhere") << QByteArray() << QByteArray() << 0;
    // A key that is present settles the matter even when it is unusable: GBK in the library folder
    // gives 0, and the 1252 beside the program is not used.
    QTest::newRow("no number") << QByteArray("[library]\ncodePage=GBK\n") << QByteArray("[library]\ncodePage=1252\n")
                               << 0;
    QTest::newRow("not positive") << QByteArray("[library]\ncodePage=-5\n") << QByteArray() << 0;
    QTest::newRow("blanks around the number") << QByteArray("[library]\ncodePage=\" 936 \"\n") << QByteArray() << 936;
    // clang-format on
}

void TestStartupPieces::codePageLookup()
{
    QFETCH(QByteArray, inLibrary);
    QFETCH(QByteArray, besideProgram);
    QFETCH(int, expected);
    QTemporaryDir library;
    QTemporaryDir program;
    if (!inLibrary.isEmpty())
        CHECKED(writeSettings(library.path(), inLibrary));
    if (!besideProgram.isEmpty())
        CHECKED(writeSettings(program.path(), besideProgram));
    QCOMPARE(settingsOf(library.path(), program.path()).jet3CodePage, expected);
}

void TestStartupPieces::readOnlyOnlyFromTheLibrary_data()
{
    QTest::addColumn<QString>("libraryFile"); // empty: the library has none
    QTest::addColumn<QByteArray>("inLibrary");
    QTest::addColumn<QByteArray>("besideProgram");
    QTest::addColumn<QString>("readOnly"); // empty: no setting
    QTest::addColumn<QString>("password");

    const QString ini = layout::kSettingsFileName;
    // clang-format off
    QTest::newRow("library's own file") << ini << QByteArray("[library]\nreadOnly=true\n")
                                        << QByteArray("[library]\npassword=beside\n") << u"true"_s << u"beside"_s;
    QTest::newRow("never the installed file")
        << QString() << QByteArray() << QByteArray("[library]\nreadOnly=true\npassword=beside\n") << QString()
        << u"beside"_s;
    QTest::newRow("installed file's key, library's file without it")
        << ini << QByteArray("[library]\npassword=mine\n") << QByteArray("[library]\nreadOnly=true\n") << QString()
        << u"mine"_s;
    // The library's file is found as the access check always found it: by
    // its name without regard to letter case.
    QTest::newRow("library's file in another letter case")
        << u"LEXIVOX.INI"_s << QByteArray("[library]\nreadOnly=yes\npassword=upper\n") << QByteArray() << u"yes"_s
        << u"upper"_s;
    // clang-format on
}

void TestStartupPieces::readOnlyOnlyFromTheLibrary()
{
    QFETCH(QString, libraryFile);
    QFETCH(QByteArray, inLibrary);
    QFETCH(QByteArray, besideProgram);
    QFETCH(QString, readOnly);
    QFETCH(QString, password);
    QTemporaryDir library;
    QTemporaryDir program;
    if (!libraryFile.isEmpty())
        CHECKED(writeSettings(library.path(), inLibrary, libraryFile));
    if (!besideProgram.isEmpty())
        CHECKED(writeSettings(program.path(), besideProgram));
    const folder::LibrarySettings settings = settingsOf(library.path(), program.path());
    QCOMPARE(settings.readOnly.value_or(QString()), readOnly);
    QCOMPARE(settings.libraryFile, libraryFile);
    QCOMPARE(settings.password.value_or(QString()), password);
}

void TestStartupPieces::lockIsPerLibraryAndOutsideIt()
{
    QTemporaryDir first;
    QTemporaryDir second;
    QVERIFY(QDir(first.path()).mkpath(QStringLiteral("sub")));

    InstanceLock running(first.path());
    QCOMPARE(running.acquire(), InstanceLock::Result::Acquired);
    QVERIFY(!running.lockFilePath().startsWith(first.path()));
    QVERIFY(QDir(first.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // Another spelling of the same folder is the same library.
    InstanceLock sameLibrary(first.path() + QStringLiteral("/sub/.."));
    // The holder lives in this same process, so a lock belongs to the InstanceLock object that
    // acquired it, not to the process as a whole.
    QCOMPARE(sameLibrary.acquire(), InstanceLock::Result::HeldElsewhere);
    InstanceLock otherLibrary(second.path());
    QCOMPARE(otherLibrary.acquire(), InstanceLock::Result::Acquired);
}

void TestStartupPieces::lockEndsWithItsHolder_data()
{
    QTest::addColumn<QByteArray>("refused"); // the locks a file system without them refuses (a test seam)
    QTest::addColumn<int>("kind");
    // clang-format off
    QTest::newRow("on the folder") << QByteArray() << int(InstanceLock::Kind::Folder);
    QTest::newRow("on .lexivox-lock") << QByteArray("folder") << int(InstanceLock::Kind::LockFile);
    QTest::newRow("in the runtime folder") << QByteArray("folder,file") << int(InstanceLock::Kind::RuntimeFile);
    // clang-format on
}

void TestStartupPieces::lockEndsWithItsHolder()
{
    QFETCH(QByteArray, refused);
    QFETCH(int, kind);
    qputenv("LEXIVOX_TEST_LOCK_REFUSED", refused);
    const auto unset = qScopeGuard([] { qunsetenv("LEXIVOX_TEST_LOCK_REFUSED"); });
    QTemporaryDir library;
    const bool onFile = kind == int(InstanceLock::Kind::LockFile);
    {
        // The program only opens .lexivox-lock: where the tool has not made
        // it, it falls back to the runtime folder's lock.
        InstanceLock program(library.path(), LockMode::Exclusive, false);
        QCOMPARE(program.acquire(), InstanceLock::Result::Acquired);
        QCOMPARE(int(program.kind()), onFile ? int(InstanceLock::Kind::RuntimeFile) : kind);
        QCOMPARE(program.fallbackReason().isEmpty(), refused.isEmpty());
    }
    {
        InstanceLock tool(library.path());
        QCOMPARE(tool.acquire(), InstanceLock::Result::Acquired);
        QCOMPARE(int(tool.kind()), kind);
        // Made only where the folder cannot be locked.
        QCOMPARE(QFileInfo::exists(QDir(library.path()).filePath(folder::kFolderLockFileName)), !refused.isEmpty());
        InstanceLock second(library.path());
        QCOMPARE(second.acquire(), InstanceLock::Result::HeldElsewhere);
        QVERIFY(InstanceLock::heldElsewhere(library.path()));
        // A reader waits for the writer too, except on the last resort, where reading takes no lock.
        InstanceLock reader(library.path(), LockMode::Shared, false);
        QCOMPARE(reader.acquire(), kind == int(InstanceLock::Kind::RuntimeFile) ? InstanceLock::Result::Acquired
                                                                               : InstanceLock::Result::HeldElsewhere);
    }
    QVERIFY(!InstanceLock::heldElsewhere(library.path()));
    InstanceLock after(library.path());
    QCOMPARE(after.acquire(), InstanceLock::Result::Acquired);
    after.share();
    if (kind != int(InstanceLock::Kind::RuntimeFile)) {
        // Readers share it; a writer still waits.
        InstanceLock reader(library.path(), LockMode::Shared, false);
        QCOMPARE(reader.acquire(), InstanceLock::Result::Acquired);
        InstanceLock writer(library.path());
        QCOMPARE(writer.acquire(), InstanceLock::Result::HeldElsewhere);
    }
}

void TestStartupPieces::runtimeLockLeftBehindIsTakenOver_data()
{
    QTest::addColumn<bool>("empty"); // killed between creating the lock file and writing into it
    // clang-format off
    QTest::newRow("a dead copy's lock file") << false;
    QTest::newRow("an empty lock file") << true;
    // clang-format on
}

void TestStartupPieces::runtimeLockLeftBehindIsTakenOver()
{
    QFETCH(bool, empty);
    qputenv("LEXIVOX_TEST_LOCK_REFUSED", "folder,file");
    const auto unset = qScopeGuard([] { qunsetenv("LEXIVOX_TEST_LOCK_REFUSED"); });
    QTemporaryDir library;
    QString path;
    {
        InstanceLock ended(library.path());
        QCOMPARE(ended.acquire(), InstanceLock::Result::Acquired);
        path = ended.lockFilePath();
    }
    QVERIFY(!QFile::exists(path));

    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QVERIFY(writeBytes(path, empty ? QByteArray() : QByteArray::number(deadPid) + "\nlexivox\n" +
                                                        QSysInfo::machineHostName().toUtf8() + "\n"));
    if (empty) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    InstanceLock afterCrash(library.path());
    QCOMPARE(afterCrash.acquire(), InstanceLock::Result::Acquired);
    InstanceLock secondCopy(library.path());
    QCOMPARE(secondCopy.acquire(), InstanceLock::Result::HeldElsewhere);
}

void TestStartupPieces::recoveryScramblesOnlyClearMedia()
{
    QTemporaryDir library;
    QTemporaryDir outside;
    const QDir dir(library.path());
    QVERIFY(dir.mkpath(QStringLiteral("pics")));
    QVERIFY(dir.mkpath(QStringLiteral("Voice")));
    QVERIFY(dir.mkpath(QStringLiteral("other")));
    const QByteArray jpeg = makeJpeg(QSize(8, 6), QStringLiteral("a"));
    const QByteArray wav = makeWav(QStringLiteral("a"));
    const QByteArray text("notes about the pictures, of no known format");

    const QString clearPicture = dir.filePath(QStringLiteral("pics/apple.jpg"));
    const QString clearVoice = dir.filePath(QStringLiteral("Voice/apple.WAV"));
    const QString scrambledPicture = dir.filePath(QStringLiteral("pics/pear.jpg"));
    const QString unknown = dir.filePath(QStringLiteral("pics/notes.txt"));
    const QString elsewhere = dir.filePath(QStringLiteral("other/plum.jpg"));
    const QString outsideTarget = QDir(outside.path()).filePath(QStringLiteral("outside.jpg"));
    QVERIFY(writeBytes(clearPicture, jpeg));
    QVERIFY(writeBytes(clearVoice, wav));
    QVERIFY(writeBytes(scrambledPicture, scrambledCopy(jpeg)));
    QVERIFY(writeBytes(unknown, text));
    QVERIFY(writeBytes(elsewhere, jpeg));
    QVERIFY(writeBytes(outsideTarget, jpeg));
    QVERIFY(QFile::link(outsideTarget, dir.filePath(QStringLiteral("pics/link.jpg"))));

    const MediaRecovery recovery = scrambleClearMedia(scrambler::LibraryFiles(testsupport::openFolder(library.path())));

    QVERIFY(recovery.failures.isEmpty());
    QCOMPARE(recovery.scrambled.size(), 2);
    QCOMPARE(readBytes(clearPicture), scrambledCopy(jpeg));
    QCOMPARE(readBytes(clearVoice), scrambledCopy(wav));
    QCOMPARE(readBytes(scrambledPicture), scrambledCopy(jpeg));
    QCOMPARE(readBytes(unknown), text);
    QCOMPARE(readBytes(elsewhere), jpeg);
    QCOMPARE(readBytes(outsideTarget), jpeg);
}

void TestStartupPieces::terminationSignalsArriveInTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    // clang-format off
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    // clang-format on
}

void TestStartupPieces::terminationSignalsArriveInTheEventLoop()
{
    QFETCH(int, signalNumber);
    // Must exist before the signal is raised, because the default action of these signals ends the
    // process.
    TerminationSignals termination;
    QVERIFY(termination.isActive());
    QSignalSpy requested(&termination, &TerminationSignals::requested);
    QCOMPARE(std::raise(signalNumber), 0);
    // The handler only notes the signal; the request comes from the event loop.
    QCOMPARE(requested.size(), 0);
    // 5000 ms is an upper limit; wait() returns as soon as the first request arrives.
    QVERIFY(requested.wait(5000));
    QCOMPARE(requested.at(0).at(0).toInt(), signalNumber);
}

QTEST_GUILESS_MAIN(TestStartupPieces)
#include "tst_StartupPieces.moc"
