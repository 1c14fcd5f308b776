#include "support/Checked.h"
#include "support/LibraryFixture.h"
#include "support/ProgramRuns.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace lexivox;
using testsupport::ageFiles;
using testsupport::clearWhileStudying;
using testsupport::FixtureBook;
using testsupport::FixtureUnit;
using testsupport::LibraryFixture;
using testsupport::sendSignal;
using testsupport::waitUntilStudying;

namespace {

constexpr int kWait = testsupport::kProgramWait;

// The word tells its own place: wordOf(2, 1, 1) is "b2u1w1", the first word of book 2.
QString wordOf(int book, int unit, int word)
{
    return QStringLiteral("b%1u%2w%3").arg(book).arg(unit).arg(word);
}

// Two books of two units of two words, each word with its picture and recording.
LibraryFixture twoBooks(int lastBook = 1)
{
    std::vector<FixtureBook> books(2);
    for (int b = 1; b <= 2; ++b) {
        // Books count from 1 in names and words but from 0 in the vector.
        books[b - 1].name = QStringLiteral("Book %1").arg(b);
        for (int u = 1; u <= 2; ++u) {
            FixtureUnit unit{QStringLiteral("Unit %1.%2").arg(b).arg(u), {}};
            for (int w = 1; w <= 2; ++w)
                unit.words.push_back({wordOf(b, u, w), QStringLiteral("词%1").arg(w)});
            books[b - 1].units.push_back(unit);
        }
    }
    LibraryFixture fixture = LibraryFixture::fromBooks(books);
    // LastBook decides where the program starts: with 2 the tests expect b2u1w1 as the first word.
    testsupport::setValue(*fixture.table(QStringLiteral("FeatureTable")), 0, QStringLiteral("LastBook"), lastBook);
    fixture.addMediaForEveryWord();
    return fixture;
}

// Each test function's runs keep their lock files in a runtime folder of their
// own: a killed run's lock is left there, not in the folder every run shares.
std::unique_ptr<QTemporaryDir> g_runtime;

// A failed QVERIFY2 returns only from this helper, which is why callers wrap the call in CHECKED.
void startLexivox(QProcess &process, const QString &libraryFolder)
{
    process.setProcessEnvironment(testsupport::programEnvironment(g_runtime->path()));
    process.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox"), {libraryFolder});
    QVERIFY2(process.waitForStarted(kWait), qPrintable(process.errorString()));
}

void expectCleanEnd(QProcess &process)
{
    QVERIFY(process.waitForFinished(kWait));
    // A process that dies of a signal is reported as CrashExit, so this tells a handled request
    // from a plain kill.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

class TestLexivoxProcess : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row as well, so no row meets a lock left by the one before.
    void init() { g_runtime = std::make_unique<QTemporaryDir>(); }
    void cleanup() { g_runtime.reset(); }
    void endsCleanlyOnARequestToEnd_data();
    void endsCleanlyOnARequestToEnd();
    void nextStartRecoversAfterACrash_data();
    void nextStartRecoversAfterACrash();
    void secondCopyTouchesNoFile();
};

void TestLexivoxProcess::endsCleanlyOnARequestToEnd_data()
{
    QTest::addColumn<int>("signalNumber");
    // clang-format off
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    // clang-format on
}

void TestLexivoxProcess::endsCleanlyOnARequestToEnd()
{
    QFETCH(int, signalNumber);
    QTemporaryDir dir;
    QVERIFY(!twoBooks().write(dir.path()));
    CHECKED(ageFiles(dir.path()));
    const auto atRest = testsupport::snapshot(dir.path());

    QProcess lexivox;
    CHECKED(startLexivox(lexivox, dir.path()));
    CHECKED(waitUntilStudying(lexivox, dir.path(), wordOf(1, 1, 1)));
    CHECKED(sendSignal(lexivox, signalNumber));
    CHECKED(expectCleanEnd(lexivox));
    QCOMPARE(testsupport::snapshot(dir.path()), atRest);
}

void TestLexivoxProcess::nextStartRecoversAfterACrash_data()
{
    QTest::addColumn<int>("nextLastBook");
    // Same start: the word left clear becomes current again. Other start: the
    // word left clear is not visited by the next run at all.
    // clang-format off
    QTest::newRow("same starting word") << 1;
    QTest::newRow("other starting book") << 2;
    // clang-format on
}

void TestLexivoxProcess::nextStartRecoversAfterACrash()
{
    QFETCH(int, nextLastBook);
    QTemporaryDir dir;
    QVERIFY(!twoBooks().write(dir.path()));
    CHECKED(ageFiles(dir.path()));

    QProcess crashed;
    CHECKED(startLexivox(crashed, dir.path()));
    CHECKED(waitUntilStudying(crashed, dir.path(), wordOf(1, 1, 1)));
    // SIGKILL cannot be caught, so the program gets no chance to scramble its files again.
    CHECKED(sendSignal(crashed, SIGKILL));
    QVERIFY(crashed.waitForFinished(kWait));
    // Makes sure that the crash really left the word's files clear; without that the second run
    // would have nothing to recover.
    QCOMPARE(testsupport::filesNotScrambled(dir.path()), clearWhileStudying(wordOf(1, 1, 1)));

    QTemporaryDir other;
    if (nextLastBook != 1) {
        // Only the database changes (scrambled, as if put back by another run);
        // the media stay as the crash left them.
        QVERIFY(!twoBooks(nextLastBook).write(other.path()));
        const QString database = testsupport::databasePath(dir.path());
        // QFile::copy refuses to overwrite, so the old database has to go first.
        QVERIFY(QFile::remove(database));
        QVERIFY(QFile::copy(testsupport::databasePath(other.path()), database));
    }

    // Files were written since the first ageing, so it is done again before the next start.
    CHECKED(ageFiles(dir.path()));
    QProcess next;
    CHECKED(startLexivox(next, dir.path()));
    CHECKED(waitUntilStudying(next, dir.path(), wordOf(nextLastBook, 1, 1)));
    CHECKED(sendSignal(next, SIGTERM));
    CHECKED(expectCleanEnd(next));
    // In the "other starting book" row this includes the files of b1u1w1, which the second run
    // never shows.
    QCOMPARE(testsupport::filesNotScrambled(dir.path()), QStringList());
}

void TestLexivoxProcess::secondCopyTouchesNoFile()
{
    QTemporaryDir dir;
    QVERIFY(!twoBooks().write(dir.path()));
    CHECKED(ageFiles(dir.path()));
    QProcess first;
    CHECKED(startLexivox(first, dir.path()));
    CHECKED(waitUntilStudying(first, dir.path(), wordOf(1, 1, 1)));
    const auto whileRunning = testsupport::snapshot(dir.path());

    QProcess second;
    CHECKED(startLexivox(second, QDir(dir.path()).filePath(QStringLiteral("Pics/.."))));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()).contains("already running"), kWait);
    // Its message box is up; a request to end closes it.
    QCOMPARE(second.state(), QProcess::Running);
    CHECKED(sendSignal(second, SIGTERM));
    QVERIFY(second.waitForFinished(kWait));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY(second.exitCode() != 0);
    QCOMPARE(testsupport::snapshot(dir.path()), whileRunning);

    QCOMPARE(first.state(), QProcess::Running);
    CHECKED(sendSignal(first, SIGTERM));
    CHECKED(expectCleanEnd(first));
    QCOMPARE(testsupport::filesNotScrambled(dir.path()), QStringList());
}

// The test process itself shows no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestLexivoxProcess)
#include "tst_LexivoxProcess.moc"
