#include "app/LibraryLocation.h"
#include "app/Program.h"
#include "core/LibraryLayout.h"
#include "core/Replacement.h"
#include "i18n/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace lexivox;
using namespace lexivox::app;
using Kind = LibraryLocation::Kind;

namespace {

// A folder that passes for a library: the database file is all the lookup
// looks at; opening it is the word library's business.
bool makeLibrary(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QFile database(QDir(folder).filePath(layout::kDatabaseFileName));
    // Opening for writing creates the file, empty; the destructor closes it on return. False means
    // the folder or the file could not be made, so callers wrap the call in QVERIFY.
    return database.open(QIODevice::WriteOnly);
}

// Runs `check` on the modal widget that comes up next, from the event loop.
template <typename Check> void whenModal(Check check)
{
    // The zero timer fires only once an event loop runs, normally the one inside the modal dialog,
    // so this must be called before the call that blocks. `check` is copied into the timer's
    // lambda, but what it captures by reference must live until it has run.
    QTimer::singleShot(0, [check] {
        // Polls while events go on, since the dialog may not be up yet when the timer fires. On a
        // timeout the macro returns from this lambda, so `check` is never handed a null widget.
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        check(QApplication::activeModalWidget());
    });
}

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// "a b c" -> {"a", "b", "c"}
QStringList words(const char *text)
{
    // Skipping empty parts makes words("") an empty list instead of a list with one empty string;
    // the rows for no library and no language depend on it.
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class TestLibraryLocation : public QObject
{
    Q_OBJECT

private slots:
    void lookupOrder_data();
    void lookupOrder();
    void sharedFilesBesideOrAboveTheExecutable();
    void messageLanguage_data();
    void messageLanguage();
    void builtTranslationsReachOurMessagesAndQtsButtons();
    void chooserOffersTheDemoAndRefusesAFolderWithoutALibrary();
    void notALibraryMessages_data();
    void notALibraryMessages();
    void commandLine_data();
    void commandLine();
};

void TestLibraryLocation::lookupOrder_data()
{
    QTest::addColumn<QString>("argument"); // relative to the temporary folder; "-" for none
    QTest::addColumn<QStringList>("libraries");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder");

    const QString db = layout::kDatabaseFileName;
    const QStringList both = words("program user");
    // clang-format off
    QTest::newRow("argument folder")              << s("given")             << words("given program") << int(Kind::Found)     << s("given");
    QTest::newRow("argument database file")       << s("given/") + db       << words("given program") << int(Kind::Found)     << s("given");
    QTest::newRow("database file in other case")  << s("given/") + db.toUpper() << words("given")        << int(Kind::Missing)   << s("given/") + db.toUpper();
    QTest::newRow("argument folder, no library")  << s("program/Pics")      << both                            << int(Kind::NoLibrary) << s("program/Pics");
    QTest::newRow("argument source folder")       << s("source")            << both                            << int(Kind::SourceFolder) << s("source");
    QTest::newRow("argument missing")             << s("nowhere")           << both                            << int(Kind::Missing)   << s("nowhere");
    QTest::newRow("argument another file")        << s("program/lexivox.ini") << both                          << int(Kind::NotFolder) << s("program/lexivox.ini");
    QTest::newRow("beside the executable first")  << s("-")                 << both                            << int(Kind::Found)     << s("program");
    QTest::newRow("the user's library is looked at with the others") << s("-") << words("user")   << int(Kind::Choose)    << s("");
    QTest::newRow("database name in another case") << s("-")                << words("PROGRAM_CASE")       << int(Kind::Found)     << s("program");
    QTest::newRow("else the chooser")             << s("-")                 << words("")                   << int(Kind::Choose)    << s("");
    // A library that the tool was replacing when it stopped is one, its database moved aside or not.
    QTest::newRow("argument being replaced")      << s("given")             << words("given~")             << int(Kind::Found)     << s("given");
    QTest::newRow("beside, being replaced")       << s("-")                 << words("program~ user")      << int(Kind::Found)     << s("program");
    // clang-format on
}

void TestLibraryLocation::lookupOrder()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, libraries);
    QFETCH(int, kind);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("program/Pics")));
    QVERIFY(root.mkpath(QStringLiteral("user")));
    QVERIFY(root.mkpath(QStringLiteral("source")));
    QFile wordList(root.filePath(QStringLiteral("source/Words.TSV")));
    QVERIFY(wordList.open(QIODevice::WriteOnly));
    QFile settings(root.filePath(QStringLiteral("program/lexivox.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    for (const QString &library : libraries) {
        if (library == QLatin1String("PROGRAM_CASE")) {
            // The database beside the program spelled in capitals.
            QFile upper(root.filePath(QStringLiteral("program/") + layout::kDatabaseFileName.toUpper()));
            QVERIFY(upper.open(QIODevice::WriteOnly));
            continue;
        }
        // NAME~: only the record of a replacement under way.
        if (!library.endsWith(u'~')) {
            QVERIFY(makeLibrary(root.filePath(library)));
            continue;
        }
        const QString folder = root.filePath(library.chopped(1));
        QVERIFY(QDir().mkpath(folder));
        QFile record(QDir(folder).filePath(layout::kReplacementRecord));
        QVERIFY(record.open(QIODevice::WriteOnly));
    }

    const std::optional<QString> given =
        argument == QLatin1String("-") ? std::nullopt : std::optional<QString>(root.filePath(argument));
    const LibraryLocation location =
        locateLibrary(given, {root.filePath(QStringLiteral("program"))});
    QCOMPARE(int(location.kind), kind);
    QCOMPARE(location.folder, folder.isEmpty() ? QString() : root.filePath(folder));
}

void TestLibraryLocation::sharedFilesBesideOrAboveTheExecutable()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    QVERIFY(root.mkpath(QStringLiteral("usr/bin")));
    // A build tree: everything beside the executable, which holds the demo.
    QCOMPARE(programDataFolder(bin), bin);
    QCOMPARE(demoLibraryFolder(bin), QString());
    QVERIFY(makeLibrary(bin));
    QCOMPARE(demoLibraryFolder(bin), bin);
    // Installed or unpacked anywhere: ../share/lexivox, with the demo in it.
    const QString share = root.filePath(QStringLiteral("usr/share/lexivox"));
    QVERIFY(root.mkpath(QStringLiteral("usr/share/lexivox")));
    QCOMPARE(programDataFolder(bin), share);
    QVERIFY(makeLibrary(share + QStringLiteral("/demo")));
    // bin still holds a database from the step above, so this also shows that the demo under share
    // is preferred.
    QCOMPARE(demoLibraryFolder(bin), share + QStringLiteral("/demo"));
}

