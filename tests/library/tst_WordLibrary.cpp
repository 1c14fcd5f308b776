#include "library/WholeNumber.h"
#include "library/WordLibrary.h"
#include "support/JetPatch.h"
#include "support/LibraryFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace lexivox;
using namespace lexivox::testsupport;
using namespace Qt::StringLiterals;
using library::ErrorKind;
using library::WordLibrary;

namespace {

// Passes every call through to the real recordset and notes each open and
// close as "<n> open <source>" / "<n> close", n counting the recordsets in the
// order the library created them.
class RecordingRecordset : public jet::Recordset
{
public:
    // The log is held by reference and belongs to the test, so it has to be declared before the
    // library that owns the recordsets and outlive it.
    RecordingRecordset(int number, QStringList &log) : m_number(number), m_log(log), m_inner(jet::createRecordset()) {}

    Status open(const QString &source, const QString &connectionString) override
    {
        m_log.push_back(QStringLiteral("%1 open %2").arg(m_number).arg(source));
        return m_inner->open(source, connectionString);
    }
    bool isOpen() const override { return m_inner->isOpen(); }
    void close() override
    {
        m_log.push_back(QStringLiteral("%1 close").arg(m_number));
        m_inner->close();
    }
    int recordCount() const override { return m_inner->recordCount(); }
    void moveFirst() override { m_inner->moveFirst(); }
    void moveNext() override { m_inner->moveNext(); }
    bool atEnd() const override { return m_inner->atEnd(); }
    std::vector<jet::ColumnInfo> columns() const override { return m_inner->columns(); }
    Result<QVariant> value(const QString &column) const override { return m_inner->value(column); }

private:
    int m_number;
    QStringList &m_log;
    std::unique_ptr<jet::Recordset> m_inner;
};

// The real recordset, except that FeatureTable's numbers come as another
// column type would give them: `kind` declared, `values` by column name.
class RetypedFeatures : public jet::Recordset
{
public:
    RetypedFeatures(jet::ColumnKind kind, QVariantMap values)
        : m_kind(kind), m_values(std::move(values)), m_inner(jet::createRecordset())
    {
    }

    Status open(const QString &source, const QString &connectionString) override
    {
        m_feature = source == QLatin1String("FeatureTable");
        return m_inner->open(source, connectionString);
    }
    bool isOpen() const override { return m_inner->isOpen(); }
    void close() override { m_inner->close(); }
    int recordCount() const override { return m_inner->recordCount(); }
    void moveFirst() override { m_inner->moveFirst(); }
    void moveNext() override { m_inner->moveNext(); }
    bool atEnd() const override { return m_inner->atEnd(); }
    std::vector<jet::ColumnInfo> columns() const override
    {
        auto columns = m_inner->columns();
        for (jet::ColumnInfo &column : columns) {
            if (m_feature && m_values.contains(column.name))
                column.kind = m_kind;
        }
        return columns;
    }
    Result<QVariant> value(const QString &column) const override
    {
        if (m_feature && m_values.contains(column))
            return m_values.value(column);
        return m_inner->value(column);
    }

private:
    jet::ColumnKind m_kind;
    QVariantMap m_values;
    std::unique_ptr<jet::Recordset> m_inner;
    // Set by open; until then columns and values come from the inner recordset unchanged.
    bool m_feature = false;
};

// Gives the library a maker of logging recordsets numbered from 1. The returned callable keeps a
// reference to the log, so the log must live as long as the library does.
library::RecordsetFactory recordingFactory(QStringList &log)
{
    // The count sits behind a shared pointer so that copies of the callable go on counting
    // together. With a count per copy, two recordsets could carry the same number in the log.
    auto created = std::make_shared<int>(0);
    return [&log, created]() -> std::unique_ptr<jet::Recordset> {
        return std::make_unique<RecordingRecordset>(++*created, log);
    };
}

// Each English text gets a Chinese one derived from it, "one" giving "中文one", so a test can tell
// which row a translation came from. An empty list makes a unit without words.
FixtureUnit unit(const QString &caption, const QStringList &english)
{
    FixtureUnit u{caption, {}};
    for (const QString &e : english)
        u.words.push_back({e, QStringLiteral("中文") + e});
    return u;
}

// Keeps the order of the loaded words, so a comparison with the result checks their order as well
// as their texts.
QStringList englishOf(const WordLibrary &library)
{
    QStringList result;
    for (const auto &word : library.words())
        result.push_back(word.English);
    return result;
}

// Returns the captions in unit order, which lets a test see both which book's units are loaded and
// how they are numbered.
QStringList captionsOf(const WordLibrary &library)
{
    QStringList result;
    for (const auto &u : library.units())
        result.push_back(u.UnitCaption);
    return result;
}

// No error becomes an empty text. Comparing that with QString() makes a failing check print the
// library's own message, which a bare QVERIFY would not show.
QString message(const std::optional<library::Error> &error)
{
    return error ? error->message : QString();
}

// Changes the declared type and leaves the stored values alone, so a test that needs a larger
// number sets the type first and the value after it. The at() call throws if the index is out of
// range.
void setType(jet::TableSpec &table, const QString &column, jet::WriteType type)
{
    table.columns.at(static_cast<std::size_t>(columnIndex(table, column))).type = type;
}

// Two books: "First" (units F1: one, two; F2: three) and "Second" (unit S1: four),
// with a picture and a recording for every word.
LibraryFixture twoBooks()
{
    // The last, empty field of each book stands for the name of its word table; left empty, the
    // tables come out as Book1Words and Book2Words, the names the expected queries use.
    auto fixture = LibraryFixture::fromBooks(
        {{QStringLiteral("First"),
          {unit(QStringLiteral("F1"), {QStringLiteral("one"), QStringLiteral("two")}),
           unit(QStringLiteral("F2"), {QStringLiteral("three")})},
          {}},
         {QStringLiteral("Second"), {unit(QStringLiteral("S1"), {QStringLiteral("four")})}, {}}});
    fixture.addMediaForEveryWord();
    return fixture;
}

// Part of nearly every expected list, because the database stays clear from a successful
// openLibrary until scrambleAll.
const QString kDb = QStringLiteral("dbEnglishword.mdb");

// The first bytes of a file, and its size.
std::pair<QByteArray, qint64> snapshotHead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {file.read(4096), file.size()};
}

// Builds the list expected while the given words are current. For "one" it is Pics/one.jpg,
// dbEnglishword.mdb, voice/one.wav.
QStringList clearMediaOf(const QStringList &english)
{
    QStringList files{kDb};
    for (const QString &e : english)
        files << QStringLiteral("Pics/") + e + QStringLiteral(".jpg")
              << QStringLiteral("voice/") + e + QStringLiteral(".wav");
    // Sorted to match the order of filesNotScrambled. QString compares by code unit, so the
    // capital P comes before d and v.
    files.sort();
    return files;
}

using FixtureEdit = std::function<void(LibraryFixture &)>;
using FolderDamage = std::function<void(const QString &)>;

// Tells badLibrary how far a run must get before the error is due. The steps before that point
// have to succeed, so a row also fails when its error appears too early.
enum class FailingStep
{
    Open,      // openLibrary fails
    FirstLoad, // openLibrary succeeds, the first loadUnit fails
    LaterLoad, // book 1 unit 1 loads and a word is current, then a loadUnit fails
};

} // namespace

// QTest columns of these types need them known to the meta-type system. The macro has to be used
// at global scope, which is why the declarations follow the unnamed namespace instead of standing
// in it.
Q_DECLARE_METATYPE(FixtureEdit)
Q_DECLARE_METATYPE(FolderDamage)
Q_DECLARE_METATYPE(FailingStep)
Q_DECLARE_METATYPE(ErrorKind)
Q_DECLARE_METATYPE(jet::ColumnKind)

