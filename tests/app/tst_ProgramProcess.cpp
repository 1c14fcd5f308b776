#include "support/Checked.h"
#include "support/LibraryFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

using namespace lexivox;
using testsupport::LibraryFixture;

// The lexivox program as a user meets it on a terminal: its command line, the
// messages of a folder that holds no library in both languages, and the lock
// files it leaves (none) after it ends normally.
namespace {

// Milliseconds, used as the upper limit for a message as well as for the end of a run; a run that
// is quicker does not wait it out.
constexpr int kWait = 20000;

QString program()
{
    return QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox");
}

// A run in `language` ("zh_CN.UTF-8", "en_US.UTF-8"): the locale comes from
// LANG alone, as on a desktop; the lock goes into `runtimeFolder`.
void configure(QProcess &process, const QString &language, const QString &runtimeFolder = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These variables take precedence over LANG for messages, so one inherited from the tester's
    // session would override the language asked for.
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_MESSAGES"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LANG"), language);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    // Without a runtime folder of its own the program keeps the inherited one, which is enough for
    // tests that do not look at locks.
    if (!runtimeFolder.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    process.setProcessEnvironment(environment);
}

void sendSignal(QProcess &process, int signalNumber)
{
    // Needs a running process: processId is 0 for one that is not, and kill with 0 would signal
    // the process group of the test itself.
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signalNumber), 0);
}

// Waits for `expected` on stderr while the program's box is up, then ends the
// box as a request to end would; the run ends normally with exit 1.
void expectBoxAndStderr(QProcess &process, const QString &expected)
{
    QByteArray said;
    // Each poll adds what has arrived since the last one, because reading takes the bytes out of
    // the process's buffer. The whole is decoded anew at each poll, so a Chinese character split
    // between two reads is still recognised in the end.
    QTRY_VERIFY2_WITH_TIMEOUT((said += process.readAllStandardError(), QString::fromUtf8(said).contains(expected)),
                              qPrintable(QString::fromUtf8(said)), kWait);
    // The message must come while the box is still open, not as a last word on the way out.
    QCOMPARE(process.state(), QProcess::Running);
    CHECKED(sendSignal(process, SIGTERM));
    QVERIFY(process.waitForFinished(kWait));
    // A process killed by the signal would be reported as CrashExit; NormalExit shows that the
    // program handled SIGTERM itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
}

QStringList lockFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("lexivox-*.lock")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestProgramProcess : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void folderWithoutALibraryIsSaid_data();
    void folderWithoutALibraryIsSaid();
    void refusedLibraryIsSaidOnStderr();
    void noLockFileAfterNormalEnds();
};

void TestProgramProcess::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString en = QStringLiteral("en_US.UTF-8");
    const QString zh = QStringLiteral("zh_CN.UTF-8");
    // clang-format off
    QTest::newRow("help")             << QStringList{QStringLiteral("--help")} << en << 0 << QStringLiteral("Usage: ") << QString();
    QTest::newRow("help in Chinese")  << QStringList{QStringLiteral("--help")} << zh << 0 << QStringLiteral("显示此帮助") << QString();
    QTest::newRow("help, version")    << QStringList{QStringLiteral("--help")} << en << 0 << QStringLiteral("-v, --version  Show the version.") << QString();
    QTest::newRow("version")          << QStringList{QStringLiteral("--version")} << en << 0 << QStringLiteral("lexivox " LEXIVOX_VERSION) << QString();
    QTest::newRow("version, licence") << QStringList{QStringLiteral("--version")} << en << 0 << QStringLiteral("\nLicence: GPL-3.0-or-later (") << QString();
    QTest::newRow("licence, Chinese") << QStringList{QStringLiteral("--version")} << zh << 0 << QStringLiteral("许可证：GPL-3.0-or-later（") << QString();
    QTest::newRow("-v")               << QStringList{QStringLiteral("-v")} << en << 0 << QStringLiteral("lexivox " LEXIVOX_VERSION) << QString();
    QTest::newRow("two folders")      << QStringList{QStringLiteral("a"), QStringLiteral("b")} << en << 2 << QString() << QStringLiteral("Only one library folder");
    QTest::newRow("two, in Chinese")  << QStringList{QStringLiteral("a"), QStringLiteral("b")} << zh << 2 << QString() << QStringLiteral("只能指定一个单词库文件夹");
    QTest::newRow("unknown option")   << QStringList{QStringLiteral("--fullscreen")} << en << 2 << QString() << QStringLiteral("Usage: ");
    // clang-format on
}

