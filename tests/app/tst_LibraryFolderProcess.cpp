// The lexivox program run as a separate process on a library folder that is
// renamed while it runs, and on libraries it may not write.
#include "core/Replacement.h"
#include "support/BindMount.h"
#include "support/Checked.h"
#include "support/LibraryFixture.h"
#include "support/ProgramRuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace lexivox;
using namespace Qt::StringLiterals;
using testsupport::ageFiles;
using testsupport::fullSnapshot;
using testsupport::LibraryFixture;
using testsupport::sendSignal;

namespace {

constexpr int kWait = testsupport::kProgramWait;
const QString kFirstWord = u"apple"_s;

// One unit of three words, each with media. The tests wait for "apple", the first of them; a
// caller may still change the fixture before writing it.
LibraryFixture threeWords()
{
    LibraryFixture fixture =
        LibraryFixture::oneUnit({{kFirstWord, u"苹果"_s}, {u"pear"_s, u"梨"_s}, {u"plum"_s, u"李子"_s}});
    fixture.addMediaForEveryWord();
    return fixture;
}

// Each test function's runs keep their lock files in a runtime folder of their
// own, so that no lock left by another suite's killed run can meet them.
std::unique_ptr<QTemporaryDir> g_runtime;

// The session says when it shows its first word (lexivox.app at debug level).
QProcessEnvironment programEnvironment(const QString &runtimeFolder = {})
{
    QProcessEnvironment environment = testsupport::programEnvironment(runtimeFolder);
    // Replaces any logging rules already in the environment. Without the debug messages
    // waitUntilReadOnly would wait in vain for "studying book".
    environment.insert(u"QT_LOGGING_RULES"_s, u"lexivox.app.debug=true"_s);
    return environment;
}

// While it starts, the program shows its first word more than once (the
// book's selection shows it, then the first activation shows it again), each
// time scrambling and clearing its files: a look at the files is fair only
// once it has said that it studies.
void waitUntilStudying(QProcess &process, const QString &folder, const QString &english)
{
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT((said += process.readAllStandardError()).contains("studying book"), said.constData(),
                              kWait);
    CHECKED(testsupport::waitUntilStudying(process, folder, english));
}

// Options in `extra` go before the library folder on the command line.
void startLexivox(QProcess &process, const QString &libraryFolder, const QStringList &extra = {})
{
    process.setProcessEnvironment(programEnvironment(g_runtime->path()));
    process.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"), extra + QStringList{libraryFolder});
    QVERIFY2(process.waitForStarted(kWait), qPrintable(process.errorString()));
}

// Waits until the program has said on stderr that it reads the library
// read-only (it runs with --verbose) and then shows its first word, keeping
// what it said in `said`.
void waitUntilReadOnly(QProcess &process, QByteArray &said)
{
    // Nothing changes on disk in a read-only run, so the program's own output has to show that it
    // got this far. Each read empties the buffer, hence the joining in `said`.
    QTRY_VERIFY2_WITH_TIMEOUT((said += process.readAllStandardError()).contains("studying book"), said.constData(),
                              kWait);
    QVERIFY2(said.contains("read-only"), said.constData());
    // A program that printed both messages and then quit would pass the checks above.
    QVERIFY2(process.state() == QProcess::Running, said.constData());
}

// Ends the program with SIGTERM and expects an orderly exit with `exitCode`. What is left on
// stderr is added to `said`, so the caller can search the output of the whole run.
void endAndExpect(QProcess &process, int exitCode, QByteArray *said = nullptr)
{
    CHECKED(sendSignal(process, SIGTERM));
    QVERIFY(process.waitForFinished(kWait));
    const QByteArray errors = process.readAllStandardError();
    // Done before the checks, so the caller has the output even when one of them fails.
    if (said)
        *said += errors;
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, errors.constData());
}

