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
using testsupport::waitUntilStudying;

namespace {

constexpr int kWait = testsupport::kProgramWait;
const QString kFirstWord = u"apple"_s;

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
    environment.insert(u"QT_LOGGING_RULES"_s, u"lexivox.app.debug=true"_s);
    return environment;
}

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
    QTRY_VERIFY2_WITH_TIMEOUT((said += process.readAllStandardError()).contains("studying book"), said.constData(),
                              kWait);
    QVERIFY2(said.contains("read-only"), said.constData());
    QVERIFY2(process.state() == QProcess::Running, said.constData());
}

void endAndExpect(QProcess &process, int exitCode, QByteArray *said = nullptr)
{
    CHECKED(sendSignal(process, SIGTERM));
    QVERIFY(process.waitForFinished(kWait));
    const QByteArray errors = process.readAllStandardError();
    if (said)
        *said += errors;
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, errors.constData());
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
    QVERIFY(testsupport::snapshot(after) == atRest);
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
        QVERIFY(fullSnapshot(after) == whileRunning);
    }

    CHECKED(endAndExpect(first, 0));
    QCOMPARE(testsupport::filesNotScrambled(after), QStringList());
}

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
    QVERIFY(QFile::setPermissions(picture, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QByteArray said;
    CHECKED(endAndExpect(lexivox, 1, &said));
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
    QVERIFY(fullSnapshot(folder) == atRest);
    CHECKED(endAndExpect(first, 0));
    CHECKED(endAndExpect(second, 0));
    QVERIFY(fullSnapshot(folder) == atRest);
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
    QVERIFY(fullSnapshot(source) == before);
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
    QVERIFY(fullSnapshot(source) == atRest);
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
    QVERIFY(fullSnapshot(folder) == atRest);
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
    QVERIFY(fullSnapshot(folder) == atRest);
}

void TestLibraryFolderProcess::halfReplacedLibraryIsLeftAlone_data()
{
    QTest::addColumn<bool>("databaseAside"); // the build had set the old database aside when it stopped
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("in place") << false << false;
    QTest::newRow("in place, the database set aside") << true << false;
    QTest::newRow("read-only by the setting") << false << true;
    QTest::newRow("read-only, the database set aside") << true << true;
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
    QVERIFY(fullSnapshot(folder) == atRest);
}

QTEST_GUILESS_MAIN(TestLibraryFolderProcess)
#include "tst_LibraryFolderProcess.moc"