class TestWordLibrary : public QObject
{
    Q_OBJECT

private:
    // Writes the fixture to a fresh folder and returns its path. A second call replaces m_dir and
    // so deletes the folder of the first, which makes a path returned earlier useless.
    QString writeLibrary(const LibraryFixture &fixture)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // qFatal is used because QVERIFY and QCOMPARE leave the function with a plain return,
        // which does not compile in one that returns a QString.
        if (!m_dir->isValid())
            qFatal("no temporary folder");
        if (auto error = fixture.write(m_dir->path()))
            qFatal("cannot write the fixture: %s", qPrintable(*error));
        return m_dir->path();
    }

    // Owns the folder on disk. It outlives the WordLibrary of a test, which is a local variable,
    // so the files are still there when the library is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void booksAreNumberedByPosition();
    void bookRowsBeyondBookNumAreIgnored();
    void queryTexts_data();
    void queryTexts();
    void unitAndWordRecordsetsReopenedByEachLoadUnit();
    void sameUnitAgainKeepsItsWordsUntilTheFileChanges();
    void otherUnitOfTheBookKeepsItsUnitsUntilTheFileChanges_data();
    void otherUnitOfTheBookKeepsItsUnitsUntilTheFileChanges();
    void wordsPairWithUnitsByUnitId();
    void filesAtEachMomentOfARun();
    void sameEnglishTwiceStaysClear_data();
    void sameEnglishTwiceStaysClear();
    void previousUnitsWordScrambledAfterUnitChange();
    void emptyEnglishFlipsNothing();
    void unitWithoutWords();
    void failedFlipIsReportedAndStoreMovesOn();
    void mediaLinkedFromOutsideAreLeftAlone();
    void readOnlyDatabaseIsReadByPage();
    void filesTooLargeAreNotRead_data();
    void filesTooLargeAreNotRead();
    void wholeNumbers_data();
    void wholeNumbers();
    void featureNumbersOfOtherTypes_data();
    void featureNumbersOfOtherTypes();
    void badLibrary_data();
    void badLibrary();
    void damagedTableItDoesNotReadIsNoMatter();
    void scrambleAllWithoutOpen_data();
    void scrambleAllWithoutOpen();
};

void TestWordLibrary::booksAreNumberedByPosition()
{
    auto fixture =
        LibraryFixture::fromBooks({{QStringLiteral("A"), {unit(QStringLiteral("A1"), {QStringLiteral("ant")})}, {}},
                                   {QStringLiteral("B"), {unit(QStringLiteral("B1"), {QStringLiteral("bee")})}, {}},
                                   {QStringLiteral("C"),
                                    {unit(QStringLiteral("C1"), {QStringLiteral("cat")}),
                                     unit(QStringLiteral("C2"), {QStringLiteral("cow"), QStringLiteral("cub")})},
                                    {}}},
                                  QStringLiteral("Edition X"));
    // BookTable's own BookID runs against the position and names no book.
    jet::TableSpec &books = *fixture.table(QStringLiteral("BookTable"));
    setValue(books, 0, QStringLiteral("BookID"), 30);
    setValue(books, 1, QStringLiteral("BookID"), 3);
    setValue(books, 2, QStringLiteral("BookID"), 1);
    setValue(*fixture.table(QStringLiteral("FeatureTable")), 0, QStringLiteral("LastBook"), 3);
    setValue(*fixture.table(QStringLiteral("FeatureTable")), 0, QStringLiteral("LastUnit"), 2);
    const QString folder = writeLibrary(fixture);

    QStringList log;
    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword,
                        recordingFactory(log));
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(library.featureCaption(), QStringLiteral("Edition X"));
    QCOMPARE(library.bookCount(), qint16(3));
    QCOMPARE(library.book(1).BookName, QStringLiteral("A"));
    QCOMPARE(library.book(3).BookName, QStringLiteral("C"));
    QCOMPARE(library.book(3).BookID, qint16(1));
    QCOMPARE(library.book(3).TotalUnit, qint16(2));
    QCOMPARE(library.currentBook(), qint16(3));
    QCOMPARE(library.currentUnit(), qint16(2));

    QCOMPARE(message(library.loadUnit(library.currentBook(), library.currentUnit())), QString());
    QVERIFY(log.contains(QStringLiteral("3 open select * from UnitTable where BookID = 3")));
    QCOMPARE(captionsOf(library), (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
    QCOMPARE(englishOf(library), (QStringList{QStringLiteral("cow"), QStringLiteral("cub")}));
    QCOMPARE(library.currentWord(), qint16(1));
}

void TestWordLibrary::bookRowsBeyondBookNumAreIgnored()
{
    auto fixture =
        LibraryFixture::fromBooks({{QStringLiteral("A"), {unit(QStringLiteral("A1"), {QStringLiteral("ant")})}, {}},
                                   {QStringLiteral("B"), {unit(QStringLiteral("B1"), {QStringLiteral("bee")})}, {}},
                                   {QStringLiteral("C"), {unit(QStringLiteral("C1"), {QStringLiteral("cat")})}, {}}});
    setValue(*fixture.table(QStringLiteral("FeatureTable")), 0, QStringLiteral("BookNum"), 2);
    const QString folder = writeLibrary(fixture);

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(library.bookCount(), qint16(2));
    QCOMPARE(library.books().size(), std::size_t(2));
    QCOMPARE(library.book(2).BookName, QStringLiteral("B"));
    const auto error = library.loadUnit(3, 1);
    QVERIFY(error);
    QCOMPARE(error->kind, ErrorKind::BadData);
}

// Each row fixes the exact text of both queries for one unit, and the first word that must come
// back, so a query that is well formed but reads the wrong unit is caught too.
void TestWordLibrary::queryTexts_data()
{
    QTest::addColumn<int>("book");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("unitQuery");
    QTest::addColumn<QString>("wordQuery");
    QTest::addColumn<QString>("firstEnglish");

    // clang-format off
    QTest::newRow("book 1, unit 1") << 1 << 1 << "select * from UnitTable where BookID = 1"
                                    << "select * from Book1Words where UnitID = 1"
                                    << "b1u1";
    // Book 1 and book 12 share their first digit, so a number cut short or padded with a zero
    // would select another book's rows or a table that does not exist.
    QTest::newRow("book 12: two digits, no padding") << 12 << 1 << "select * from UnitTable where BookID = 12"
                                                     << "select * from Book12Words where UnitID = 1"
                                                     << "b12u1";
    QTest::newRow("unit 12 of book 12") << 12 << 12 << "select * from UnitTable where BookID = 12"
                                        << "select * from Book12Words where UnitID = 12"
                                        << "b12u12";
    // BookFeature replaces the whole table name: book 2 must be read from Lesson_Two, with no
    // number added.
    QTest::newRow("word table named by BookFeature") << 2 << 2 << "select * from UnitTable where BookID = 2"
                                                     << "select * from Lesson_Two where UnitID = 2"
                                                     << "b2u2";
    // clang-format on
}

void TestWordLibrary::queryTexts()
{
    QFETCH(int, book);
    QFETCH(int, unit);
    QFETCH(QString, unitQuery);
    QFETCH(QString, wordQuery);
    QFETCH(QString, firstEnglish);

    // Book b has b units; unit u of book b holds the word "b<b>u<u>".
    std::vector<FixtureBook> books;
    for (int b = 1; b <= 12; ++b) {
        FixtureBook fb{QStringLiteral("Book %1").arg(b), {}, b == 2 ? QStringLiteral("Lesson_Two") : QString()};
        for (int u = 1; u <= b; ++u)
            fb.units.push_back(::unit(QStringLiteral("U%1").arg(u), {QStringLiteral("b%1u%2").arg(b).arg(u)}));
        books.push_back(fb);
    }
    const QString folder = writeLibrary(LibraryFixture::fromBooks(books));

    QStringList log;
    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword,
                        recordingFactory(log));
    QCOMPARE(message(library.openLibrary()), QString());
    log.clear();
    QCOMPARE(message(library.loadUnit(qint16(book), qint16(unit))), QString());
    QCOMPARE(log, (QStringList{QStringLiteral("3 open ") + unitQuery, QStringLiteral("4 open ") + wordQuery}));
    QCOMPARE(library.unitCount(), qint16(book));
    QCOMPARE(englishOf(library), QStringList{firstEnglish});
}

