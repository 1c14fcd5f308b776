// A build over a library and an imported database replace it all or nothing:
// stopped after any of its moves, the library is wholly old or wholly new once
// the next command of the tool has run, and no work folder is left.

#include "core/LibraryLayout.h"
#include "core/Replacement.h"
#include "support/Checked.h"
#include "tools/LibraryBuilder.h"
#include "tools/TableDump.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <map>

using namespace lexivox;

namespace {

using Files = QMap<QString, QByteArray>; // path relative to the folder -> content
// Every file of a folder (hidden ones too) by its relative path: the
// database by the rows of each of its tables, every other file by its bytes.
using Content = std::map<QString, QByteArray>;

constexpr int kWait = 60000;
const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + QByteArray(100, 'j');
const QByteArray kWave = QByteArray("RIFF\x64\x00\x00\x00WAVEfmt ", 16) + QByteArray(100, 'w');
const QByteArray kHeader = "book\tunit\tenglish\tchinese\n";
// A library of all four entries: four set aside, four brought in.
constexpr int kBuildMoves = 8;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

void writeFiles(const QString &folder, const Files &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = QDir(folder).filePath(it.key());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        QCOMPARE(file.write(it.value()), it.value().size());
    }
}

Files oldSourceFiles()
{
    return {{s("words.tsv"), kHeader + "Book\tFruit\tapple\t苹果\nBook\tFruit\tpear\t梨\n"},
            {s("pictures/apple.jpg"), kJpeg + "apple"},
            {s("pictures/pear.jpg"), kJpeg + "pear"},
            {s("recordings/apple.wav"), kWave + "apple"}};
}

Files newSourceFiles()
{
    return {{s("words.tsv"), kHeader + "One\tPets\tcat\t猫\nOne\tPets\tdog\t狗\nTwo\tSea\tfish\t鱼\n"},
            {s("library.ini"), "[library]\ncaption=new\nlastBook=2\n"},
            {s("pictures/cat.jpg"), kJpeg + "cat"},
            {s("pictures/dog.jpg"), kJpeg + "dog"},
            {s("pictures/fish.jpg"), kJpeg + "fish"},
            {s("recordings/cat.wav"), kWave + "cat"},
            {s("recordings/fish.wav"), kWave + "fish"}};
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of every table of a database file, read through the tool's own dump.
QByteArray tablesOf(const QString &database)
{
    QByteArray all;
    const auto tables = tools::listUserTables(database, tools::kDefaultLibraryPassword);
    if (!tables)
        return "unreadable: " + tables.error().message.toUtf8();
    for (const QString &table : tables.value()) {
        QString text;
        QTextStream out(&text);
        if (auto error = tools::dumpTable(database, table, tools::kDefaultLibraryPassword, out))
            return "unreadable: " + error->message.toUtf8();
        out.flush();
        all += "[" + table.toUtf8() + "]\n" + text.toUtf8();
    }
    return all;
}

Content contentOf(const QString &folder)
{
    Content content;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            content[name + u'/'] = {};
        else if (name == layout::kDatabaseFileName || name == layout::kDatabaseFileName + s(".bak"))
            content[name] = tablesOf(path);
        else
            content[name] = readBytes(path);
    }
    return content;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct Run
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// The tool, as a teacher runs it; `stopAfter` kills it after that many moves.
Run runTool(const QStringList &arguments, const QString &runtime, int stopAfter = -1)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("XDG_RUNTIME_DIR"), runtime);
    if (stopAfter >= 0)
        environment.insert(s("LEXIVOX_TEST_STOP_AFTER_MOVE"), QString::number(stopAfter));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library"), arguments);
    Run run;
    if (!tool.waitForFinished(kWait))
        return run;
    run.status = tool.exitStatus();
    run.exitCode = tool.exitCode();
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// A build's moves made so far, as the work folder shows them: each old entry
// set aside is there, each new one moved in is gone.
int buildMovesMade(const QString &library)
{
    const QString work = QDir(library).filePath(layout::kReplacementWorkFolder);
    return int(namesIn(QDir(work).filePath(s("old"))).size()) + 4 - int(namesIn(QDir(work).filePath(s("new"))).size());
}

// Two sources, the library built from the old one, and what the old and new
// libraries hold.
struct Stage
{
    QTemporaryDir root;
    QString oldSource = root.filePath(s("old-source"));
    QString newSource = root.filePath(s("new-source"));
    QString library = root.filePath(s("library"));
    QString runtime = root.filePath(s("runtime"));
    Content oldContent;
    Content newContent;

