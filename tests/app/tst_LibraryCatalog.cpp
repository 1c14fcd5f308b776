#include "app/LibraryCatalog.h"
#include "app/LibraryPicker.h"
#include "core/LibraryLayout.h"
#include "core/Replacement.h"
#include "i18n/Translations.h"
#include "support/LibraryFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

using namespace lexivox;
using namespace lexivox::app;
using namespace lexivox::testsupport;
using State = CatalogEntry::State;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList words(const char *text)
{
    return s(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Two books of three and two words, captioned `caption`.
LibraryFixture fiveWords(const QString &caption)
{
    FixtureBook first{s("Book A"),
                      {{s("U1"), {{s("apple"), s("苹果")}, {s("pear"), s("梨")}}}, {s("U2"), {{s("plum"), s("李子")}}}},
                      {}};
    FixtureBook second{s("Book B"), {{s("U1"), {{s("cat"), s("猫")}, {s("dog"), s("狗")}}}}, {}};
    return LibraryFixture::fromBooks({first, second}, caption);
}

// The places of a catalog under `root`: root/data/lexivox/library and
// libraries/*, the media under root/media/learner, the demo in root/demo.
CatalogPlaces placesUnder(const QDir &root)
{
    CatalogPlaces places;
    places.userLibrary = root.filePath(s("data/lexivox/library"));
    places.userLibraries = root.filePath(s("data/lexivox/libraries"));
    places.mediaFolders = {root.filePath(s("media/learner"))};
    places.demo = root.filePath(s("demo"));
    places.settingsFolder = root.filePath(s("share"));
    return places;
}

QString placeFolder(const QString &place)
{
    if (place == QLatin1String("user"))
        return s("data/lexivox/library");
    if (place.startsWith(QLatin1String("libraries/")))
        return s("data/lexivox/") + place;
    if (place.startsWith(QLatin1String("media/")))
        return s("media/learner/") + place.mid(6);
    return place; // demo, ...
}

QStringList foldersOf(const std::vector<CatalogEntry> &entries, const QDir &root)
{
    QStringList folders;
    for (const CatalogEntry &entry : entries)
        folders << root.relativeFilePath(entry.folder);
    return folders;
}

} // namespace

class TestLibraryCatalog : public QObject
{
    Q_OBJECT

private slots:
    // The English messages' plural forms come from their translation.
    void initTestCase() { i18n::installTranslations(*QCoreApplication::instance(), s("en")); }
    void describesWithoutWriting_data();
    void describesWithoutWriting();
    void librariesOnAMediumRootAndOneLevelDown();
    void orderAndTheUserLibraryAlone_data();
    void orderAndTheUserLibraryAlone();
    void aMediumThatDoesNotAnswerIsListedInTime();
    void pickerSelectsTheFirstReadableAndEnterOpensIt();
    void pickerSaysWhenNothingIsFound();
};

void TestLibraryCatalog::describesWithoutWriting_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<qint64>("words");
    QTest::addColumn<QString>("problem");
    // clang-format off
    QTest::newRow("caption and words")         << s("")              << int(State::Ready)    << s("Winter Edition") << qint64(5) << s("");
    QTest::newRow("database name in capitals") << s("upper")         << int(State::Ready)    << s("Winter Edition") << qint64(5) << s("");
    QTest::newRow("password beside program")   << s("no settings")   << int(State::Ready)    << s("Winter Edition") << qint64(5) << s("");
    QTest::newRow("wrong password")            << s("wrong password") << int(State::Unusable) << s("")              << qint64(0) << s("its password is not the one in lexivox.ini");
    QTest::newRow("damaged database")          << s("damaged")       << int(State::Unusable) << s("")              << qint64(0) << s("its database is damaged");
    QTest::newRow("being replaced")            << s("replacing")     << int(State::Unusable) << s("")              << qint64(0) << s("this library is being replaced; run lexivox-library repair");
    QTest::newRow("no feature table")          << s("no feature")    << int(State::Unusable) << s("")              << qint64(0) << s("it is not a library this program can read");
    // clang-format on
}