// Runs the library tool to its end, under `runtime` as its runtime folder.
int runTool(const QStringList &arguments, const QString &runtime, QByteArray *said = nullptr,
            const QStringList &prefix = {}, const QProcessEnvironment &extra = {})
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(extra);
    tool.setProcessEnvironment(environment);
    const QString path = QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library");
    if (prefix.isEmpty())
        tool.start(path, arguments);
    else
        tool.start(prefix.first(), prefix.mid(1) + QStringList{path} + arguments);
    if (!tool.waitForFinished(kWait))
        return -1;
    if (said)
        *said = tool.readAllStandardError() + tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : 128 + SIGKILL;
}

// A user other than root to run the program as, made once; empty where none can be.
QString otherUser()
{
    const QString runuser = QStandardPaths::findExecutable(u"runuser"_s);
    const QString useradd = QStandardPaths::findExecutable(u"useradd"_s);
    if (::geteuid() != 0 || runuser.isEmpty() || useradd.isEmpty())
        return {};
    const QString user = u"lexivox-reader"_s;
    const auto quietly = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(kWait) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    if (quietly(u"id"_s, {u"-u"_s, user}) != 0)
        quietly(useradd, {u"--system"_s, u"--no-create-home"_s, user});
    return quietly(u"id"_s, {u"-u"_s, user}) == 0 ? user : QString();
}

} // namespace

class TestLibraryFolderProcess : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_runtime = std::make_unique<QTemporaryDir>(); }
    void cleanup() { g_runtime.reset(); }
    void renamedFolderGetsEveryFileBack();
    void secondCopyOnTheNewPathIsRefused();
    void failedFlipAfterTheMoveIsReported();
    void readOnlySettingWritesNothingWithTwoCopies();
    void foundClearOnAReadOnlyFolder();
    void readOnlyMount();
    void folderOfAnotherUser();
    void halfReplacedLibraryIsLeftAlone_data();
    void secondCopyUnderAnotherRuntimeFolderOrUser_data();
    void secondCopyUnderAnotherRuntimeFolderOrUser();
    void toolWaitsForTheProgram_data();
    void toolWaitsForTheProgram();
    void killedWhileTakingTheLock_data();
    void killedWhileTakingTheLock();
    void lockWhereTheFolderCannotBeLocked_data();
    void lockWhereTheFolderCannotBeLocked();
    void lockOnAFuseMount();
    void halfReplacedLibraryIsLeftAlone();
};

void TestLibraryFolderProcess::renamedFolderGetsEveryFileBack()
{
    QTemporaryDir root;
    const QString before = root.filePath(u"library"_s);
    const QString after = root.filePath(u"moved/elsewhere"_s);
    QVERIFY(!threeWords().write(before));
    CHECKED(ageFiles(before));
    const auto atRest = testsupport::snapshot(before);

    // The lock is held on the folder itself: nothing is written for it.
    const QDir runtime(g_runtime->path());

    QProcess lexivox;
    CHECKED(startLexivox(lexivox, before));
    CHECKED(waitUntilStudying(lexivox, before, kFirstWord));
    QCOMPARE(runtime.entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(QDir().mkpath(root.filePath(u"moved"_s)));
    QVERIFY(QDir().rename(before, after));
    CHECKED(endAndExpect(lexivox, 0));
    QCOMPARE(runtime.entryList(QDir::Files), QStringList());
    QVERIFY(!QFileInfo::exists(before));
    QCOMPARE(testsupport::filesNotScrambled(after), QStringList());
    QCOMPARE(testsupport::snapshot(after), atRest);
}

void TestLibraryFolderProcess::secondCopyOnTheNewPathIsRefused()
{
    QTemporaryDir root;
    const QString before = root.filePath(u"library"_s);
    const QString after = root.filePath(u"renamed"_s);
    const QString link = root.filePath(u"link"_s);
    QVERIFY(!threeWords().write(before));
    CHECKED(ageFiles(before));

    QProcess first;
    CHECKED(startLexivox(first, before));
    CHECKED(waitUntilStudying(first, before, kFirstWord));
    QVERIFY(QDir().rename(before, after));
    QVERIFY(QFile::link(after, link));
    const auto whileRunning = fullSnapshot(after);

    for (const QString &path : {after, link}) {
        QProcess second;
        CHECKED(startLexivox(second, path));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()).contains("already running"), kWait);
        CHECKED(endAndExpect(second, 1));
        QCOMPARE(fullSnapshot(after), whileRunning);
    }

    CHECKED(endAndExpect(first, 0));
    QCOMPARE(testsupport::filesNotScrambled(after), QStringList());
}