    void make()
    {
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        CHECKED(writeFiles(oldSource, oldSourceFiles()));
        CHECKED(writeFiles(newSource, newSourceFiles()));
        const QString fresh = root.filePath(s("fresh"));
        for (const auto &[source, target] : {std::pair{oldSource, library}, std::pair{newSource, fresh}}) {
            const Run built = runTool({s("build"), source, target}, runtime);
            QVERIFY2(built.status == QProcess::NormalExit && built.exitCode == 0, qPrintable(built.err));
        }
        oldContent = contentOf(library);
        newContent = contentOf(fresh);
        QVERIFY(QDir(fresh).removeRecursively());
        QVERIFY(oldContent != newContent);
        QCOMPARE(oldContent.count(s("Pics/")) + oldContent.count(s("voice/")) + oldContent.count(s("lexivox.ini")),
                 std::size_t(3));
    }
    // What the library's parent holds besides the library: the sources and the lock's folder.
    void expectNothingBeside()
    {
        QStringList names = namesIn(root.path());
        names.sort();
        QCOMPARE(names, (QStringList{s("library"), s("new-source"), s("old-source"), s("runtime")}));
    }
};

void expectWhole(const QString &library)
{
    QVERIFY(!layout::replacementUnfinished(library));
    QVERIFY(!QFileInfo::exists(QDir(library).filePath(layout::kReplacementWorkFolder)));
}

} // namespace

class TestReplacement : public QObject
{
    Q_OBJECT

private slots:
    void buildStoppedAfterEachMove_data();
    void buildStoppedAfterEachMove();
    void importStoppedAfterEachMove_data();
    void importStoppedAfterEachMove();
    void nextCommandFinishes_data();
    void nextCommandFinishes();
    void checkAndReadersChangeNothing();
    void earlierWorkFoldersBesideTheLibrary_data();
    void earlierWorkFoldersBesideTheLibrary();
    void randomKills();
};

void TestReplacement::buildStoppedAfterEachMove_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<QString>("lost"); // a staged file gone before the repair: the new side is not whole
    QTest::addColumn<bool>("becomesNew");
    for (int k = 0; k <= kBuildMoves; ++k)
        QTest::addRow("after move %d", k) << k << QString() << true;
    // clang-format off
    QTest::newRow("after move 2, a staged recording lost") << 2 << s("voice/cat.wav") << false;
    QTest::newRow("after move 5, a staged picture lost") << 5 << s("Pics/dog.jpg") << false;
    QTest::newRow("after move 6, the staged settings lost") << 6 << s("lexivox.ini") << false;
    // clang-format on
}

void TestReplacement::buildStoppedAfterEachMove()
{
    QFETCH(int, stopAfter);
    QFETCH(QString, lost);
    QFETCH(bool, becomesNew);
    Stage stage;
    CHECKED(stage.make());

    const Run stopped = runTool({s("build"), stage.newSource, stage.library}, stage.runtime, stopAfter);
    QCOMPARE(stopped.status, QProcess::CrashExit);
    QVERIFY(layout::replacementUnfinished(stage.library));
    QCOMPARE(buildMovesMade(stage.library), stopAfter);
    CHECKED(stage.expectNothingBeside());
    if (!lost.isEmpty()) {
        const QString staged = QDir(stage.library).filePath(layout::kReplacementWorkFolder + s("/new/") + lost);
        QVERIFY2(QFile::remove(staged), qPrintable(staged));
    }

    const Run repaired = runTool({s("repair"), stage.library}, stage.runtime);
    QVERIFY2(repaired.status == QProcess::NormalExit && repaired.exitCode == 0, qPrintable(repaired.err));
    QVERIFY2(repaired.out.contains(becomesNew ? s("the new library is in place") : s("the previous library is back")),
             qPrintable(repaired.out));
    CHECKED(expectWhole(stage.library));
    QVERIFY(contentOf(stage.library) == (becomesNew ? stage.newContent : stage.oldContent));
    CHECKED(stage.expectNothingBeside());
}

void TestReplacement::importStoppedAfterEachMove_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<bool>("becomesNew");
    // clang-format off
    QTest::newRow("new database staged") << 0 << false;
    QTest::newRow("after the backup") << 1 << false;
    QTest::newRow("after the database") << 2 << true;
    // clang-format on
}