void TestLibraryLocation::messageLanguage_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("language");
    // clang-format off
    QTest::newRow("Simplified Chinese") << words("zh-CN en")      << s("zh_CN");
    QTest::newRow("script and region")  << words("zh-Hans-CN")       << s("zh_CN");
    QTest::newRow("Traditional too")    << words("zh-TW")            << s("zh_CN");
    QTest::newRow("bare zh")            << words("zh")               << s("zh_CN");
    QTest::newRow("English")            << words("en-US")            << s("en");
    // A Chinese entry further down the list does not count when the first one is another language:
    // de-DE before zh-CN gives en, not zh_CN.
    QTest::newRow("German over zh")     << words("de-DE zh-CN")   << s("en");
    QTest::newRow("Zulu is not zh")     << words("zu-ZA")            << s("en");
    QTest::newRow("C locale")           << words("C")                << s("en");
    QTest::newRow("nothing")            << words("")                   << s("en");
    // clang-format on
}

void TestLibraryLocation::messageLanguage()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, language);
    QCOMPARE(i18n::messageLanguage(uiLanguages), language);
}

void TestLibraryLocation::builtTranslationsReachOurMessagesAndQtsButtons()
{
    // The program's, the session's and the tool's messages, each in the
    // context the code asks in, and the OK button from Qt's own translations.
    i18n::installTranslations(*QCoreApplication::instance(), QStringLiteral("zh_CN"));
    QCOMPARE(QCoreApplication::translate("lexivox", "No word library was chosen."), s("没有选择单词库。"));
    QCOMPARE(QCoreApplication::translate("lexivox::tools", "show the version"), s("显示版本"));
    QCOMPARE(QCoreApplication::translate("lexivox::authoring", "the file is empty"), s("文件是空的"));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lexivox"), QStringLiteral("x"), QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), s("确定"));

    // installTranslations hangs its translators under the application object, where they are found
    // again. They must go before the next test, since translate asks the application's installed
    // translators; the check below shows the source text coming back.
    const auto translators = QCoreApplication::instance()->findChildren<QTranslator *>();
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QCOMPARE(QCoreApplication::translate("lexivox", "No word library was chosen."), s("No word library was chosen."));
}

void TestLibraryLocation::chooserOffersTheDemoAndRefusesAFolderWithoutALibrary()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    const QString demo = root.filePath(QStringLiteral("demo"));
    const QString empty = root.filePath(QStringLiteral("empty"));
    QVERIFY(makeLibrary(demo));
    QVERIFY(root.mkpath(QStringLiteral("empty")));

    // First the learner picks a folder without a library: a box says so, then
    // the chooser comes again, where the demo is taken.
    QStringList seen;
    // Queued ahead of chooseLibraryFolder, which does not return until the dialogs are done. The
    // captured references stay valid because they name locals of this test, which is still on the
    // stack meanwhile.
    whenModal([&](QWidget *first) {
        auto *chooser = qobject_cast<QFileDialog *>(first);
        QVERIFY(chooser);
        QCOMPARE(chooser->objectName(), QStringLiteral("libraryChooser"));
        QCOMPARE(QDir(chooser->directory()).absolutePath(), demo);
        QVERIFY(chooser->sidebarUrls().contains(QUrl::fromLocalFile(demo)));
        chooser->setDirectory(root.path());
        chooser->selectFile(empty);
        // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own handling of the selection still runs.
        static_cast<QDialog *>(chooser)->accept();
        whenModal([&](QWidget *box) {
            auto *message = qobject_cast<QMessageBox *>(box);
            QVERIFY(message);
            seen << message->text();
            message->accept();
            whenModal([&](QWidget *again) {
                auto *chooser = qobject_cast<QFileDialog *>(again);
                QVERIFY(chooser);
                chooser->setDirectory(root.path());
                chooser->selectFile(demo);
                static_cast<QDialog *>(chooser)->accept();
            });
        });
    });
    QCOMPARE(chooseLibraryFolder(demo), std::optional<QString>(demo));
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.constFirst().contains(QDir::toNativeSeparators(empty)), qPrintable(seen.constFirst()));

    // Cancelling must give no value at all, which a caller can tell from a folder that was chosen.
    whenModal([](QWidget *chooser) { static_cast<QDialog *>(chooser)->reject(); });
    QCOMPARE(chooseLibraryFolder(demo), std::nullopt);
}