void TestWordLibrary::unitAndWordRecordsetsReopenedByEachLoadUnit()
{
    const QString folder = writeLibrary(twoBooks());
    QStringList log;
    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword,
                        recordingFactory(log));
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(library.unitRecordsetsOpen(), false);
    QCOMPARE(message(library.loadUnit(1, 2)), QString());
    QCOMPARE(library.unitRecordsetsOpen(), true);
    QCOMPARE(message(library.loadUnit(2, 1)), QString());
    QCOMPARE(englishOf(library), QStringList{QStringLiteral("four")});

    const QStringList expected{
        QStringLiteral("1 open FeatureTable"),
        QStringLiteral("2 open BookTable"),
        QStringLiteral("3 open select * from UnitTable where BookID = 1"),
        QStringLiteral("4 open select * from Book1Words where UnitID = 2"),
        QStringLiteral("3 close"),
        QStringLiteral("4 close"),
        QStringLiteral("3 open select * from UnitTable where BookID = 2"),
        QStringLiteral("4 open select * from Book2Words where UnitID = 1"),
    };
    QCOMPARE(log, expected);
}

// The unit loaded last, asked for again, is not read again (the start-up asks
// for unit 1 twice); a load of another unit, or of the same one once the
// database file changed on disk, reads its words again.
void TestWordLibrary::sameUnitAgainKeepsItsWordsUntilTheFileChanges()
{
    const QString folder = writeLibrary(twoBooks());
    QStringList log;
    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword,
                        recordingFactory(log));
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(message(library.loadUnit(1, 2)), QString());
    const QStringList words = englishOf(library);
    const qsizetype opensOfOneLoad = log.size();
    library.setCurrentWord(2);

    QCOMPARE(message(library.loadUnit(1, 2)), QString());
    QCOMPARE(log.size(), opensOfOneLoad);
    QCOMPARE(englishOf(library), words);
    QCOMPARE(library.currentWord(), qint16(1));
    QVERIFY(library.unitRecordsetsOpen());

    // The database file rewritten meanwhile (a later modification time).
    QFile database(QDir(folder).filePath(QStringLiteral("dbEnglishword.mdb")));
    QVERIFY(database.open(QIODevice::ReadWrite));
    QVERIFY(database.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    database.close();
    QCOMPARE(message(library.loadUnit(1, 2)), QString());
    QCOMPARE(log.mid(opensOfOneLoad),
             (QStringList{QStringLiteral("3 close"), QStringLiteral("4 close"),
                          QStringLiteral("3 open select * from UnitTable where BookID = 1"),
                          QStringLiteral("4 open select * from Book1Words where UnitID = 2")}));

    const qsizetype beforeOther = log.size();
    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    QVERIFY(log.size() > beforeOther);
    const qsizetype beforeBack = log.size();
    QCOMPARE(message(library.loadUnit(1, 2)), QString());
    QVERIFY(log.size() > beforeBack);
    QCOMPARE(englishOf(library), words);
}

// A load of another unit of the book loaded last reads only that unit's
// words: the book's units stay as they were read, until the database file
// changes on disk; then everything is read again, and what is wrong with the
// file now is reported as by a first load.
void TestWordLibrary::otherUnitOfTheBookKeepsItsUnitsUntilTheFileChanges_data()
{
    QTest::addColumn<qint16>("book");
    QTest::addColumn<qint16>("unit");
    QTest::addColumn<FixtureEdit>("rewrite"); // the database written anew with this change; null: left alone
    QTest::addColumn<QStringList>("opens");   // after the first load
    QTest::addColumn<QString>("error");       // a part of the message; empty: none
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("english");

    const QString units1 = u"3 open select * from UnitTable where BookID = 1"_s;
    const QString words12 = u"4 open select * from Book1Words where UnitID = 2"_s;
    // clang-format off
    QTest::newRow("another unit of the book") << qint16(1) << qint16(2) << FixtureEdit{} << QStringList{words12}
                                              << QString() << QStringList{u"F1"_s, u"F2"_s} << QStringList{u"three"_s};
    QTest::newRow("another unit, the file rewritten") << qint16(1) << qint16(2) << FixtureEdit([](LibraryFixture &f) {
        setValue(*f.table(u"UnitTable"_s), 0, u"UnitCaption"_s, u"F1 again"_s);
    }) << QStringList{u"3 close"_s, u"4 close"_s, units1, words12}
                                                      << QString() << QStringList{u"F1 again"_s, u"F2"_s}
                                                      << QStringList{u"three"_s};
    QTest::newRow("another unit, the file rewritten without captions")
        << qint16(1) << qint16(2)
        << FixtureEdit([](LibraryFixture &f) { dropColumn(*f.table(u"UnitTable"_s), u"UnitCaption"_s); })
        << QStringList{u"3 close"_s, u"4 close"_s, units1, u"3 close"_s, u"4 close"_s}
        << u"UnitTable (book 1), row 1, column UnitCaption"_s << QStringList{u"F1"_s, u"F2"_s}
        << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("a unit of another book")
        << qint16(2) << qint16(1) << FixtureEdit{}
        << QStringList{u"3 close"_s, u"4 close"_s, u"3 open select * from UnitTable where BookID = 2"_s,
                       u"4 open select * from Book2Words where UnitID = 1"_s}
        << QString() << QStringList{u"S1"_s} << QStringList{u"four"_s};
    // clang-format on
}

void TestWordLibrary::otherUnitOfTheBookKeepsItsUnitsUntilTheFileChanges()
{
    QFETCH(qint16, book);
    QFETCH(qint16, unit);
    QFETCH(FixtureEdit, rewrite);
    QFETCH(QStringList, opens);
    QFETCH(QString, error);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, english);

    const QString folder = writeLibrary(twoBooks());
    QStringList log;
    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword,
                        recordingFactory(log));
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    const qsizetype opensBefore = log.size();

    if (rewrite) {
        // Clear, as the open library left it, and with a later modification time.
        LibraryFixture fixture = twoBooks();
        fixture.pictures.clear();
        fixture.recordings.clear();
        fixture.scramble = false;
        fixture.writeSettings = false;
        rewrite(fixture);
        QCOMPARE(fixture.write(folder), std::nullopt);
        QFile database(QDir(folder).filePath(kDb));
        QVERIFY(database.open(QIODevice::ReadWrite));
        QVERIFY(database.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }

    const QString shown = message(library.loadUnit(book, unit));
    QCOMPARE(log.mid(opensBefore), opens);
    if (error.isEmpty())
        QCOMPARE(shown, QString());
    else
        QVERIFY2(shown.contains(error), qPrintable(shown));
    QCOMPARE(library.unitRecordsetsOpen(), error.isEmpty());
    QCOMPARE(captionsOf(library), captions);
    QCOMPARE(library.unitCount(), qint16(captions.size()));
    QCOMPARE(englishOf(library), english);
}