void TestReplacement::importStoppedAfterEachMove()
{
    QFETCH(int, stopAfter);
    QFETCH(bool, becomesNew);
    Stage stage;
    CHECKED(stage.make());
    // The edited database: the new library's, exported clear.
    const QString other = stage.root.filePath(s("other"));
    QVERIFY(runTool({s("build"), stage.newSource, other}, stage.runtime).exitCode == 0);
    const QString edited = stage.root.filePath(s("edited.mdb"));
    QVERIFY(runTool({s("export-database"), other, edited}, stage.runtime).exitCode == 0);
    const QByteArray oldTables = stage.oldContent.at(layout::kDatabaseFileName);
    const QByteArray newTables = tablesOf(QDir(other).filePath(layout::kDatabaseFileName));
    QVERIFY(QDir(other).removeRecursively());
    const QString database = QDir(stage.library).filePath(layout::kDatabaseFileName);
    const QString backup = database + s(".bak");

    const Run stopped = runTool({s("import-database"), stage.library, edited}, stage.runtime, stopAfter);
    QCOMPARE(stopped.status, QProcess::CrashExit);
    // Never a moment without a database; the moves made are seen in the files.
    QCOMPARE(tablesOf(database), stopAfter < 2 ? oldTables : newTables);
    QCOMPARE(QFileInfo::exists(backup), stopAfter >= 1);
    if (stopAfter >= 1)
        QCOMPARE(tablesOf(backup), oldTables);

    const Run repaired = runTool({s("repair"), stage.library}, stage.runtime);
    QVERIFY2(repaired.exitCode == 0, qPrintable(repaired.err));
    CHECKED(expectWhole(stage.library));
    Content expected = stage.oldContent;
    if (becomesNew)
        expected[layout::kDatabaseFileName] = newTables;
    if (stopAfter >= 1)
        expected[layout::kDatabaseFileName + s(".bak")] = oldTables;
    QVERIFY(contentOf(stage.library) == expected);
}

void TestReplacement::nextCommandFinishes_data()
{
    QTest::addColumn<QString>("command");
    // clang-format off
    QTest::newRow("build") << s("build");
    QTest::newRow("import-database") << s("import-database");
    QTest::newRow("repair") << s("repair");
    // clang-format on
}

void TestReplacement::nextCommandFinishes()
{
    QFETCH(QString, command);
    Stage stage;
    CHECKED(stage.make());
    const QString edited = stage.root.filePath(s("edited.mdb"));
    QVERIFY(runTool({s("export-database"), stage.library, edited}, stage.runtime).exitCode == 0);
    QCOMPARE(runTool({s("build"), stage.newSource, stage.library}, stage.runtime, 3).status, QProcess::CrashExit);
    QVERIFY(layout::replacementUnfinished(stage.library));

    // Each finishes the new library first; build then builds the old one
    // again, import-database brings the old database back beside the new media.
    QStringList arguments{command};
    if (command == s("build"))
        arguments << stage.oldSource << stage.library;
    else if (command == s("import-database"))
        arguments << stage.library << edited;
    else
        arguments << stage.library;
    const Run next = runTool(arguments, stage.runtime);
    QVERIFY2(next.exitCode == 0, qPrintable(next.err));
    QVERIFY2(next.out.contains(s("finished the interrupted replacement")), qPrintable(next.out));
    CHECKED(expectWhole(stage.library));
    Content expected = command == s("build") ? stage.oldContent : stage.newContent;
    if (command == s("import-database")) {
        expected[layout::kDatabaseFileName + s(".bak")] = expected[layout::kDatabaseFileName];
        expected[layout::kDatabaseFileName] = stage.oldContent.at(layout::kDatabaseFileName);
    }
    QVERIFY(contentOf(stage.library) == expected);
    QFile::remove(edited);
    CHECKED(stage.expectNothingBeside());
}