void TestLibraryCatalog::describesWithoutWriting()
{
    QFETCH(QString, change);
    QFETCH(int, state);
    QFETCH(QString, caption);
    QFETCH(qint64, words);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QDir root(dir.path());
    const QString library = root.filePath(s("library"));
    const QString settings = root.filePath(s("share"));
    QVERIFY(root.mkpath(s("share")));
    // The program's own settings hold the password a library without its own uses.
    QFile defaults(QDir(settings).filePath(layout::kSettingsFileName));
    QVERIFY(defaults.open(QIODevice::WriteOnly));
    defaults.write("[library]\npassword=" + kFixturePassword.toUtf8() + "\n");
    defaults.close();

    LibraryFixture fixture = fiveWords(s("Winter Edition"));
    if (change == QLatin1String("no settings"))
        fixture.writeSettings = false;
    if (change == QLatin1String("wrong password"))
        fixture.settingsPassword = s("another");
    if (change == QLatin1String("no feature"))
        fixture.removeTable(s("FeatureTable"));
    const auto written = fixture.write(library);
    QVERIFY2(!written, qPrintable(written.value_or(QString())));
    if (change == QLatin1String("upper"))
        QVERIFY(QFile::rename(databasePath(library), QDir(library).filePath(layout::kDatabaseFileName.toUpper())));
    if (change == QLatin1String("replacing"))
        QVERIFY(writeBytes(QDir(library).filePath(layout::kReplacementRecord), QByteArray("record")));
    if (change == QLatin1String("damaged")) {
        QByteArray bytes = readBytes(databasePath(library));
        bytes.truncate(bytes.size() / 3);
        QVERIFY(writeBytes(databasePath(library), bytes));
    }

    const FolderSnapshot before = snapshot(library);
    const CatalogEntry entry = describeLibrary(library, CatalogEntry::Origin::Own, settings);
    QCOMPARE(int(entry.state), state);
    QCOMPARE(entry.folder, library);
    QCOMPARE(entry.caption, caption);
    QCOMPARE(entry.words, words);
    QCOMPARE(entry.problem, problem);
    // Read in memory: not a byte of the library changed, nothing was added.
    QCOMPARE(filesChangedSince(before, library), QStringList());
}

void TestLibraryCatalog::librariesOnAMediumRootAndOneLevelDown()
{
    QTemporaryDir dir;
    const QDir medium(dir.path());
    for (const char *folder : {"", "lessons", "archive/2019"})
        QVERIFY(!fiveWords(s("x")).write(medium.filePath(s(folder))));
    QVERIFY(medium.mkpath(s("music")));
    QCOMPARE(librariesOnMedium(medium.path()),
             (QStringList{QDir::cleanPath(medium.path()), medium.filePath(s("lessons"))}));
}

void TestLibraryCatalog::orderAndTheUserLibraryAlone_data()
{
    QTest::addColumn<QStringList>("libraries");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("userLibraryAlone");
    const QString user = s("data/lexivox/library");
    // clang-format off
    QTest::newRow("user library and demo")  << words("user demo")           << QStringList{user, s("demo")}                                << true;
    QTest::newRow("user library alone")     << words("user")                << QStringList{user}                                           << true;
    QTest::newRow("and one in libraries")   << words("user libraries/b demo") << QStringList{user, s("data/lexivox/libraries/b"), s("demo")} << false;
    QTest::newRow("and one on a medium")    << words("user media/stick demo") << QStringList{user, s("media/learner/stick"), s("demo")}  << false;
    QTest::newRow("the demo alone")         << words("demo")                << QStringList{s("demo")}                                      << false;
    QTest::newRow("nothing")                << words("")                    << QStringList{}                                               << false;
    QTest::newRow("own by name, media, demo") << words("demo media/cd/unit libraries/b libraries/a")
        << QStringList{s("data/lexivox/libraries/a"), s("data/lexivox/libraries/b"), s("media/learner/cd/unit"), s("demo")} << false;
    // clang-format on
}

void TestLibraryCatalog::orderAndTheUserLibraryAlone()
{
    QFETCH(QStringList, libraries);
    QFETCH(QStringList, listed);
    QFETCH(bool, userLibraryAlone);
    QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(s("media/learner/empty stick")));
    for (const QString &place : libraries)
        QVERIFY(!fiveWords(place).write(root.filePath(placeFolder(place))));

    LibraryCatalog catalog(placesUnder(root));
    catalog.start();
    catalog.waitUntilFinished();
    const std::vector<CatalogEntry> entries = catalog.entries();
    QCOMPARE(foldersOf(entries, root), listed);
    for (const CatalogEntry &entry : entries)
        QCOMPARE(int(entry.state), int(State::Ready));
    QCOMPARE(catalog.onlyUserLibrary(), userLibraryAlone);
}