void TestWordLibrary::wordsPairWithUnitsByUnitId()
{
    auto fixture = LibraryFixture::fromBooks(
        {{QStringLiteral("Other"), {unit(QStringLiteral("O1"), {QStringLiteral("zero")})}, QStringLiteral("Shared")},
         {QStringLiteral("Main"),
          {unit(QStringLiteral("M1"), {QStringLiteral("a1"), QStringLiteral("a2")}),
           unit(QStringLiteral("M2"), {QStringLiteral("b1")}),
           unit(QStringLiteral("M3"), {QStringLiteral("c1"), QStringLiteral("c2")})},
          QStringLiteral("Words")}});
    // The table's rows interleave the units; UnitTable holds the other book's
    // unit between them and its own UnitIDs run backwards: neither may matter.
    jet::TableSpec &words = *fixture.table(QStringLiteral("Words"));
    std::swap(words.rows[1], words.rows[4]); // a1 c2 b1 c1 a2
    jet::TableSpec &units = *fixture.table(QStringLiteral("UnitTable"));
    std::swap(units.rows[0], units.rows[1]); // M1 O1 M2 M3
    for (int row = 0; row < 4; ++row)
        setValue(units, row, QStringLiteral("UnitID"), 90 - row);
    const QString folder = writeLibrary(fixture);

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    const QList<QStringList> expected{{QStringLiteral("a1"), QStringLiteral("a2")},
                                      {QStringLiteral("b1")},
                                      {QStringLiteral("c2"), QStringLiteral("c1")}};
    for (int u = 1; u <= 3; ++u) {
        QCOMPARE(message(library.loadUnit(2, qint16(u))), QString());
        QCOMPARE(captionsOf(library), (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}));
        QCOMPARE(englishOf(library), expected[u - 1]);
    }
    QCOMPARE(library.unit(1).UnitID, qint16(90));
    QCOMPARE(library.word(1).Chinese, QStringLiteral("中文c2"));
    QCOMPARE(library.word(1).WordID, qint16(6));
}

void TestWordLibrary::filesAtEachMomentOfARun()
{
    const QString folder = writeLibrary(twoBooks());
    const auto atRest = snapshot(folder);
    QCOMPARE(filesNotScrambled(folder), QStringList());

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(filesNotScrambled(folder), QStringList{kDb});
    QCOMPARE(library.currentEnglish(), QString());

    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    QCOMPARE(filesNotScrambled(folder), QStringList{kDb});
    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(library.currentEnglish(), QStringLiteral("one"));
    QCOMPARE(library.currentChinese(), QStringLiteral("中文one"));
    QCOMPARE(filesNotScrambled(folder), clearMediaOf({QStringLiteral("one")}));
    QCOMPARE(readBytes(picturePath(folder, QStringLiteral("one"))), makeJpeg(QSize(64, 48), QStringLiteral("one")));

    library.setCurrentWord(2);
    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(filesNotScrambled(folder), clearMediaOf({QStringLiteral("two")}));
    QCOMPARE(readBytes(recordingPath(folder, QStringLiteral("two"))), makeWav(QStringLiteral("two")));

    QCOMPARE(message(library.scrambleAll()), QString());
    QCOMPARE(filesNotScrambled(folder), QStringList());
    QCOMPARE(library.currentEnglish(), QString());
    QCOMPARE(library.unitRecordsetsOpen(), false);
    QCOMPARE(filesChangedSince(atRest, folder), QStringList());

    // A second end of the run changes nothing.
    QCOMPARE(message(library.scrambleAll()), QString());
    QCOMPARE(filesChangedSince(atRest, folder), QStringList());
}

// The columns name the second word and how folders and suffixes are written on disk, so that one
// test covers equal texts and texts differing in case.
void TestWordLibrary::sameEnglishTwiceStaysClear_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("pictureFolder");
    QTest::addColumn<QString>("pictureSuffix");
    QTest::addColumn<QString>("voiceFolder");
    QTest::addColumn<QString>("voiceSuffix");

    // clang-format off
    QTest::newRow("same text") << "cat"
                               << "Pics"
                               << ".jpg"
                               << "voice"
                               << ".wav";
    // The word list says CAT while the files are pics/cat.JPG and Voice/cat.WAV. Both words must
    // still lead to these same files.
    QTest::newRow("texts and file names differing in case") << "CAT"
                                                            << "pics"
                                                            << ".JPG"
                                                            << "Voice"
                                                            << ".WAV";
    // clang-format on
}

void TestWordLibrary::sameEnglishTwiceStaysClear()
{
    QFETCH(QString, second);
    QFETCH(QString, pictureFolder);
    QFETCH(QString, pictureSuffix);
    QFETCH(QString, voiceFolder);
    QFETCH(QString, voiceSuffix);

    auto fixture = LibraryFixture::oneUnit({{QStringLiteral("cat"), QStringLiteral("猫")},
                                            {second, QStringLiteral("猫咪")},
                                            {QStringLiteral("dog"), QStringLiteral("狗")}});
    fixture.pictureFolder = pictureFolder;
    fixture.pictureSuffix = pictureSuffix;
    fixture.voiceFolder = voiceFolder;
    fixture.voiceSuffix = voiceSuffix;
    for (const QString &english : {QStringLiteral("cat"), QStringLiteral("dog")}) {
        fixture.addPicture(english);
        fixture.addRecording(english);
    }
    const QString folder = writeLibrary(fixture);
    auto clearFilesOf = [&](const QString &english) {
        QStringList files{kDb, pictureFolder + u'/' + english + pictureSuffix,
                          voiceFolder + u'/' + english + voiceSuffix};
        files.sort();
        return files;
    };

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    QCOMPARE(message(library.selectCurrentWord()), QString());
    library.setCurrentWord(2);
    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(library.currentEnglish(), second);
    QCOMPARE(library.currentChinese(), QStringLiteral("猫咪"));
    QCOMPARE(filesNotScrambled(folder), clearFilesOf(QStringLiteral("cat")));
    // The same word made current again.
    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(filesNotScrambled(folder), clearFilesOf(QStringLiteral("cat")));

    library.setCurrentWord(3);
    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(filesNotScrambled(folder), clearFilesOf(QStringLiteral("dog")));
}

void TestWordLibrary::previousUnitsWordScrambledAfterUnitChange()
{
    const QString folder = writeLibrary(twoBooks());
    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    library.setCurrentWord(2);
    QCOMPARE(message(library.selectCurrentWord()), QString());

    // Loading flips nothing and keeps the texts of the word still current.
    QCOMPARE(message(library.loadUnit(2, 1)), QString());
    QCOMPARE(library.currentWord(), qint16(1));
    QCOMPARE(library.currentEnglish(), QStringLiteral("two"));
    QCOMPARE(filesNotScrambled(folder), clearMediaOf({QStringLiteral("two")}));

    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(library.currentEnglish(), QStringLiteral("four"));
    QCOMPARE(filesNotScrambled(folder), clearMediaOf({QStringLiteral("four")}));
}

void TestWordLibrary::emptyEnglishFlipsNothing()
{
    auto fixture = LibraryFixture::oneUnit({{QStringLiteral("sun"), QStringLiteral("太阳")},
                                            {QString(), QStringLiteral("无")},
                                            {QStringLiteral("moon"), QStringLiteral("月亮")}});
    fixture.addMediaForEveryWord();
    // Files that an empty text would name if it named any.
    fixture.addPicture(QString());
    fixture.addRecording(QString());
    const QString folder = writeLibrary(fixture);

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    QCOMPARE(message(library.selectCurrentWord()), QString());
    library.setCurrentWord(2);
    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(library.currentEnglish(), QString());
    QCOMPARE(library.currentChinese(), QStringLiteral("无"));
    QCOMPARE(filesNotScrambled(folder), QStringList{kDb});

    library.setCurrentWord(3);
    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(filesNotScrambled(folder), clearMediaOf({QStringLiteral("moon")}));
}