// One file cannot be put back after the rename. The program has to say which one, end with code 1
// and still put back all the others.
void TestLibraryFolderProcess::failedFlipAfterTheMoveIsReported()
{
    QTemporaryDir root;
    const QString before = root.filePath(u"library"_s);
    const QString after = root.filePath(u"renamed"_s);
    QVERIFY(!threeWords().write(before));
    CHECKED(ageFiles(before));

    QProcess lexivox;
    CHECKED(startLexivox(lexivox, before));
    CHECKED(waitUntilStudying(lexivox, before, kFirstWord));
    QVERIFY(QDir().rename(before, after));
    // A file marked read-only is never flipped, whoever runs the program.
    const QString picture = testsupport::picturePath(after, kFirstWord);
    // The permission is taken away only once the word is being studied, so the picture is already
    // clear and it is the flip back that fails.
    QVERIFY(QFile::setPermissions(picture, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QByteArray said;
    CHECKED(endAndExpect(lexivox, 1, &said));
    // The message has to give the picture's path under "renamed", since the path it had at the
    // start leads nowhere now.
    QVERIFY2(said.contains(QFile::encodeName(picture)), said.constData());
    // Everything else went back.
    QCOMPARE(testsupport::filesNotScrambled(after), QStringList{u"Pics/apple.jpg"_s});
}

void TestLibraryFolderProcess::readOnlySettingWritesNothingWithTwoCopies()
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    CHECKED(testsupport::setReadOnlySetting(folder, true));
    CHECKED(ageFiles(folder));
    const auto atRest = fullSnapshot(folder);

    QProcess first;
    QProcess second;
    QByteArray saidFirst;
    QByteArray saidSecond;
    CHECKED(startLexivox(first, folder, {u"--verbose"_s}));
    CHECKED(startLexivox(second, folder, {u"--verbose"_s}));
    CHECKED(waitUntilReadOnly(first, saidFirst));
    CHECKED(waitUntilReadOnly(second, saidSecond));
    QVERIFY2(saidFirst.contains("readOnly=true"), saidFirst.constData());
    QVERIFY(!saidSecond.contains("already running"));
    QCOMPARE(fullSnapshot(folder), atRest);
    CHECKED(endAndExpect(first, 0));
    CHECKED(endAndExpect(second, 0));
    QCOMPARE(fullSnapshot(folder), atRest);
}

void TestLibraryFolderProcess::foundClearOnAReadOnlyFolder()
{
    // Files found already clear stay as they are, in memory as on disk. The
    // folder is a read-only bind mount where this test may make one, else one
    // the user may not write (not as root, who ignores that), else the setting.
    QTemporaryDir root;
    const QString source = root.filePath(u"library"_s);
    LibraryFixture fixture = threeWords();
    fixture.scramble = false;
    QVERIFY(!fixture.write(source));

    QString folder = source;
    std::optional<testsupport::BindMount> mount;
    if (::geteuid() == 0) {
        mount.emplace(source, root.filePath(u"mounted"_s));
        if (mount->makeReadOnly())
            folder = root.filePath(u"mounted"_s);
        else
            CHECKED(testsupport::setReadOnlySetting(source, true));
    } else {
        QVERIFY(QProcess::execute(u"chmod"_s, {u"-R"_s, u"a-w"_s, source}) == 0);
    }
    auto release = qScopeGuard([&] { QProcess::execute(u"chmod"_s, {u"-R"_s, u"u+w"_s, source}); });
    const auto before = fullSnapshot(source);

    QProcess lexivox;
    QByteArray said;
    CHECKED(startLexivox(lexivox, folder, {u"--verbose"_s}));
    CHECKED(waitUntilReadOnly(lexivox, said));
    CHECKED(endAndExpect(lexivox, 0, &said));
    QVERIFY2(!said.contains("Cannot"), said.constData());
    QCOMPARE(fullSnapshot(source), before);
}

void TestLibraryFolderProcess::readOnlyMount()
{
    if (::geteuid() != 0)
        QSKIP("making a read-only bind mount needs root");
    QTemporaryDir root;
    const QString source = root.filePath(u"source"_s);
    const QString mounted = root.filePath(u"mounted"_s);
    QVERIFY(!threeWords().write(source));
    testsupport::BindMount mount(source, mounted);
    if (!mount.bound())
        QSKIP("this machine does not allow bind mounts");
    if (!mount.makeReadOnly())
        QSKIP("this machine does not allow making a bind mount read-only");
    const auto atRest = fullSnapshot(source);

    QProcess lexivox;
    QByteArray said;
    CHECKED(startLexivox(lexivox, mounted, {u"--verbose"_s}));
    CHECKED(waitUntilReadOnly(lexivox, said));
    QVERIFY2(said.contains("mounted read-only"), said.constData());
    CHECKED(endAndExpect(lexivox, 0, &said));
    QVERIFY2(!said.contains("Cannot"), said.constData());
    QCOMPARE(fullSnapshot(source), atRest);
}

void TestLibraryFolderProcess::folderOfAnotherUser()
{
    // Root ignores permission bits: the program runs as a user who may only
    // read the folder.
    const QString runuser = QStandardPaths::findExecutable(u"runuser"_s);
    const QString useradd = QStandardPaths::findExecutable(u"useradd"_s);
    if (::geteuid() != 0 || runuser.isEmpty() || useradd.isEmpty())
        QSKIP("needs root with runuser and useradd to run the program as another user");
    const QString user = u"lexivox-reader"_s;
    auto quietly = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(kWait) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    if (quietly(u"id"_s, {u"-u"_s, user}) != 0)
        quietly(useradd, {u"--system"_s, u"--no-create-home"_s, user});
    if (quietly(u"id"_s, {u"-u"_s, user}) != 0)
        QSKIP("cannot make a user to run the program as");

    // A folder the other user can reach and read, but not write.
    QTemporaryDir root(u"/tmp/lexivox-shared-XXXXXX"_s);
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    QVERIFY(QProcess::execute(u"chmod"_s, {u"-R"_s, u"go=rX"_s, folder}) == 0);
    const auto atRest = fullSnapshot(folder);

    // The build folder may lie where the other user cannot reach: the program
    // runs from a copy beside the library.
    const QString programCopy = root.filePath(u"lexivox"_s);
    QVERIFY(QFile::copy(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"), programCopy));
    QVERIFY(QFile::setPermissions(programCopy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));

    QProcess lexivox;
    QProcessEnvironment environment = programEnvironment();
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    lexivox.setProcessEnvironment(environment);
    lexivox.start(runuser, {u"-u"_s, user, u"--"_s, programCopy, u"--verbose"_s, folder});
    QVERIFY(lexivox.waitForStarted(kWait));
    QByteArray said;
    CHECKED(waitUntilReadOnly(lexivox, said));
    QVERIFY2(said.contains("may not write"), said.constData());
    QCOMPARE(fullSnapshot(folder), atRest);
    // The request to end goes to the program itself; runuser then ends with
    // the program's exit code.
    const QString pid = QString::number(lexivox.processId());
    QFile children(u"/proc/%1/task/%1/children"_s.arg(pid));
    QVERIFY(children.open(QIODevice::ReadOnly));
    const pid_t program =
        static_cast<pid_t>(QString::fromLatin1(children.readAll()).trimmed().section(u' ', 0, 0).toInt());
    QVERIFY(program > 0);
    QCOMPARE(::kill(program, SIGTERM), 0);
    QVERIFY(lexivox.waitForFinished(kWait));
    said += lexivox.readAllStandardError();
    QCOMPARE(lexivox.exitStatus(), QProcess::NormalExit);
    QVERIFY2(lexivox.exitCode() == 0, said.constData());
    QCOMPARE(fullSnapshot(folder), atRest);
}

void TestLibraryFolderProcess::halfReplacedLibraryIsLeftAlone_data()
{
    QTest::addColumn<bool>("databaseAside"); // the build had set the old database aside when it stopped
    QTest::addColumn<bool>("readOnly");
    // clang-format off
    QTest::newRow("in place") << false << false;
    QTest::newRow("in place, the database set aside") << true << false;
    QTest::newRow("read-only by the setting") << false << true;
    QTest::newRow("read-only, the database set aside") << true << true;
    // clang-format on
}

void TestLibraryFolderProcess::halfReplacedLibraryIsLeftAlone()
{
    QFETCH(bool, databaseAside);
    QFETCH(bool, readOnly);
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    if (readOnly)
        CHECKED(testsupport::setReadOnlySetting(folder, true));
    // What a build over the library leaves when it is stopped among its moves.
    const QDir work(QDir(folder).filePath(layout::kReplacementWorkFolder));
    QVERIFY(work.mkpath(u"old"_s) && work.mkpath(u"new"_s));
    if (databaseAside)
        QVERIFY(QDir().rename(QDir(folder).filePath(layout::kDatabaseFileName),
                              work.filePath(u"old/"_s + layout::kDatabaseFileName)));
    QFile record(QDir(folder).filePath(layout::kReplacementRecord));
    QVERIFY(record.open(QIODevice::WriteOnly));
    record.close();
    CHECKED(ageFiles(folder));
    const auto atRest = fullSnapshot(folder);

    QProcess lexivox;
    CHECKED(startLexivox(lexivox, folder, {u"--verbose"_s}));
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (said += lexivox.readAllStandardError()).contains("this library is being replaced; run lexivox-library repair"),
        said.constData(), kWait);
    CHECKED(endAndExpect(lexivox, 1, &said));
    QVERIFY2(!said.contains("no word library") && !said.contains("studying"), said.constData());
    QCOMPARE(fullSnapshot(folder), atRest);
}

void TestLibraryFolderProcess::secondCopyUnderAnotherRuntimeFolderOrUser_data()
{
    QTest::addColumn<bool>("asAnotherUser"); // the second copy runs as a user who may only read the library
    // clang-format off
    QTest::newRow("another runtime folder") << false;
    QTest::newRow("another user") << true;
    // clang-format on
}

void TestLibraryFolderProcess::secondCopyUnderAnotherRuntimeFolderOrUser()
{
    QFETCH(bool, asAnotherUser);
    const QString user = asAnotherUser ? otherUser() : QString();
    if (asAnotherUser && user.isEmpty())
        QSKIP("needs root with runuser and useradd to run the program as another user");
    // A folder another user can reach and read (not write), with a copy of the program.
    QTemporaryDir root(u"/tmp/lexivox-shared-XXXXXX"_s);
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    QVERIFY(QProcess::execute(u"chmod"_s, {u"-R"_s, u"go=rX"_s, folder}) == 0);
    CHECKED(ageFiles(folder));
    const QString programCopy = root.filePath(u"lexivox"_s);
    QVERIFY(QFile::copy(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"), programCopy));
    QVERIFY(QFile::setPermissions(programCopy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                   QFile::ReadOther | QFile::ExeOther));

    QProcess first;
    CHECKED(startLexivox(first, folder));
    CHECKED(waitUntilStudying(first, folder, kFirstWord));
    const auto whileRunning = fullSnapshot(folder);

    QTemporaryDir otherRuntime;
    QProcess second;
    QProcessEnvironment environment = programEnvironment(otherRuntime.path());
    if (asAnotherUser)
        environment.remove(u"XDG_RUNTIME_DIR"_s); // as sudo and runuser leave it: the temporary folder
    second.setProcessEnvironment(environment);
    if (asAnotherUser)
        second.start(QStandardPaths::findExecutable(u"runuser"_s), {u"-u"_s, user, u"--"_s, programCopy, folder});
    else
        second.start(programCopy, {folder});
    QVERIFY(second.waitForStarted(kWait));
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT((said += second.readAllStandardError()).contains("already running"), said.constData(),
                              kWait);
    // The holder is named, by the system's word.
    QVERIFY2(said.contains(u"(lexivox, process %1)"_s.arg(first.processId()).toUtf8()), said.constData());
    if (asAnotherUser) {
        QFile children(u"/proc/%1/task/%1/children"_s.arg(second.processId()));
        QVERIFY(children.open(QIODevice::ReadOnly));
        QCOMPARE(::kill(pid_t(QString::fromLatin1(children.readAll()).trimmed().section(u' ', 0, 0).toInt()), SIGTERM),
                 0);
        QVERIFY(second.waitForFinished(kWait));
    } else {
        CHECKED(endAndExpect(second, 1));
    }
    QCOMPARE(fullSnapshot(folder), whileRunning);
    CHECKED(endAndExpect(first, 0));
    QCOMPARE(testsupport::filesNotScrambled(folder), QStringList());
}

void TestLibraryFolderProcess::toolWaitsForTheProgram_data()
{
    QTest::addColumn<QString>("command");
    // clang-format off
    QTest::newRow("repair") << u"repair"_s;
    QTest::newRow("import-database") << u"import-database"_s;
    QTest::newRow("build") << u"build"_s;
    // clang-format on
}

void TestLibraryFolderProcess::toolWaitsForTheProgram()
{
    QFETCH(QString, command);
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    CHECKED(ageFiles(folder));
    // What the tool would put in: a database, a source folder.
    const QString edited = root.filePath(u"edited.mdb"_s);
    QVERIFY(QFile::copy(testsupport::databasePath(folder), edited));
    const QString source = root.filePath(u"source"_s);
    QVERIFY(QDir().mkpath(source));
    QFile words(QDir(source).filePath(u"words.tsv"_s));
    QVERIFY(words.open(QIODevice::WriteOnly));
    words.write("book\tunit\tenglish\tchinese\nB\tU\tfig\t无花果\n");
    words.close();

    QProcess lexivox;
    CHECKED(startLexivox(lexivox, folder));
    CHECKED(waitUntilStudying(lexivox, folder, kFirstWord));
    // By their bytes: the program itself may rewrite a file's head with the same bytes meanwhile.
    const auto whileRunning = testsupport::snapshot(folder);

    QTemporaryDir otherRuntime;
    const QStringList arguments = command == u"repair"_s            ? QStringList{command, folder}
                                  : command == u"import-database"_s ? QStringList{command, folder, edited}
                                                                    : QStringList{command, source, folder};
    QByteArray said;
    QCOMPARE(runTool(arguments, otherRuntime.path(), &said), 1);
    QVERIFY2(said.contains("running") || said.contains("at work"), said.constData());
    QCOMPARE(testsupport::snapshot(folder), whileRunning);
    CHECKED(endAndExpect(lexivox, 0));
    // Once the program has ended, the same command goes ahead.
    QCOMPARE(runTool(arguments, otherRuntime.path(), &said), 0);
}

void TestLibraryFolderProcess::killedWhileTakingTheLock_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("inject"); // strace's injection: SIGKILL at that call
    // clang-format off
    QTest::newRow("program, at the lock") << u"program"_s << u"flock:signal=KILL"_s;
    QTest::newRow("program, just after it") << u"program"_s << u"flock:retval=0:signal=KILL"_s;
    QTest::newRow("repair, at the lock") << u"repair"_s << u"flock:signal=KILL"_s;
    QTest::newRow("repair, just after it") << u"repair"_s << u"flock:retval=0:signal=KILL"_s;
    QTest::newRow("a lock file of the earlier kind, empty") << u"left"_s << QString();
    // clang-format on
}

void TestLibraryFolderProcess::killedWhileTakingTheLock()
{
    QFETCH(QString, who);
    QFETCH(QString, inject);
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (!inject.isEmpty() && strace.isEmpty())
        QSKIP("needs strace to stop a process at its lock");
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    const QStringList prefix{strace, u"-f"_s, u"-qq"_s, u"-o"_s, u"/dev/null"_s, u"-e"_s, u"trace=flock"_s,
                             u"-e"_s, u"inject="_s + inject};
    if (who == u"program"_s) {
        QProcess killed;
        killed.setProcessEnvironment(programEnvironment(g_runtime->path()));
        killed.start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"),
                                                                 folder});
        QVERIFY(killed.waitForFinished(kWait));
        QVERIFY2(!killed.readAllStandardError().contains("studying"), "the program got past its lock");
    } else if (who == u"repair"_s) {
        QCOMPARE(runTool({u"repair"_s, folder}, g_runtime->path(), nullptr, prefix), 128 + SIGKILL);
    } else {
        // The runtime folder's lock of an earlier version, left empty by a kill.
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QFile left(QDir(g_runtime->path()).filePath(u"lexivox-%1-%2.lock"_s.arg(quint64(st.st_dev)).arg(quint64(st.st_ino))));
        QVERIFY(left.open(QIODevice::WriteOnly));
    }
    // Nothing stands in the way of the next run or the next repair.
    QByteArray said;
    QCOMPARE(runTool({u"repair"_s, folder}, g_runtime->path(), &said), 0);
    CHECKED(ageFiles(folder));
    QProcess next;
    CHECKED(startLexivox(next, folder));
    CHECKED(waitUntilStudying(next, folder, kFirstWord));
    CHECKED(endAndExpect(next, 0));
    QCOMPARE(testsupport::filesNotScrambled(folder), QStringList());
}

void TestLibraryFolderProcess::lockWhereTheFolderCannotBeLocked_data()
{
    QTest::addColumn<QString>("refused"); // a test seam: what the file system refuses
    QTest::addColumn<bool>("madeByTheTool");     // repair ran first and made .lexivox-lock
    QTest::addColumn<bool>("acrossRuntimeFolders"); // the second copy is refused under another runtime folder too
    QTest::addColumn<QString>("note");
    // clang-format off
    QTest::newRow("flock refused, .lexivox-lock made") << u"folder"_s << true << true << u"its file .lexivox-lock"_s;
    QTest::newRow("flock refused, no .lexivox-lock") << u"folder"_s << false << false << u"holds only for this user"_s;
    QTest::newRow("both refused") << u"folder,file"_s << true << false << u"holds only for this user"_s;
    // clang-format on
}

void TestLibraryFolderProcess::lockWhereTheFolderCannotBeLocked()
{
    QFETCH(QString, refused);
    QFETCH(bool, madeByTheTool);
    QFETCH(bool, acrossRuntimeFolders);
    QFETCH(QString, note);
    QTemporaryDir root;
    const QString folder = root.filePath(u"library"_s);
    QVERIFY(!threeWords().write(folder));
    QProcessEnvironment seam;
    seam.insert(u"LEXIVOX_TEST_LOCK_REFUSED"_s, refused);
    if (madeByTheTool) {
        QByteArray toolSaid;
        QCOMPARE(runTool({u"repair"_s, folder}, g_runtime->path(), &toolSaid, {}, seam), 0);
        QVERIFY2(toolSaid.contains("the library folder cannot be locked"), toolSaid.constData());
    }
    QCOMPARE(QFileInfo::exists(QDir(folder).filePath(u".lexivox-lock"_s)), madeByTheTool);
    CHECKED(ageFiles(folder));

    QProcess first;
    QProcessEnvironment environment = programEnvironment(g_runtime->path());
    environment.insert(seam);
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"), {folder});
    QByteArray firstSaid;
    QTRY_VERIFY2_WITH_TIMEOUT((firstSaid += first.readAllStandardError()).contains("studying book"),
                              firstSaid.constData(), kWait);
    QVERIFY2(firstSaid.contains(note.toUtf8()), firstSaid.constData());
    // The empty .lexivox-lock has no form to be in.
    const auto clearFiles = [&folder] {
        QStringList clear = testsupport::filesNotScrambled(folder);
        clear.removeAll(u".lexivox-lock"_s);
        return clear;
    };
    QTRY_COMPARE_WITH_TIMEOUT(clearFiles(), testsupport::clearWhileStudying(kFirstWord), kWait);
    // The tool makes .lexivox-lock even when it is then refused; nothing else changes.
    const auto filesOf = [&folder] {
        auto files = fullSnapshot(folder);
        files.erase(u".lexivox-lock"_s);
        return files;
    };
    const auto whileRunning = filesOf();

    QTemporaryDir otherRuntime;
    for (const QString &runtime : {g_runtime->path(), otherRuntime.path()}) {
        if (runtime != g_runtime->path() && !acrossRuntimeFolders)
            continue;
        QProcess second;
        QProcessEnvironment secondEnvironment = programEnvironment(runtime);
        secondEnvironment.insert(seam);
        second.setProcessEnvironment(secondEnvironment);
        second.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"), {folder});
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += second.readAllStandardError()).contains("already running"),
                                  said.constData(), kWait);
        CHECKED(endAndExpect(second, 1));
        QCOMPARE(runTool({u"repair"_s, folder}, runtime, &said, {}, seam), 1);
        QVERIFY(filesOf() == whileRunning);
    }
    CHECKED(endAndExpect(first, 0));
    QCOMPARE(clearFiles(), QStringList());
}

