// Messages that say what happened to a file: the system's reason for a failed
// write, and what a database "file" is when it is no file at all.
#include "support/LibraryFixture.h"

#include "core/WriteBytes.h"
#include "library/WordLibrary.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lexivox;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 20000;

QString tool()
{
    return QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library");
}

// Runs the tool (or `program`); gives its exit code and what it wrote on stderr.
std::pair<int, QString> runTool(const QStringList &arguments, const QString &program = tool())
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kWait)) {
        process.kill();
        process.waitForFinished();
        return {-1, u"did not end"_s};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

class TestFileMessages : public QObject
{
    Q_OBJECT

private slots:
    void fullDeviceGivesTheSystemsReason();
    void buildOnAFullDisk();
    void databaseThatIsNoFile_data();
    void databaseThatIsNoFile();
};

void TestFileMessages::fullDeviceGivesTheSystemsReason()
{
    QFile full(u"/dev/full"_s);
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        QSKIP("no /dev/full here");
    const auto failed = writeAllBytes(full, QByteArray(4096, 'x'));
    QVERIFY(failed);
    QCOMPARE(*failed, u"No space left on device"_s);
}

void TestFileMessages::buildOnAFullDisk()
{
    QTemporaryDir root;
    const QString small = root.filePath(u"small"_s);
    QVERIFY(QDir().mkpath(small));
    // The demo's pictures and recordings are more than the 300 KB that fit.
    const QStringList build{u"build"_s, QStringLiteral(LEXIVOX_SOURCE_DIR "/demo"), small + u"/library"_s};
    std::pair<int, QString> result;
    const QByteArray target = QFile::encodeName(small);
    if (::geteuid() == 0 && ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=300k") == 0) {
        auto unmount = qScopeGuard([&] { ::umount2(target.constData(), MNT_DETACH); });
        result = runTool(build);
    } else {
        // Where this process may not mount: the small file system is mounted
        // in a user namespace of the tool's own.
        const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
        if (unshare.isEmpty())
            QSKIP("mounting a small file system needs root's mounts or unshare");
        constexpr int kNoMount = 97;
        result =
            runTool(QStringList{u"-Urm"_s, u"sh"_s, u"-c"_s,
                                u"mount -t tmpfs -o size=300k tmpfs \"$0\" || exit %1; exec \"$@\""_s.arg(kNoMount),
                                small, tool()} +
                        build,
                    unshare);
        if (result.first == kNoMount || result.second.startsWith(u"unshare:"_s))
            QSKIP("this machine allows neither a tmpfs mount here nor user namespaces");
    }
    const auto &[exitCode, said] = result;
    QCOMPARE(exitCode, 1);
    QVERIFY2(said.contains(u"No space left on device"_s), qPrintable(said));
    QVERIFY2(!said.contains(u"Unknown error"_s), qPrintable(said));
}

void TestFileMessages::databaseThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    // clang-format off
    QTest::newRow("FIFO") << u"fifo"_s << u"is a FIFO (named pipe), not a file"_s;
    QTest::newRow("folder") << u"folder"_s << u"is a folder, not a file"_s;
    QTest::newRow("device") << u"device"_s << u"is a device, not a file"_s;
    // clang-format on
}

void TestFileMessages::databaseThatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir library;
    auto fixture = testsupport::LibraryFixture::oneUnit({{u"apple"_s, u"苹果"_s}});
    fixture.writeDatabase = false;
    QVERIFY(!fixture.write(library.path()));
    const QString database = testsupport::databasePath(library.path());
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(database).constData(), 0644), 0);
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(database));
    else if (::symlink("/dev/zero", QFile::encodeName(database).constData()) != 0)
        QFAIL("cannot link the device");

    // The tool names what it is and never reads it (a FIFO would block, the
    // device would be read forever).
    const auto [exitCode, toolSaid] = runTool({u"tables"_s, database});
    QCOMPARE(exitCode, 1);
    QVERIFY2(toolSaid.contains(said), qPrintable(toolSaid));

    // The program's library too; it reaches no file through a link at all, so
    // the device's link is named as a link.
    library::WordLibrary wordLibrary(testsupport::openFolder(library.path()), lexivox::folder::AccessMode::InPlace,
                                     testsupport::kFixturePassword);
    const Status opened = wordLibrary.openLibrary();
    QVERIFY(opened);
    const QString expected = kind == u"device" ? u"is a symbolic link, not a file"_s : said;
    QVERIFY2(opened->message.contains(expected), qPrintable(opened->message));
    QVERIFY(wordLibrary.scrambleAll() == std::nullopt);
}

QTEST_GUILESS_MAIN(TestFileMessages)
#include "tst_FileMessages.moc"