void TestWordLibrary::unitWithoutWords()
{
    auto fixture = LibraryFixture::fromBooks(
        {{QStringLiteral("Book"),
          {unit(QStringLiteral("Full"), {QStringLiteral("kite")}), unit(QStringLiteral("Empty"), {})},
          {}}});
    fixture.addMediaForEveryWord();
    const QString folder = writeLibrary(fixture);

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    QCOMPARE(message(library.selectCurrentWord()), QString());

    QCOMPARE(message(library.loadUnit(1, 2)), QString());
    QCOMPARE(library.wordCount(), qint16(0));
    QVERIFY(library.words().empty());
    QCOMPARE(message(library.selectCurrentWord()), QString());
    QCOMPARE(library.currentEnglish(), QString());
    QCOMPARE(library.currentChinese(), QString());
    QCOMPARE(filesNotScrambled(folder), QStringList{kDb});
}

void TestWordLibrary::failedFlipIsReportedAndStoreMovesOn()
{
    const QString folder = writeLibrary(twoBooks());
    // A read-only file is never rewritten.
    QVERIFY(QFile::setPermissions(picturePath(folder, QStringLiteral("two")), QFile::ReadOwner | QFile::ReadGroup));

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    QCOMPARE(message(library.selectCurrentWord()), QString());
    library.setCurrentWord(2);
    const auto error = library.selectCurrentWord();
    QVERIFY(error);
    QCOMPARE(error->kind, ErrorKind::FlipFailed);
    QVERIFY2(error->message.contains(QStringLiteral("two.jpg")), qPrintable(error->message));
    // Every other flip of the step was made, and the new word is current.
    QCOMPARE(library.currentEnglish(), QStringLiteral("two"));
    QCOMPARE(filesNotScrambled(folder), (QStringList{kDb, QStringLiteral("voice/two.wav")}));

    library.setCurrentWord(1);
    QCOMPARE(library.selectCurrentWord()->kind, ErrorKind::FlipFailed);
    QCOMPARE(filesNotScrambled(folder), clearMediaOf({QStringLiteral("one")}));
}

// A picture that is a hard link to a clear file outside the library is never
// flipped: its word shows no picture (its recording still plays), the other
// file stays as it was through the whole run, and stderr says so once.
void TestWordLibrary::mediaLinkedFromOutsideAreLeftAlone()
{
    const QString folder = writeLibrary(twoBooks());
    QTemporaryDir outside;
    const QString clear = outside.filePath(QStringLiteral("someone's.jpg"));
    const QByteArray jpeg = makeJpeg(QSize(8, 8), QStringLiteral("elsewhere"));
    QVERIFY(writeBytes(clear, jpeg));
    const QString picture = picturePath(folder, QStringLiteral("one"));
    QVERIFY(QFile::remove(picture));
    QVERIFY(::link(QFile::encodeName(clear).constData(), QFile::encodeName(picture).constData()) == 0);

    const QString captured = outside.filePath(QStringLiteral("stderr.txt"));
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int sink = ::open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(saved >= 0 && sink >= 0);
    ::dup2(sink, STDERR_FILENO);
    {
        WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
        QCOMPARE(message(library.openLibrary()), QString());
        QCOMPARE(message(library.loadUnit(1, 1)), QString());
        for (int word : {1, 2, 1}) {
            library.setCurrentWord(word);
            QCOMPARE(message(library.selectCurrentWord()), QString());
            QCOMPARE(readBytes(clear), jpeg);
        }
        QCOMPARE(library.currentMedia().picture(), QString());
        QCOMPARE(library.currentMedia().recording(), QStringLiteral("voice/one.wav"));
        QCOMPARE(library.pictureBytes(), std::nullopt);
        QCOMPARE(message(library.scrambleAll()), QString());
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(sink);
    QCOMPARE(readBytes(clear), jpeg);
    QCOMPARE(filesNotScrambled(folder), QStringList{QStringLiteral("Pics/one.jpg")});
    const QStringList said = QString::fromLocal8Bit(readBytes(captured)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains(QStringLiteral("one.jpg")) && said[0].contains(QStringLiteral("hard link")) &&
                 said[0].contains(QStringLiteral("no picture")),
             qPrintable(said[0]));
}

// The peak of this process's resident memory, in bytes.
qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// A library used read-only is read where it lies, page by page, and never
// whole into memory: a database of 1.5 GB (unused pages after its own, as a
// database that grew and shrank keeps them) costs little memory to open and
// read, and the file is not changed.
void TestWordLibrary::readOnlyDatabaseIsReadByPage()
{
    const QString folder = writeLibrary(twoBooks());
    const QString database = QDir(folder).filePath(kDb);
    QVERIFY(QFile::resize(database, qint64(1536) << 20));
    const auto before = snapshotHead(database);
    const qint64 peakBefore = peakMemory();
    {
        auto opened = folder::LibraryFolder::open(folder);
        QVERIFY(opened);
        WordLibrary library(std::move(opened).value(), folder::AccessMode::ReadOnly, kFixturePassword);
        QCOMPARE(message(library.openLibrary()), QString());
        QCOMPARE(message(library.loadUnit(1, 1)), QString());
        QCOMPARE(message(library.selectCurrentWord()), QString());
        QCOMPARE(library.currentEnglish(), QStringLiteral("one"));
        QVERIFY(library.pictureBytes().has_value());
    }
    const qint64 grown = peakMemory() - peakBefore;
    QVERIFY2(grown < (qint64(128) << 20), qPrintable(QStringLiteral("%1 MB more at the peak").arg(grown >> 20)));
    QCOMPARE(snapshotHead(database), before);
}

void TestWordLibrary::filesTooLargeAreNotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size"); // the file is made that long, sparse: its head stays
    QTest::addColumn<bool>("inPlace");

    constexpr qint64 kMB = qint64(1) << 20;
    // clang-format off
    QTest::newRow("picture just over 64 MB") << QStringLiteral("Pics/one.jpg") << 64 * kMB + 1 << true;
    QTest::newRow("picture of 3 GB, read-only") << QStringLiteral("Pics/one.jpg") << 3072 * kMB << false;
    QTest::newRow("recording just over 256 MB") << QStringLiteral("voice/one.wav") << 256 * kMB + 1 << true;
    QTest::newRow("recording of 16 GB, read-only") << QStringLiteral("voice/one.wav") << 16384 * kMB << false;
    QTest::newRow("database just over 2 GB") << kDb << 2048 * kMB + 1 << true;
    QTest::newRow("database of 3 GB, read-only") << kDb << 3072 * kMB << false;
    // clang-format on
}

// A word's picture or recording larger than any word's is not read (no
// picture, nothing played) and the other one still is; a database larger than
// a Jet file can hold is refused before anything of it is read or flipped.
void TestWordLibrary::filesTooLargeAreNotRead()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(bool, inPlace);

    const QString folder = writeLibrary(twoBooks());
    const QString path = QDir(folder).filePath(name);
    QVERIFY(QFile::resize(path, size));
    const auto before = snapshotHead(path);

    auto opened = folder::LibraryFolder::open(folder);
    QVERIFY(opened);
    WordLibrary library(std::move(opened).value(), inPlace ? folder::AccessMode::InPlace : folder::AccessMode::ReadOnly,
                        kFixturePassword);
    const auto error = library.openLibrary();
    if (name == kDb) {
        QVERIFY(error);
        QCOMPARE(error->kind, ErrorKind::NotJetFile);
        QVERIFY2(error->message.contains(QStringLiteral("more than the 2 GB")), qPrintable(error->message));
        QCOMPARE(snapshotHead(path), before);
        return;
    }
    QCOMPARE(message(error), QString());
    QCOMPARE(message(library.loadUnit(1, 1)), QString());
    QCOMPARE(message(library.selectCurrentWord()), QString());
    const folder::WordMedia media = library.currentMedia();
    const bool picture = name.startsWith(QStringLiteral("Pics/"));
    QCOMPARE(library.pictureBytes().has_value(), !picture);
    QCOMPARE(library.recordingBytes(media).has_value(), picture);
    QCOMPARE(message(library.scrambleAll()), QString());
    QCOMPARE(snapshotHead(path), before);
}