void TestLibraryCatalog::aMediumThatDoesNotAnswerIsListedInTime()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(s("media/learner/stuck")));
    QVERIFY(!fiveWords(s("Fast")).write(root.filePath(s("media/learner/fast"))));
    QVERIFY(!fiveWords(s("Mine")).write(root.filePath(s("data/lexivox/library"))));

    auto catalog = std::make_unique<LibraryCatalog>(placesUnder(root), std::chrono::milliseconds(300));
    const QString fast = root.filePath(s("media/learner/fast"));
    // Outlives the catalog, so that a thread it left running would still find it.
    const auto stuckAnswered = std::make_shared<std::atomic<bool>>(false);
    catalog->setMediumReader([fast, stuckAnswered, settings = root.filePath(s("share"))](const QString &medium) {
        if (medium != fast) {
            std::this_thread::sleep_for(std::chrono::seconds(3)); // a disc that spins up and never reads
            *stuckAnswered = true;
        }
        return std::vector<CatalogEntry>{describeLibrary(medium, CatalogEntry::Origin::Removable, settings)};
    });
    QElapsedTimer clock;
    clock.start();
    catalog->start();
    catalog->waitUntilFinished();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    const std::vector<CatalogEntry> entries = catalog->entries();
    QCOMPARE(foldersOf(entries, root),
             (QStringList{s("data/lexivox/library"), s("media/learner/fast"), s("media/learner/stuck")}));
    QCOMPARE(int(entries[1].state), int(State::Ready));
    QCOMPARE(entries[1].caption, s("Fast"));
    QCOMPARE(int(entries[2].state), int(State::NotAnswering));
    QCOMPARE(entries[2].problem, s("the medium did not answer within 0.3 seconds"));
    // The library on the fast medium is another library: the learner is asked.
    QVERIFY(!catalog->onlyUserLibrary());
    // The catalog goes only when the medium's thread has ended (a second
    // before the medium answers, as the time above shows).
    catalog.reset();
    QVERIFY(*stuckAnswered);
}

void TestLibraryCatalog::pickerSelectsTheFirstReadableAndEnterOpensIt()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    // The user's library is damaged: listed first, but the first readable one is selected.
    QVERIFY(!fiveWords(s("Mine")).write(root.filePath(s("data/lexivox/library"))));
    QVERIFY(writeBytes(databasePath(root.filePath(s("data/lexivox/library"))), QByteArray("not a database")));
    QVERIFY(!fiveWords(s("Spring")).write(root.filePath(s("data/lexivox/libraries/spring"))));
    QVERIFY(!fiveWords(s("Demo")).write(root.filePath(s("demo"))));
    LibraryCatalog catalog(placesUnder(root));
    catalog.start();
    catalog.waitUntilFinished();

    LibraryPicker picker(catalog, root.filePath(s("demo")));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto *list = picker.findChild<QListWidget *>(s("libraries"));
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QVERIFY2(list->item(0)->text().contains(s("cannot be used: its database is damaged")),
             qPrintable(list->item(0)->text()));
    QVERIFY2(list->item(1)->text().startsWith(s("Spring — 5 words\n")), qPrintable(list->item(1)->text()));
    QVERIFY2(list->item(2)->text().startsWith(s("Demo — 5 words\n")), qPrintable(list->item(2)->text()));
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(picker.statusText(), QString());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QCOMPARE(picker.chosenFolder(), root.filePath(s("data/lexivox/libraries/spring")));
}

void TestLibraryCatalog::pickerSaysWhenNothingIsFound()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    LibraryCatalog catalog(placesUnder(root));
    catalog.start();
    catalog.waitUntilFinished();
    LibraryPicker picker(catalog, QString());
    QCOMPARE(picker.findChild<QListWidget *>(s("libraries"))->count(), 0);
    QVERIFY2(picker.statusText().startsWith(s("No word library was found")), qPrintable(picker.statusText()));
    QVERIFY(!picker.findChild<QPushButton *>(s("open"))->isEnabled());
    QVERIFY(picker.findChild<QPushButton *>(s("openAnother"))->isEnabled());
}

QTEST_MAIN(TestLibraryCatalog)
#include "tst_LibraryCatalog.moc"