// What the learner is told of a folder that is not a library: a source folder
// as such, with the command that builds it; no command-line advice in a window.
void TestLibraryLocation::notALibraryMessages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("inWindow");
    QTest::addColumn<QString>("expected");
    const QString source = s("/home/t/三年级 单词");
    const QString sourceSays = s("/home/t/三年级 单词 is a source folder: the word list and media that a word library is "
                                 "built from, not a library itself.\n\nBuild the library from it with the command\n\n"
                                 "    lexivox-library build \"/home/t/三年级 单词\" \"/home/t/三年级 单词-library\"\n\n"
                                 "and open the library folder /home/t/三年级 单词-library it makes.");
    const QString none = s("There is no word library in /home/t/empty: it holds no dbEnglishword.mdb.\n\n");
    // clang-format off
    QTest::newRow("source folder, window")   << int(Kind::SourceFolder) << source << false << true  << sourceSays;
    QTest::newRow("source folder, stderr")   << int(Kind::SourceFolder) << source << false << false << sourceSays;
    QTest::newRow("source folder, chosen")   << int(Kind::SourceFolder) << source << true  << true  << sourceSays;
    QTest::newRow("no library, window")      << int(Kind::NoLibrary) << s("/home/t/empty") << false << true
        << none + s("Lexivox opens the folder of a word library, the one that holds dbEnglishword.mdb.");
    QTest::newRow("no library, stderr")      << int(Kind::NoLibrary) << s("/home/t/empty") << false << false
        << none + s("Start Lexivox with the folder of a word library (or its dbEnglishword.mdb) as its argument, or "
                    "without one to choose a folder.");
    QTest::newRow("no library, chosen")      << int(Kind::NoLibrary) << s("/home/t/empty") << true << true
        << none + s("Choose the folder of a word library, the one that holds dbEnglishword.mdb.");
    // clang-format on
}

void TestLibraryLocation::notALibraryMessages()
{
    QFETCH(int, kind);
    QFETCH(QString, folder);
    QFETCH(bool, chosen);
    QFETCH(bool, inWindow);
    QFETCH(QString, expected);
    QCOMPARE(notALibraryMessage({Kind(kind), folder}, chosen, inWindow), expected);
}

void TestLibraryLocation::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("verbose");
    // clang-format off
    QTest::newRow("nothing")          << words("lexivox")                      << true  << 0 << QString()  << false;
    QTest::newRow("a folder")         << words("lexivox /x/y")              << true  << 0 << s("/x/y")     << false;
    QTest::newRow("verbose, folder")  << words("lexivox --verbose y")    << true  << 0 << s("y")        << true;
    // After -- even a word that looks like an option is a folder name, so --help is no request for
    // help here.
    QTest::newRow("after --")         << words("lexivox -- --help")      << true  << 0 << s("--help")   << false;
    QTest::newRow("--help")           << words("lexivox --help")            << false << 0 << QString()  << false;
    QTest::newRow("-h")               << words("lexivox -h x")           << false << 0 << QString()  << false;
    QTest::newRow("--version")        << words("lexivox --version")         << false << 0 << QString()  << false;
    QTest::newRow("two folders")      << words("lexivox a b")            << false << 2 << QString()  << false;
    QTest::newRow("unknown option")   << words("lexivox --fullscreen")      << false << 2 << QString()  << false;
    // readCommandLine sees the whole list, so -platform, which QApplication would take out of its
    // own arguments, counts as unknown and gives exit code 2.
    QTest::newRow("Qt's own option")  << words("lexivox -platform xcb")  << false << 2 << QString()  << false;
    QTest::newRow("--help-all")       << words("lexivox --help-all")        << false << 2 << QString()  << false;
    // clang-format on
}

void TestLibraryLocation::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, run);
    QFETCH(int, exitCode);
    QFETCH(QString, library);
    QFETCH(bool, verbose);
    const CommandLine line = readCommandLine(arguments);
    QCOMPARE(line.run, run);
    QCOMPARE(line.exitCode, exitCode);
    QCOMPARE(line.library.value_or(QString()), library);
    QCOMPARE(line.verbose, verbose);
}

QTEST_MAIN(TestLibraryLocation)
#include "tst_LibraryLocation.moc"