// The rows fix how a column value becomes a 16-bit whole number: the kind is looked at, fractions
// are rounded with halves going to the even neighbour, and the range is checked after that. A
// failed conversion carries the number 0.
void TestWordLibrary::wholeNumbers_data()
{
    QTest::addColumn<jet::ColumnKind>("kind");
    QTest::addColumn<QVariant>("value"); // as the reader gives it
    // Kept as an int so that the enumeration needs no meta-type declaration of its own.
    QTest::addColumn<int>("outcome");    // WholeNumber::Outcome
    QTest::addColumn<int>("number");

    using K = jet::ColumnKind;
    const int ok = int(library::WholeNumber::Outcome::Ok);
    const int notANumber = int(library::WholeNumber::Outcome::NotANumber);
    const int outOfRange = int(library::WholeNumber::Outcome::OutOfRange);
    const auto row = [](const char *name, K kind, const QVariant &value, int outcome, int number) {
        QTest::newRow(name) << kind << value << outcome << number;
    };
    // clang-format off
    row("Boolean False",                K::Boolean,     QVariant(qint64(0)),            ok,         0);
    // The reader gives 1 for True, and the conversion has to turn it into -1.
    row("Boolean True is -1",           K::Boolean,     QVariant(qint64(1)),            ok,        -1);
    row("Byte 255",                     K::Byte,        QVariant(qint64(255)),          ok,       255);
    row("Integer -32768",               K::Integer,     QVariant(qint64(-32768)),       ok,    -32768);
    row("Long Integer 32767",           K::LongInteger, QVariant(qint64(32767)),        ok,     32767);
    // One more than 32767, the largest signed 16-bit number. The row must be refused; cutting it
    // to 16 bits would give -32768.
    row("Long Integer 32768",           K::LongInteger, QVariant(qint64(32768)),        outOfRange, 0);
    row("Long Integer -40000",          K::LongInteger, QVariant(qint64(-40000)),       outOfRange, 0);
    row("Single 3",                     K::Single,      QVariant(double(3.0f)),         ok,         3);
    // 2.5 is stored exactly as a Single, so this is a true half and goes to the even 2, where
    // rounding away from zero would give 3.
    row("Single 2.5 to even",           K::Single,      QVariant(double(2.5f)),         ok,         2);
    row("Double 1.4",                   K::Double,      QVariant(1.4),                  ok,         1);
    row("Double 1.5 to even",           K::Double,      QVariant(1.5),                  ok,         2);
    row("Double 0.5 to even",           K::Double,      QVariant(0.5),                  ok,         0);
    row("Double -2.5 to even",          K::Double,      QVariant(-2.5),                 ok,        -2);
    // Just past the half, so the nearest number, -3, wins and the rule for halves does not apply.
    row("Double -2.51",                 K::Double,      QVariant(-2.51),                ok,        -3);
    // Above 32767 as it stands but 32767 once rounded, so testing the range before rounding would
    // wrongly refuse it.
    row("Double 32767.4",               K::Double,      QVariant(32767.4),              ok,     32767);
    // Exactly between 32767 and 32768; the even one is 32768, which no longer fits.
    row("Double 32767.5 rounds over",   K::Double,      QVariant(32767.5),              outOfRange, 0);
    // The mirror case at the lower end: the even neighbour of -32768.5 is -32768, which still
    // fits.
    row("Double -32768.5 to even",      K::Double,      QVariant(-32768.5),             ok,    -32768);
    row("Double 1e300",                 K::Double,      QVariant(1e300),                outOfRange, 0);
    // Infinity has to be caught before any cast to an integer type, as such a cast is undefined in
    // C++.
    row("Double infinity",              K::Double,      QVariant(qInf()),               outOfRange, 0);
    // Currency values arrive as text with four decimal places, so they have to be rounded from
    // their digits.
    row("Currency 1.0000",              K::Currency,    QVariant(u"1.0000"_s),          ok,         1);
    row("Currency 2.5000 to even",      K::Currency,    QVariant(u"2.5000"_s),          ok,         2);
    row("Currency 3.5000 to even",      K::Currency,    QVariant(u"3.5000"_s),          ok,         4);
    // The last digit alone lifts the value above the half and makes it 3, so rounding may not stop
    // at the first decimal.
    row("Currency 2.5001",              K::Currency,    QVariant(u"2.5001"_s),          ok,         3);
    row("Currency -0.5000",             K::Currency,    QVariant(u"-0.5000"_s),         ok,         0);
    row("Currency -1.7000",             K::Currency,    QVariant(u"-1.7000"_s),         ok,        -2);
    row("Currency 32767.5000",          K::Currency,    QVariant(u"32767.5000"_s),      outOfRange, 0);
    row("Currency beyond 64 bits",      K::Currency,    QVariant(u"922337203685477.5807"_s), outOfRange, 0);
    row("Decimal 7",                    K::Numeric,     QVariant(u"7"_s),               ok,         7);
    row("Decimal 12.50",                K::Numeric,     QVariant(u"12.50"_s),           ok,        12);
    // About 1.2e27, far beyond a 64-bit integer, so this must come out as out of range and not as
    // a text that failed to parse.
    row("Decimal of 28 digits",         K::Numeric,     QVariant(u"1234567890123456789012345678"_s), outOfRange, 0);
    // The kind decides, not the look of the value: "7" in a Decimal column is a number, "12" in a
    // Text column is not.
    row("Text",                         K::Text,        QVariant(u"12"_s),              notANumber, 0);
    row("Memo",                         K::Memo,        QVariant(u"12"_s),              notANumber, 0);
    row("Date",                         K::DateTime,    QVariant(QDateTime(QDate(2001, 2, 3), QTime(4, 5))), notANumber, 0);
    row("Binary",                       K::Binary,      QVariant(QByteArray("\x01\x02")), notANumber, 0);
    row("OLE object",                   K::OleObject,   QVariant(QByteArray("\x01")),  notANumber, 0);
    row("GUID",                         K::Guid,        QVariant(u"{00000000-0000-0000-0000-000000000001}"_s), notANumber, 0);
    // For an unknown kind the type of the value itself decides: integers and doubles are converted
    // with the same rounding, texts are refused.
    row("unknown type, a whole number", K::Other,       QVariant(qint64(5)),            ok,         5);
    row("unknown type, a fraction",     K::Other,       QVariant(4.5),                  ok,         4);
    row("unknown type, a text",         K::Other,       QVariant(u"5"_s),               notANumber, 0);
    // clang-format on
}

// Both the outcome and the number are compared, so the 0 that goes with a refused value is part of
// what is tested.
void TestWordLibrary::wholeNumbers()
{
    QFETCH(jet::ColumnKind, kind);
    QFETCH(QVariant, value);
    QFETCH(int, outcome);
    QFETCH(int, number);
    const library::WholeNumber converted = library::toWholeNumber(value, kind);
    QCOMPARE(int(converted.outcome), outcome);
    QCOMPARE(int(converted.value), number);
}