void TestReplacement::checkAndReadersChangeNothing()
{
    Stage stage;
    CHECKED(stage.make());
    QCOMPARE(runTool({s("build"), stage.newSource, stage.library}, stage.runtime, 3).status, QProcess::CrashExit);
    const Content half = contentOf(stage.library);

    const Run checked = runTool({s("check"), stage.library}, stage.runtime);
    QCOMPARE(checked.exitCode, 1);
    QVERIFY2(checked.out.contains(s("this library is being replaced: 3 of 8 moves were made")), qPrintable(checked.out));
    QVERIFY(contentOf(stage.library) == half);

    const QString out = stage.root.filePath(s("out"));
    for (const QStringList &arguments : {QStringList{s("export"), stage.library, out},
                                         QStringList{s("export-database"), stage.library, out + s(".mdb")},
                                         QStringList{s("sheet"), stage.library, out + s(".pdf")}}) {
        const Run refused = runTool(arguments, stage.runtime);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(s("this library is being replaced; run lexivox-library repair")),
                 qPrintable(refused.err));
        QVERIFY(contentOf(stage.library) == half);
    }
    CHECKED(stage.expectNothingBeside());

    // Once repaired, check finds the library whole and says nothing of a replacement.
    QCOMPARE(runTool({s("repair"), stage.library}, stage.runtime).exitCode, 0);
    const Run after = runTool({s("check"), stage.library}, stage.runtime);
    QVERIFY2(!after.out.contains(s("replaced")) && !after.out.contains(s(".lexivox")), qPrintable(after.out));
}

void TestReplacement::earlierWorkFoldersBesideTheLibrary_data()
{
    // What a build of an earlier version left in ".library-building-XXXXXX".
    QTest::addColumn<bool>("moving");          // its moves had begun: it has a replaced/
    QTest::addColumn<QStringList>("staged");   // in its library/
    QTest::addColumn<bool>("becomesNew");
    const QStringList all{s("dbEnglishword.mdb"), s("Pics"), s("voice"), s("lexivox.ini")};
    // clang-format off
    QTest::newRow("stopped while building") << false << all << false;
    QTest::newRow("stopped after setting the old aside") << true << all << true;
    QTest::newRow("stopped after the database and pictures moved in")
        << true << QStringList{s("voice"), s("lexivox.ini")} << true;
    QTest::newRow("stopped after the last move") << true << QStringList() << true;
    // clang-format on
}

void TestReplacement::earlierWorkFoldersBesideTheLibrary()
{
    QFETCH(bool, moving);
    QFETCH(QStringList, staged);
    QFETCH(bool, becomesNew);
    Stage stage;
    CHECKED(stage.make());
    const QString fresh = stage.root.filePath(s("fresh"));
    QVERIFY(runTool({s("build"), stage.newSource, fresh}, stage.runtime).exitCode == 0);
    const QString work = stage.root.filePath(s(".library-building-a1B2c3"));
    const QString built = QDir(work).filePath(s("library"));
    QVERIFY(QDir().mkpath(built));
    const QStringList all{s("dbEnglishword.mdb"), s("Pics"), s("voice"), s("lexivox.ini")};
    if (moving) {
        QVERIFY(QDir().mkpath(QDir(work).filePath(s("replaced"))));
        for (const QString &name : all)
            QVERIFY(QDir().rename(QDir(stage.library).filePath(name), QDir(work).filePath(s("replaced/") + name)));
    }
    for (const QString &name : all)
        QVERIFY(QDir().rename(QDir(fresh).filePath(name),
                              QDir(staged.contains(name) ? built : stage.library).filePath(name)));
    QVERIFY(QDir(fresh).removeRecursively());
    // Another library's leftovers are not this one's.
    const QString unrelated = stage.root.filePath(s(".library2-building-a1B2c3"));
    QVERIFY(QDir().mkpath(unrelated));

    const Run checked = runTool({s("check"), stage.library}, stage.runtime);
    QVERIFY2(checked.out.contains(s("left by an interrupted build of this library")), qPrintable(checked.out));
    QVERIFY(QFileInfo::exists(work));
    const Run repaired = runTool({s("repair"), stage.library}, stage.runtime);
    QVERIFY2(repaired.exitCode == 0, qPrintable(repaired.err));
    QVERIFY(!QFileInfo::exists(work));
    QVERIFY(QDir().rmdir(unrelated));
    CHECKED(expectWhole(stage.library));
    QVERIFY(contentOf(stage.library) == (becomesNew ? stage.newContent : stage.oldContent));
    CHECKED(stage.expectNothingBeside());
}

void TestReplacement::randomKills()
{
    // A few random kills of builds and imports; scripts/replacement-kills.sh runs many.
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(s("bash"), {QStringLiteral(LEXIVOX_SOURCE_DIR "/scripts/replacement-kills.sh"),
                             QStringLiteral(LEXIVOX_BINARY_DIR "/bin/lexivox-library"), s("12")});
    QVERIFY(script.waitForFinished(kWait * 4));
    const QString said = QString::fromUtf8(script.readAll());
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains(s("12 kills: every library wholly old or wholly new")), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestReplacement)
#include "tst_Replacement.moc"