void TestLibraryFolderProcess::lockOnAFuseMount()
{
    // A FUSE file system (bindfs) passes flock() on to the kernel's own locks.
    const QString bindfs = QStandardPaths::findExecutable(u"bindfs"_s);
    const QString fusermount = QStandardPaths::findExecutable(u"fusermount"_s);
    if (bindfs.isEmpty() || fusermount.isEmpty() || !QFileInfo::exists(u"/dev/fuse"_s))
        QSKIP("needs bindfs and /dev/fuse for a FUSE mount");
    QTemporaryDir root;
    const QString source = root.filePath(u"source"_s);
    const QString mounted = root.filePath(u"mounted"_s);
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(mounted));
    QVERIFY(!threeWords().write(QDir(source).filePath(u"library"_s)));
    if (QProcess::execute(bindfs, {source, mounted}) != 0)
        QSKIP("no FUSE mount can be made here");
    const auto unmount = qScopeGuard([&] { QProcess::execute(fusermount, {u"-u"_s, mounted}); });
    const QString folder = QDir(mounted).filePath(u"library"_s);
    // The files are looked at beneath the mount, past the attributes FUSE keeps for a while.
    const QString beneath = QDir(source).filePath(u"library"_s);

    QProcess first;
    CHECKED(startLexivox(first, folder));
    QByteArray firstSaid;
    QTRY_VERIFY2_WITH_TIMEOUT((firstSaid += first.readAllStandardError()).contains("studying book"),
                              firstSaid.constData(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::filesNotScrambled(beneath), testsupport::clearWhileStudying(kFirstWord),
                              kWait);
    const auto whileRunning = testsupport::snapshot(beneath);
    QTemporaryDir otherRuntime;
    QProcess second;
    second.setProcessEnvironment(programEnvironment(otherRuntime.path()));
    second.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"), {folder});
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT((said += second.readAllStandardError()).contains("already running"), said.constData(),
                              kWait);
    QVERIFY2(!said.contains("cannot be locked"), said.constData());
    CHECKED(endAndExpect(second, 1));
    QCOMPARE(runTool({u"repair"_s, folder}, otherRuntime.path()), 1);
    QCOMPARE(testsupport::snapshot(beneath), whileRunning);
    CHECKED(endAndExpect(first, 0));
    QCOMPARE(testsupport::filesNotScrambled(beneath), QStringList());
}

QTEST_GUILESS_MAIN(TestLibraryFolderProcess)
#include "tst_LibraryFolderProcess.moc"