void TestWordLibrary::featureNumbersOfOtherTypes_data()
{
    QTest::addColumn<jet::ColumnKind>("kind");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("error"); // a fragment; empty: opens
    QTest::addColumn<int>("lastBook");

    // Builds the replacements under the column names that RetypedFeatures looks for; the other
    // columns of FeatureTable keep their real values.
    const auto numbers = [](const QVariant &bookNum, const QVariant &lastBook, const QVariant &lastUnit) {
        return QVariantMap{{u"BookNum"_s, bookNum}, {u"LastBook"_s, lastBook}, {u"LastUnit"_s, lastUnit}};
    };
    // clang-format off
    QTest::newRow("Currency") << jet::ColumnKind::Currency << numbers(u"2.0000"_s, u"1.5000"_s, u"1.0000"_s)
                              << QString() << 2;
    // 1.4 becomes book 1 and 0.5 becomes unit 0. Opening still succeeds, so LastUnit is not held
    // to a valid unit at this point.
    QTest::newRow("Double") << jet::ColumnKind::Double << numbers(2.0, 1.4, 0.5) << QString() << 1;
    QTest::newRow("Decimal") << jet::ColumnKind::Numeric << numbers(u"2"_s, u"2.49"_s, u"1"_s) << QString() << 2;
    // The message must quote the number as it was stored, 32767.5, and not the rounded 32768 that
    // fails the range check.
    QTest::newRow("Double beyond 16 bits after rounding")
        << jet::ColumnKind::Double << numbers(32767.5, 1.0, 1.0) << u"BookNum holds 32767.5, beyond"_s << 0;
    // True is -1: a LastBook that names no book.
    QTest::newRow("Boolean") << jet::ColumnKind::Boolean << numbers(qint64(1), qint64(1), qint64(1))
                             << u"BookNum holds -1"_s << 0;
    // clang-format on
}

// A FeatureTable whose numbers are stored as another number type opens as
// the legacy runtime would read it.
void TestWordLibrary::featureNumbersOfOtherTypes()
{
    QFETCH(jet::ColumnKind, kind);
    QFETCH(QVariantMap, values);
    QFETCH(QString, error);
    QFETCH(int, lastBook);
    const QString folder = writeLibrary(twoBooks());
    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword,
                        [kind, values] { return std::make_unique<RetypedFeatures>(kind, values); });
    const QString message = ::message(library.openLibrary());
    if (error.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(library.bookCount(), 2);
        QCOMPARE(library.currentBook(), lastBook);
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
    }
    ignoreError(library.scrambleAll(), "the test only reads");
}

void TestWordLibrary::damagedTableItDoesNotReadIsNoMatter()
{
    LibraryFixture fixture = twoBooks();
    fixture.tables.push_back(jet::TableSpec{QStringLiteral("Notes"),
                                            {jet::ColumnSpec{QStringLiteral("Note"), jet::WriteType::Text, 50}},
                                            {{QStringLiteral("left by a teacher")}}});
    const QString folder = writeLibrary(fixture);
    QByteArray bytes = readBytes(databasePath(folder));
    QCOMPARE(damageTableDefinition(bytes, QStringLiteral("Notes")), std::nullopt);
    QVERIFY(writeBytes(databasePath(folder), bytes));

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.openLibrary()), QString());
    QCOMPARE(message(library.loadUnit(2, 1)), QString());
    QCOMPARE(englishOf(library), QStringList{QStringLiteral("four")});
    QCOMPARE(message(library.scrambleAll()), QString());
}

void TestWordLibrary::badLibrary_data()
{
    QTest::addColumn<FixtureEdit>("edit");
    QTest::addColumn<FolderDamage>("damage");
    QTest::addColumn<FailingStep>("step");
    QTest::addColumn<int>("book");
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QString>("fragment");

    const FixtureEdit none = [](LibraryFixture &) {};
    const FolderDamage intact = [](const QString &) {};
    auto table = [](LibraryFixture &f, const char *name) -> jet::TableSpec & {
        jet::TableSpec *t = f.table(QString::fromLatin1(name));
        if (!t)
            qFatal("no fixture table %s", name);
        return *t;
    };
    const auto BadData = ErrorKind::BadData;
    const auto Open = FailingStep::Open;
    const auto FirstLoad = FailingStep::FirstLoad;
    const auto LaterLoad = FailingStep::LaterLoad;

    // clang-format off
    QTest::newRow("no database file") << FixtureEdit([](LibraryFixture &f) { f.writeDatabase = false; }) << intact
                                      << Open << 0 << ErrorKind::MissingFile << "does not exist";
    QTest::newRow("not a Jet file") << none << FolderDamage([](const QString &folder) {
        writeBytes(databasePath(folder), QByteArray("this is a word list, not a database\n").repeated(40));
    }) << Open << 0 << ErrorKind::NotJetFile
                                    << "not a Jet database";
    QTest::newRow("truncated database") << none << FolderDamage([](const QString &folder) {
        QFile file(databasePath(folder));
        if (!file.resize(3000))
            qFatal("cannot truncate the fixture");
    }) << Open << 0 << ErrorKind::NotJetFile
                                        << "damaged";
    // The word tables of every book are checked at the open, before the run
    // comes to them.
    QTest::newRow("book 2's word table damaged") << none << FolderDamage([](const QString &folder) {
        QByteArray bytes = readBytes(databasePath(folder));
        if (damageTableDefinition(bytes, QStringLiteral("Book2Words")) || !writeBytes(databasePath(folder), bytes))
            qFatal("cannot damage the fixture");
    }) << Open << 0 << ErrorKind::NotJetFile << "Cannot read Book2Words: The database file";
    QTest::newRow("wrong password") << FixtureEdit([](LibraryFixture &f) { f.password = QStringLiteral("otherword"); })
                                    << intact << Open << 0 << ErrorKind::WrongPassword << "password";
    QTest::newRow("no FeatureTable") << FixtureEdit(
                                            [](LibraryFixture &f) { f.removeTable(QStringLiteral("FeatureTable")); })
                                     << intact << Open << 0 << ErrorKind::NoSuchTable << "FeatureTable";
    QTest::newRow("no BookTable") << FixtureEdit([](LibraryFixture &f) { f.removeTable(QStringLiteral("BookTable")); })
                                  << intact << Open << 0 << ErrorKind::NoSuchTable << "BookTable";
    QTest::newRow("no LastUnit column") << FixtureEdit([=](LibraryFixture &f) {
        dropColumn(table(f, "FeatureTable"), QStringLiteral("LastUnit"));
    }) << intact << Open << 0 << ErrorKind::NoSuchColumn
                                        << "LastUnit";
    QTest::newRow("no BookFeature column")
        << FixtureEdit([=](LibraryFixture &f) { dropColumn(table(f, "BookTable"), QStringLiteral("BookFeature")); })
        << intact << Open << 0 << ErrorKind::NoSuchColumn << "BookTable, row 1, column BookFeature";
    QTest::newRow("empty FeatureTable") << FixtureEdit([=](LibraryFixture &f) {
        table(f, "FeatureTable").rows.clear();
    }) << intact << Open << 0 << BadData << "FeatureTable has no rows";
    QTest::newRow("NULL caption") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "FeatureTable"), 0, QStringLiteral("FeatureCaption"), QVariant());
    }) << intact << Open << 0 << BadData
                                  << "FeatureTable, row 1, column FeatureCaption is NULL";
    QTest::newRow("NULL book name in row 2") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "BookTable"), 1, QStringLiteral("BookName"), QVariant());
    }) << intact << Open << 0 << BadData << "BookTable, row 2, column BookName is NULL";
    QTest::newRow("NULL TotalUnit") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "BookTable"), 0, QStringLiteral("TotalUnit"), QVariant());
    }) << intact << Open << 0 << BadData
                                    << "column TotalUnit is NULL";
    QTest::newRow("BookNum 40000") << FixtureEdit([=](LibraryFixture &f) {
        setType(table(f, "FeatureTable"), QStringLiteral("BookNum"), jet::WriteType::LongInteger);
        setValue(table(f, "FeatureTable"), 0, QStringLiteral("BookNum"), 40000);
    }) << intact << Open << 0 << BadData
                                   << "column BookNum holds 40000";
    QTest::newRow("BookID -32769") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "BookTable"), 1, QStringLiteral("BookID"), -32769);
    }) << intact << Open << 0 << BadData
                                   << "row 2, column BookID holds -32769";
    QTest::newRow("BookNum 0") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "FeatureTable"), 0, QStringLiteral("BookNum"), 0);
    }) << intact << Open << 0 << BadData
                               << "column BookNum holds 0";
    QTest::newRow("fewer book rows than BookNum")
        << FixtureEdit([=](LibraryFixture &f) { setValue(table(f, "FeatureTable"), 0, QStringLiteral("BookNum"), 3); })
        << intact << Open << 0 << BadData << "BookTable has 2 rows";
    QTest::newRow("LastBook 0") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "FeatureTable"), 0, QStringLiteral("LastBook"), 0);
    }) << intact << Open << 0 << BadData
                                << "names book 0";
    QTest::newRow("LastBook beyond BookNum")
        << FixtureEdit([=](LibraryFixture &f) { setValue(table(f, "FeatureTable"), 0, QStringLiteral("LastBook"), 3); })
        << intact << Open << 0 << BadData << "column LastBook names book 3";
    // clang-format on

    // clang-format off
    QTest::newRow("book 0") << none << intact << LaterLoad << 0 << BadData << "no book 0";
    QTest::newRow("book beyond the last") << none << intact << LaterLoad << 3 << BadData << "no book 3";
    QTest::newRow("no UnitTable") << FixtureEdit([](LibraryFixture &f) { f.removeTable(QStringLiteral("UnitTable")); })
                                  << intact << FirstLoad << 1 << ErrorKind::NoSuchTable << "UnitTable";
    QTest::newRow("no UnitCaption column")
        << FixtureEdit([=](LibraryFixture &f) { dropColumn(table(f, "UnitTable"), QStringLiteral("UnitCaption")); })
        << intact << FirstLoad << 1 << ErrorKind::NoSuchColumn << "column UnitCaption";
    QTest::newRow("NULL unit caption") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "UnitTable"), 2, QStringLiteral("UnitCaption"), QVariant());
    }) << intact << LaterLoad << 2 << BadData
                                       << "UnitTable (book 2), row 1, column UnitCaption is NULL";
    QTest::newRow("UnitID 40000") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "UnitTable"), 2, QStringLiteral("UnitID"), 40000);
    }) << intact << LaterLoad << 2 << BadData
                                  << "column UnitID holds 40000";
    QTest::newRow("no word table") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "BookTable"), 1, QStringLiteral("BookFeature"), QStringLiteral("Missing"));
    }) << intact << LaterLoad << 2 << ErrorKind::NoSuchTable
                                   << "Missing";
    QTest::newRow("word table without Chinese")
        << FixtureEdit([=](LibraryFixture &f) { dropColumn(table(f, "Book2Words"), QStringLiteral("Chinese")); })
        << intact << LaterLoad << 2 << ErrorKind::NoSuchColumn << "Book2Words (unit 1), row 1, column Chinese";
    QTest::newRow("word table without UnitID")
        << FixtureEdit([=](LibraryFixture &f) { dropColumn(table(f, "Book2Words"), QStringLiteral("UnitID")); })
        << intact << LaterLoad << 2 << ErrorKind::NoSuchColumn << "UnitID";
    QTest::newRow("NULL English") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "Book2Words"), 0, QStringLiteral("English"), QVariant());
    }) << intact << LaterLoad << 2 << BadData
                                  << "Book2Words (unit 1), row 1, column English is NULL";
    QTest::newRow("WordID 40000") << FixtureEdit([=](LibraryFixture &f) {
        setValue(table(f, "Book2Words"), 0, QStringLiteral("WordID"), 40000);
    }) << intact << LaterLoad << 2 << BadData
                                  << "column WordID holds 40000";
    QTest::newRow("32768 words in a unit") << FixtureEdit([=](LibraryFixture &f) {
        auto &words = table(f, "Book2Words");
        for (int i = 0; i < 32767; ++i)
            words.rows.push_back({1, 1, QStringLiteral("w"), QStringLiteral("字")});
    }) << intact << LaterLoad << 2 << BadData
                                           << "32768 rows, more than 32767";
    // clang-format on
}

