// A library used in place whose folder is renamed while it is open: every
// file is still reached through the folder's handle, at its new place.
#include "support/LibraryFixture.h"

#include "folder/LibraryFolder.h"
#include "library/WordLibrary.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace lexivox;
using namespace Qt::StringLiterals;
using testsupport::FixtureBook;
using testsupport::FixtureUnit;

// The tests share no members: every one builds its library in a QTemporaryDir of its own, so the
// renames, permission changes and the FIFO of one cannot reach another.
class TestMovedLibrary : public QObject
{
    Q_OBJECT

private slots:
    void everyFileFollowsTheFolder();
    void messagesNameTheFolder_data();
    void messagesNameTheFolder();
    void fifoIsNeverOpened();
};

void TestMovedLibrary::everyFileFollowsTheFolder()
{
    std::vector<FixtureBook> books(1);
    books[0].name = u"Book"_s;
    books[0].units.push_back(FixtureUnit{u"One"_s, {{u"apple"_s, u"苹果"_s}, {u"pear"_s, u"梨"_s}}});
    books[0].units.push_back(FixtureUnit{u"Two"_s, {{u"plum"_s, u"李子"_s}}});
    auto fixture = testsupport::LibraryFixture::fromBooks(books);
    fixture.addMediaForEveryWord();
    QTemporaryDir root;
    const QString before = root.filePath(u"library"_s);
    const QString after = root.filePath(u"moved/library"_s);
    QVERIFY(!fixture.write(before));
    const auto atRest = testsupport::snapshot(before);

    auto folder = folder::LibraryFolder::open(before);
    QVERIFY(folder);
    library::WordLibrary library(folder.value(), folder::AccessMode::InPlace, testsupport::kFixturePassword);
    QVERIFY(!library.openLibrary());
    QVERIFY(!library.loadUnit(1, 1));
    QVERIFY(!library.selectCurrentWord());

    QVERIFY(QDir().mkpath(root.filePath(u"moved"_s)));
    QVERIFY(QDir().rename(before, after));
    QCOMPARE(folder.value()->currentPath(), after);

    // The next word and the next unit are read and flipped where the folder is now.
    library.setCurrentWord(2);
    QVERIFY(!library.selectCurrentWord());
    QCOMPARE(testsupport::filesNotScrambled(after),
             (QStringList{u"Pics/pear.jpg"_s, u"dbEnglishword.mdb"_s, u"voice/pear.wav"_s}));
    const Status loaded = library.loadUnit(1, 2);
    QVERIFY2(!loaded, qPrintable(loaded ? loaded->message : QString()));
    QCOMPARE(library.word(1).English, u"plum"_s);
    QVERIFY(!library.selectCurrentWord());
    QCOMPARE(library.currentMedia().picture(), u"Pics/plum.jpg"_s);
    const auto picture = library.pictureBytes();
    QVERIFY(picture && picture->startsWith("\xFF\xD8\xFF"));

    QVERIFY(!library.scrambleAll());
    QCOMPARE(testsupport::snapshot(after), atRest);

    // A flip that fails names the file where it is now.
    QVERIFY(!library.openLibrary());
    QVERIFY(!library.loadUnit(1, 1));
    QVERIFY(QFile::setPermissions(testsupport::picturePath(after, u"apple"_s), QFile::ReadOwner));
    const Status failed = library.selectCurrentWord();
    QVERIFY(failed);
    QVERIFY2(failed->message.contains(testsupport::picturePath(after, u"apple"_s)), qPrintable(failed->message));
    QVERIFY(QFile::setPermissions(testsupport::picturePath(after, u"apple"_s), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(!library.scrambleAll());
    QCOMPARE(testsupport::snapshot(after), atRest);
}

void TestMovedLibrary::messagesNameTheFolder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // Says which call meets the missing column: FeatureTable is read by openLibrary, while
    // UnitTable and the word table are read by loadUnit.
    QTest::addColumn<bool>("atOpen");

    // clang-format off
    QTest::newRow("FeatureTable without LastUnit") << u"FeatureTable"_s << u"LastUnit"_s << true;
    QTest::newRow("UnitTable without UnitCaption") << u"UnitTable"_s << u"UnitCaption"_s << false;
    QTest::newRow("word table without Chinese") << u"Book1Words"_s << u"Chinese"_s << false;
    // clang-format on
}

void TestMovedLibrary::messagesNameTheFolder()
{
    // A library read through its folder's handle names the database where the
    // folder is now, never the handle's path.
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, atOpen);

    std::vector<FixtureBook> books(1);
    books[0].name = u"Book"_s;
    books[0].units.push_back(FixtureUnit{u"One"_s, {{u"apple"_s, u"苹果"_s}}});
    auto fixture = testsupport::LibraryFixture::fromBooks(books);
    jet::TableSpec *spec = fixture.table(table);
    QVERIFY(spec);
    testsupport::dropColumn(*spec, column);
    QTemporaryDir root;
    const QString before = root.filePath(u"library"_s);
    const QString after = root.filePath(u"moved"_s);
    QVERIFY(!fixture.write(before));

    auto folder = folder::LibraryFolder::open(before);
    QVERIFY(folder);
    QVERIFY(QDir().rename(before, after));
    library::WordLibrary library(folder.value(), folder::AccessMode::InPlace, testsupport::kFixturePassword);
    Status error = library.openLibrary();
    if (!atOpen) {
        QVERIFY2(!error, qPrintable(error ? error->message : QString()));
        error = library.loadUnit(1, 1);
    }
    QVERIFY(error);
    QCOMPARE(error->kind, ErrorKind::NoSuchColumn);
    QVERIFY2(error->message.contains(QDir(after).filePath(u"dbEnglishword.mdb"_s)), qPrintable(error->message));
    QVERIFY2(!error->message.contains(u"/proc/"_s), qPrintable(error->message));
    QVERIFY(!library.scrambleAll());
}

void TestMovedLibrary::fifoIsNeverOpened()
{
    // A FIFO under a picture's name is not a file of the library: looking it
    // up, flipping it and reading it never block on it.
    QTemporaryDir library;
    QVERIFY(QDir().mkpath(library.filePath(u"Pics"_s)));
    QCOMPARE(::mkfifo(QFile::encodeName(library.filePath(u"Pics/apple.jpg"_s)).constData(), 0644), 0);
    const scrambler::LibraryFiles files(library.path());
    QCOMPARE(files.findWordPicture(u"apple"_s), QString());
    QCOMPARE(files.flipWordPicture(u"apple"_s, scrambler::Form::Clear).value().status, scrambler::FlipStatus::NoFile);
    QVERIFY(!files.readFile(library.filePath(u"Pics/apple.jpg"_s), true));
    QCOMPARE(scrambler::flipPath(library.filePath(u"Pics/apple.jpg"_s), scrambler::Form::Clear).value().status,
             scrambler::FlipStatus::NoFile);
}

QTEST_GUILESS_MAIN(TestMovedLibrary)
#include "tst_MovedLibrary.moc"