void TestProgramProcess::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess lexivox;
    configure(lexivox, language);
    // No display at all: the command line is answered before one is needed.
    QProcessEnvironment environment = lexivox.processEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // processEnvironment returns a copy, so the removals count only once it is set back, and only
    // for a start that comes afterwards.
    lexivox.setProcessEnvironment(environment);
    lexivox.start(program(), arguments);
    QVERIFY(lexivox.waitForFinished(kWait));
    QCOMPARE(lexivox.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lexivox.exitCode(), exitCode);
    const QString stdoutText = QString::fromUtf8(lexivox.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(lexivox.readAllStandardError());
    // An expected text that is empty is contained in anything, so a row with an empty column
    // leaves that stream unchecked here; for successful runs stderr is compared exactly below.
    QVERIFY2(stdoutText.contains(out), qPrintable(stdoutText));
    QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
    if (exitCode == 0)
        QCOMPARE(stderrText, QString());
}

void TestProgramProcess::folderWithoutALibraryIsSaid_data()
{
    QTest::addColumn<QString>("argument"); // inside the temporary folder
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("missing, English")    << QStringLiteral("gone")  << QStringLiteral("en_US.UTF-8") << QStringLiteral("The folder %1 does not exist.");
    QTest::newRow("missing, Chinese")    << QStringLiteral("gone")  << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("文件夹 %1 不存在。");
    QTest::newRow("no library, English") << QStringLiteral("empty") << QStringLiteral("en_US.UTF-8") << QStringLiteral("There is no word library in %1");
    QTest::newRow("no library, Chinese") << QStringLiteral("empty") << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("%1 中没有单词库");
    QTest::newRow("source, English")     << QStringLiteral("source") << QStringLiteral("en_US.UTF-8") << QStringLiteral("%1 is a source folder");
    QTest::newRow("source, Chinese")     << QStringLiteral("source") << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("%1 是源文件夹");
    // clang-format on
}

void TestProgramProcess::folderWithoutALibraryIsSaid()
{
    QFETCH(QString, argument);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("empty")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("source")));
    QFile wordList(QDir(dir.path()).filePath(QStringLiteral("source/words.csv")));
    QVERIFY(wordList.open(QIODevice::WriteOnly));
    wordList.close();
    const QString folder = QDir(dir.path()).filePath(argument);
    QProcess lexivox;
    configure(lexivox, language);
    lexivox.start(program(), {folder});
    expectBoxAndStderr(lexivox, expected.arg(folder));
}

void TestProgramProcess::refusedLibraryIsSaidOnStderr()
{
    // A library the word library refuses (a wrong password): the box's message
    // is on stderr too, so a run without a visible screen says why it ended.
    QTemporaryDir dir;
    LibraryFixture fixture = LibraryFixture::oneUnit({{QStringLiteral("cat"), QStringLiteral("猫")}});
    fixture.settingsPassword = QStringLiteral("not the password");
    // A true result from write would mean an error, hence the negation: the library itself must be
    // written properly for the password to be the reason it is refused.
    QVERIFY(!fixture.write(dir.path()));
    QTemporaryDir runtime;
    QProcess lexivox;
    configure(lexivox, QStringLiteral("en_US.UTF-8"), runtime.path());
    lexivox.start(program(), {dir.path()});
    CHECKED(expectBoxAndStderr(lexivox, QStringLiteral("password")));
    QCOMPARE(lockFiles(runtime.path()), QStringList());
}

void TestProgramProcess::noLockFileAfterNormalEnds()
{
    QTemporaryDir dir;
    QVERIFY(!LibraryFixture::oneUnit({{QStringLiteral("cat"), QStringLiteral("猫")}}).write(dir.path()));
    QTemporaryDir runtime;

    // The lock is the kernel's, on the library folder itself, as the
    // system's list of locks shows it; no file is written for it.
    const auto held = [&dir] {
        struct stat st = {};
        QFile locks(QStringLiteral("/proc/locks"));
        if (::stat(QFile::encodeName(dir.path()).constData(), &st) != 0 || !locks.open(QIODevice::ReadOnly))
            return false;
        const QByteArray file = ':' + QByteArray::number(quint64(st.st_ino)) + ' ';
        for (const QByteArray &line : locks.readAll().split('\n')) {
            if (line.contains("FLOCK") && line.contains(file))
                return true;
        }
        return false;
    };
    QProcess first;
    configure(first, QStringLiteral("en_US.UTF-8"), runtime.path());
    first.start(program(), {dir.path()});
    QTRY_VERIFY_WITH_TIMEOUT(held(), kWait);

    // A second copy is refused and leaves the first one's lock alone.
    QProcess second;
    configure(second, QStringLiteral("en_US.UTF-8"), runtime.path());
    second.start(program(), {dir.path()});
    CHECKED(expectBoxAndStderr(second, QStringLiteral("already running")));
    QVERIFY(held());
    QCOMPARE(lockFiles(runtime.path()), QStringList());

    CHECKED(sendSignal(first, SIGTERM));
    QVERIFY(first.waitForFinished(kWait));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(!held());
    QCOMPARE(lockFiles(runtime.path()), QStringList());
}

// A QCoreApplication is enough for QProcess and the polling; the windows belong to the child
// processes.
QTEST_GUILESS_MAIN(TestProgramProcess)
#include "tst_ProgramProcess.moc"