void TestWordLibrary::badLibrary()
{
    QFETCH(FixtureEdit, edit);
    QFETCH(FolderDamage, damage);
    QFETCH(FailingStep, step);
    QFETCH(int, book);
    QFETCH(ErrorKind, kind);
    QFETCH(QString, fragment);

    LibraryFixture fixture = twoBooks();
    edit(fixture);
    const QString folder = writeLibrary(fixture);
    damage(folder);
    const auto atRest = snapshot(folder);

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    std::optional<library::Error> error = library.openLibrary();
    if (step != FailingStep::Open) {
        QCOMPARE(message(error), QString());
        if (step == FailingStep::LaterLoad) {
            QCOMPARE(message(library.loadUnit(1, 1)), QString());
            QCOMPARE(message(library.selectCurrentWord()), QString());
        }
        error = library.loadUnit(qint16(book), 1);
    }
    QVERIFY(error);
    QVERIFY2(error->message.contains(fragment), qPrintable(error->message));
    QCOMPARE(error->kind, kind);
    QVERIFY(!error->message.contains(kFixturePassword));

    if (step == FailingStep::LaterLoad) {
        // The unit loaded before stays loaded.
        QCOMPARE(englishOf(library), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(library.currentEnglish(), QStringLiteral("one"));
        QCOMPARE(message(library.loadUnit(1, 2)), QString());
        QCOMPARE(englishOf(library), QStringList{QStringLiteral("three")});
    }

    // The end of a failed run leaves every file as it was found, also when it
    // is run twice.
    QCOMPARE(message(library.scrambleAll()), QString());
    QCOMPARE(filesChangedSince(atRest, folder), QStringList());
    QCOMPARE(message(library.scrambleAll()), QString());
    QCOMPARE(filesChangedSince(atRest, folder), QStringList());
}

// The rows differ in the state of the database file. A clear one is scrambled, one already
// scrambled is not flipped back, and one that is recognised as neither is left as it is.
void TestWordLibrary::scrambleAllWithoutOpen_data()
{
    QTest::addColumn<bool>("scrambled");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QStringList>("changed");

    // clang-format off
    QTest::newRow("scrambled database") << true << QByteArray() << QStringList();
    // The media are clear in this row too, but the database is the one file expected to change,
    // since no word was made current.
    QTest::newRow("database left clear") << false << QByteArray() << QStringList{kDb};
    QTest::newRow("file of unknown content")
        << true << QByteArray("not a database at all").repeated(10) << QStringList();
    // clang-format on
}

// A start that fails before the database is opened still ends with scrambleAll.
void TestWordLibrary::scrambleAllWithoutOpen()
{
    QFETCH(bool, scrambled);
    QFETCH(QByteArray, replacement);
    QFETCH(QStringList, changed);

    LibraryFixture fixture = twoBooks();
    fixture.scramble = scrambled;
    const QString folder = writeLibrary(fixture);
    if (!replacement.isEmpty())
        QVERIFY(writeBytes(databasePath(folder), replacement));
    // Only the database is looked at: media left clear belong to no word.
    const auto before = snapshot(folder);

    WordLibrary library(testsupport::openFolder(folder), lexivox::folder::AccessMode::InPlace, kFixturePassword);
    QCOMPARE(message(library.scrambleAll()), QString());
    QCOMPARE(filesChangedSince(before, folder), changed);
    if (!scrambled)
        QCOMPARE(formOf(databasePath(folder)), scrambler::DetectedForm::Scrambled);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestWordLibrary)
#include "tst_WordLibrary.moc"
