// Recordsets on files made by Jet4Writer and, for Jet 3, by the tests' own builder.
#include "Jet3Builder.h"
#include "jet/ConnectionString.h"
#include "jet/Jet4Writer.h"
#include "jet/Recordset.h"
#include "support/JetPatch.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstdio>
#include <functional>

using namespace lexivox;
using namespace lexivox::jet;
using namespace lexivox::jet::test;
using namespace Qt::StringLiterals;

namespace {

// Both the Jet 4 files and the default connection strings use this password, and
// refusesBrokenInput checks that no error message repeats it. One wrong-password row differs from
// it in the case of the last letter alone.
const QString kPassword = u"kermivant"_s;

// The maximum length is passed on for number columns too, so integer columns carry the default 255
// in their spec.
ColumnSpec col(const QString &name, WriteType type, int maxLength = 255)
{
    return ColumnSpec{name, type, maxLength};
}

// Words in the program's shape, with the edge values of a 16-bit UnitID, NULLs
// and empty texts.
TableSpec wordTable()
{
    // Other tests rely on this order: WordID is the row's index plus one, and UnitID 1 sits in
    // rows 1, 5 and 8. The filter, deleted-row and in-memory tests spell out ids or texts from it,
    // so a row added, moved or changed here needs the same edit there.
    return TableSpec{u"Words"_s,
                     {col(u"WordID"_s, WriteType::LongInteger), col(u"UnitID"_s, WriteType::Integer),
                      col(u"English"_s, WriteType::Text, 50), col(u"Chinese"_s, WriteType::Text, 50),
                      col(u"Note"_s, WriteType::Text)},
                     {{1, 1, u"apple"_s, u"苹果"_s, u"red"_s},
                      {2, -32768, u"min"_s, u"最小"_s, u""_s},
                      {3, 32767, u"max"_s, u"最大"_s, QVariant()},
                      {4, -1, u"minus"_s, u"负一"_s, u"x"_s},
                      {5, 1, u"banana"_s, u"香蕉"_s, QVariant()},
                      {6, QVariant(), u"nounit"_s, u"无"_s, u"n"_s},
                      {7, 0, u"zero"_s, u"零"_s, u"z"_s},
                      {8, 1, u""_s, u"一二三 mixed 中文"_s, u"e"_s}}};
}

// Table and column names outside ASCII go through the catalog, the source text and value() alike.
// The UnitIDs 2, 1, 2 make a filter on 2 return the first and third rows, with a gap between them.
TableSpec chineseTable()
{
    return TableSpec{u"单词表"_s,
                     {col(u"英文"_s, WriteType::Text), col(u"UnitID"_s, WriteType::LongInteger)},
                     {{u"one"_s, 2}, {u"two"_s, 1}, {u"three"_s, 2}}};
}

// Tests call this again to work out what they expect, so its values must depend on the row number
// alone. UnitID cycles through -3 to 3: row 0 gives -3, row 6 gives 3 and row 7 gives -3 again.
TableSpec bigTable(int rows)
{
    TableSpec t{
        u"Big"_s,
        {col(u"N"_s, WriteType::LongInteger), col(u"UnitID"_s, WriteType::Integer), col(u"Chinese"_s, WriteType::Text)},
        {}};
    for (int i = 0; i < rows; ++i)
        t.rows.push_back({i, i % 7 - 3, u"第%1个词的意思"_s.arg(i)});
    return t;
}

// A failed check in here returns from this helper only. The test is marked as failed, but its
// caller carries on with the next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // WriteOnly truncates, so a file name used for several data rows keeps no tail from a longer
    // earlier file.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Success gives an empty string. That lets a test compare the outcome of two opens as plain text,
// as openedAgainSeesTheFileAsItIsThen does.
QString errorText(const Status &e)
{
    return e ? e->message : QString();
}

// The values of one column over the rows of an open recordset, from the first.
QVariantList columnValues(Recordset &rs, const QString &column)
{
    // A value that can't be read becomes an error text in the list instead of ending the loop, so
    // a failed comparison shows the message at the row where it happened.
    QVariantList values;
    // The walk moves the recordset itself and leaves it past the last row. Callers that want a row
    // afterwards must call moveFirst() again. On a recordset whose open failed, atEnd() is true
    // and the list stays empty.
    for (rs.moveFirst(); !rs.atEnd(); rs.moveNext()) {
        const auto v = rs.value(column);
        values.append(v.ok() ? v.value() : QVariant(u"<error: %1>"_s.arg(v.error().message)));
    }
    return values;
}

// Every user table of a file read whole, as lines of text, or the first error.
struct Dump
{
    // When this is set, lines holds just what was read before the error, so check it before
    // comparing lines.
    std::optional<Error> error;
    QStringList lines;
};

// Takes the table names from listTables() and opens each one whole by its bare name. The first
// error ends the dump, so damage in one table hides whatever follows it.
Dump dumpAll(const QString &connection, const ReadOptions &options = {})
{
    Dump dump;
    const auto tables = listTables(connection, options);
    if (!tables) {
        dump.error = tables.error();
        return dump;
    }
    for (const QString &table : tables.value()) {
        // The same options go to the listing and to each recordset. Otherwise a dump of a database
        // in memory would list tables from the bytes and then look for rows in a file.
        auto rs = createRecordsetWith(options);
        if (auto error = rs->open(table, connection)) {
            dump.error = error;
            return dump;
        }
        QStringList names;
        for (const ColumnInfo &column : rs->columns())
            names.append(column.name);
        // The heading line is written even for a table without rows, so an empty table, a lost
        // table and a changed column name each alter the dump.
        dump.lines.append(table + u": "_s + names.join(u", "_s));
        for (; !rs->atEnd(); rs->moveNext()) {
            QStringList values;
            for (const QString &name : names) {
                // The names come from this recordset's own columns() and the loop stops at the
                // end, so value() is asked for a known column on a current row.
                const QVariant v = rs->value(name).value();
                // NULL and empty text must look different here. Row 2 of Words ends in "|" with
                // nothing after it, while row 3 ends in "|NULL".
                values.append(v.isValid() ? v.toString() : u"NULL"_s);
            }
            dump.lines.append(values.join(u"|"_s));
        }
    }
    return dump;
}

// Reads a table with the mdb-export tool, as a second opinion that shares no code with the
// Recordset calls. A failure comes back as text in place of the rows, so callers must also check
// for content they know.
QByteArray mdbExport(const QString &file, const QString &table)
{
    QProcess p;
    // -H leaves out the heading row and -d sets a tab between the columns.
    p.start(u"mdb-export"_s, {u"-H"_s, u"-d"_s, u"\t"_s, file, table});
    // waitForFinished() is false both when the program can't be started and when it runs longer
    // than 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "mdb-export failed: " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each name_data() slot before the
// test it feeds. All tests share one temporary folder, so a file name used twice means the later
// test overwrites the earlier file.
class TestRecordset : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. If it fails, Qt Test runs none of the tests that depend on
    // its files.
    void initTestCase();

    void listsUserTablesInCatalogOrder();
    void readsEveryRowAndValueInFileOrder();
    void filters_data();
    void filters();
    void refusesBrokenInput_data();
    void refusesBrokenInput();
    void navigatesClosesAndReopens();
    void readsATableOfManyPages();
    void readsATableBeyondOneMapWindow();
    void opensAFileWithoutPassword();

    void jet3ReadsEveryColumnType();
    void jet3TextCodePage_data();
    void jet3TextCodePage();
    void jet3Password_data();
    void jet3Password();
    void jet3IntegerFilters_data();
    void jet3IntegerFilters();
    void jet3RowsFromBeforeTheVariableColumns();

    void holdsNoFileOnceOpen();
    void openedAgainSeesTheFileAsItIsThen_data();
    void openedAgainSeesTheFileAsItIsThen();
    void readsADatabaseInMemory();

    void skipsDeletedRows_data();
    void skipsDeletedRows();
    void readsEncryptedFiles_data();
    void readsEncryptedFiles();
    void refusesCutFiles_data();
    void refusesCutFiles();
    void refusesBrokenStructures_data();
    void refusesBrokenStructures();

private:
    // File names are taken relative to the temporary folder and made into full paths. Tests on
    // error messages therefore look for the short name inside a longer path.
    QString cs(const QString &file, const QString &password = kPassword) const
    {
        return buildConnectionString(password, m_dir.filePath(file));
    }

    // The folder and all files in it are deleted when the test object is destroyed.
    QTemporaryDir m_dir;
    // The bytes of lib.mdb, kept as the starting point for damaged, cut and encrypted versions.
    // Tests change a copy, since QByteArray detaches on write, and this one must stay as built.
    QByteArray m_library;
};

void TestRecordset::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The order of the addTable() calls is the order that listsUserTablesInCatalogOrder expects
    // back.
    Jet4Writer library;
    library.setPassword(kPassword);
    // One integer column and no text gives the filter tests a table whose rows have no
    // variable-length part.
    library.addTable(TableSpec{u"FeatureTable"_s, {col(u"BookNum"_s, WriteType::Integer)}, {{1}}});
    library.addTable(wordTable());
    library.addTable(chineseTable());
    const auto bytes = library.build();
    // error() is asked for only when the build failed, because the message argument may be
    // evaluated even when the check passes.
    QVERIFY2(bytes.ok(), qPrintable(bytes.ok() ? QString() : bytes.error().message));
    m_library = bytes.value();
    writeFile(m_dir.filePath(u"lib.mdb"_s), m_library);

    // 5000 rows spread the table over many data pages. The file also serves as the source of
    // bigcut.mdb below.
    Jet4Writer big;
    big.setPassword(kPassword);
    big.addTable(bigTable(5000));
    QCOMPARE(big.writeFile(m_dir.filePath(u"big.mdb"_s)), std::nullopt);

    // Leaves out setPassword(), which makes this the Jet 4 file that has to open with whatever
    // password is given.
    Jet4Writer open;
    open.addTable(chineseTable());
    QCOMPARE(open.writeFile(m_dir.filePath(u"nopass.mdb"_s)), std::nullopt);

    writeFile(m_dir.filePath(u"notes.mdb"_s), "This is a text file, not a database.\n");
    // 5000 bytes are one full page of 4096 and 904 bytes of the next, so this cut falls inside a
    // page.
    writeFile(m_dir.filePath(u"cut.mdb"_s), m_library.left(5000));
    // A folder with a database's name exists but can't be read as a file, which has to give
    // Unreadable and not MissingFile.
    QVERIFY(QDir(m_dir.path()).mkdir(u"folder.mdb"_s));
    // Whole pages, catalog intact, but the table's last pages gone.
    QFile bigFile(m_dir.filePath(u"big.mdb"_s));
    QVERIFY(bigFile.open(QIODevice::ReadOnly));
    // Dividing by 4096 and multiplying again rounds down to a page end. A file of 101 pages has
    // 413696 bytes: half is 206848, which holds 50 whole pages, so 204800 bytes are kept.
    writeFile(m_dir.filePath(u"bigcut.mdb"_s), bigFile.read(bigFile.size() / 2 / 4096 * 4096));
}

void TestRecordset::listsUserTablesInCatalogOrder()
{
    // The comparison is on the whole list, so a system table slipping into the result fails the
    // test just as a missing user table would.
    const auto tables = listTables(cs(u"lib.mdb"_s));
    QVERIFY2(tables.ok(), qPrintable(tables.ok() ? QString() : tables.error().message));
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    QCOMPARE(tables.value(), (QStringList{u"FeatureTable"_s, u"Words"_s, u"单词表"_s}));

    // Listing tables has to check the password by itself, since no recordset is opened here that
    // could do it.
    const auto refused = listTables(cs(u"lib.mdb"_s, u"wrong"_s));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind, ErrorKind::WrongPassword);
}

void TestRecordset::readsEveryRowAndValueInFileOrder()
{
    // The same function that filled the file supplies the expected values, so the test compares
    // what was written with what is read.
    const TableSpec spec = wordTable();
    auto rs = createRecordset();
    const auto error = rs->open(u"Words"_s, cs(u"lib.mdb"_s));
    QVERIFY2(!error, qPrintable(errorText(error)));
    QVERIFY(rs->isOpen());
    QCOMPARE(rs->recordCount(), int(spec.rows.size()));

    std::vector<ColumnInfo> columns = rs->columns();
    QCOMPARE(columns.size(), spec.columns.size());
    QCOMPARE(columns[0].kind, ColumnKind::LongInteger);
    QCOMPARE(columns[1].kind, ColumnKind::Integer);
    QCOMPARE(columns[2].kind, ColumnKind::Text);

    // Counts the rows actually walked. Together with the final comparison it catches a recordset
    // that reports the right count but ends early.
    size_t r = 0;
    for (; !rs->atEnd(); rs->moveNext(), ++r) {
        // Checked before spec.rows[r] is used, so a recordset that returns too many rows fails
        // here and doesn't index past the vector.
        QVERIFY(r < spec.rows.size());
        for (size_t c = 0; c < spec.columns.size(); ++c) {
            const QString name = spec.columns[c].name;
            const QVariant expected = spec.rows[r][c];
            const auto got = rs->value(name);
            QVERIFY2(got.ok(), qPrintable(got.ok() ? QString() : got.error().message));
            // Row and column go into the failure message, because one loop checks all 40 values of
            // the table.
            const QByteArray where = u"row %1 column %2"_s.arg(r + 1).arg(name).toUtf8();
            if (expected.isNull()) {
                QVERIFY2(!got.value().isValid(), where.constData()); // NULL, not "" and not 0
            } else if (expected.typeId() == QMetaType::QString) {
                QCOMPARE(got.value().typeId(), QMetaType::QString);
                QVERIFY2(!got.value().toString().isNull(), where.constData()); // "" is a value
                QCOMPARE(got.value().toString(), expected.toString());
            } else {
                // 16-bit and 32-bit columns both come back as 64-bit integers. The spec holds
                // plain ints, so the expected side is widened before comparing.
                QCOMPARE(got.value().typeId(), QMetaType::LongLong);
                QCOMPARE(got.value().toLongLong(), expected.toLongLong());
            }
        }
    }
    // Without this, a loop that stopped after the first few rows would pass all the checks above.
    QCOMPARE(r, spec.rows.size());
}

// Each row gives a source, the column that identifies its rows, and that column's values in file
// order. The order counts, since the lists are compared element by element.
void TestRecordset::filters_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("idColumn");
    QTest::addColumn<QVariantList>("ids");

    const QString id = u"WordID"_s;
    // clang-format off
    QTest::newRow("unit 1, in file order") << u"select * from Words where UnitID = 1"_s << id << QVariantList{1, 5, 8};
    QTest::newRow("-32768") << u"select * from Words where UnitID = -32768"_s << id << QVariantList{2};
    QTest::newRow("32767") << u"select * from Words where UnitID = 32767"_s << id << QVariantList{3};
    QTest::newRow("-1") << u"select * from Words where UnitID = -1"_s << id << QVariantList{4};
    // As 16 bits, 65535 and -1 are the same pattern, FFFF. The filter must compare numbers and not
    // stored bits, so row 4 with -1 must not appear.
    QTest::newRow("65535 is not -1") << u"select * from Words where UnitID = 65535"_s << id << QVariantList{};
    // Row 6 has a NULL UnitID and row 7 has 0. Reading NULL as 0 would return both.
    QTest::newRow("0 is not NULL") << u"select * from Words where UnitID = 0"_s << id << QVariantList{7};
    QTest::newRow("no match") << u"select * from Words where UnitID = 2"_s << id << QVariantList{};
    QTest::newRow("long column") << u"select * from Words where WordID = 3"_s << id << QVariantList{3};
    QTest::newRow("table without text columns")
        << u"select * from FeatureTable where BookNum = 1"_s << u"BookNum"_s << QVariantList{1};
    QTest::newRow("table without text columns, no match")
        << u"select * from FeatureTable where BookNum = 2"_s << u"BookNum"_s << QVariantList{};
    // Keywords, table name and column name may each differ in case from the file. The values still
    // have to match exactly.
    QTest::newRow("any letter case") << u"SELECT * FROM words WHERE unitid = 1"_s << id << QVariantList{1, 5, 8};
    // Runs of spaces between the words are accepted here, while refusesBrokenInput_data shows that
    // a tab, or a space before or after a bare table name, is not.
    QTest::newRow("several spaces") << u"select  *   from Words  where  UnitID  =  -1"_s << id << QVariantList{4};
    // A bare table name means the whole table, including row 6, whose NULL UnitID no filter in
    // this list returns.
    QTest::newRow("table name only") << u"Words"_s << id << QVariantList{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("table name, other case") << u"WORDS"_s << id << QVariantList{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("chinese names") << u"select * from 单词表 where UnitID = 2"_s << u"英文"_s
                                   << QVariantList{u"one"_s, u"three"_s};
    // clang-format on
}

// Opens each source on lib.mdb and checks the count, the end state and the ids, which come from
// three separate calls and must agree.
void TestRecordset::filters()
{
    QFETCH(QString, source);
    QFETCH(QString, idColumn);
    QFETCH(QVariantList, ids);

    auto rs = createRecordset();
    const auto error = rs->open(source, cs(u"lib.mdb"_s));
    QVERIFY2(!error, qPrintable(errorText(error)));
    QCOMPARE(rs->recordCount(), int(ids.size()));
    // Right after open() the recordset stands on its first row, so being at the end at this point
    // means that no row matched.
    QCOMPARE(rs->atEnd(), ids.isEmpty());
    QVariantList got = columnValues(*rs, idColumn);
    // Integers arrive as 64-bit values while the data rows list ints. They are brought to one
    // type, and texts such as those of the Chinese table are left alone.
    for (QVariant &v : got) {
        if (v.typeId() == QMetaType::LongLong)
            v = v.toInt();
    }
    QCOMPARE(got, ids);
}

// Lists what open() must refuse and with which kind of error. The kind matters because callers
// tell a wrong password, a missing file and a bad source apart by it.
void TestRecordset::refusesBrokenInput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("source");
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QStringList>("named"); // what the message must name besides the file

    const QString words = u"Words"_s;
    // Lets a row leave out the names its message must contain. They are then an empty list and
    // only the file name is checked.
    auto row = [](const char *name, const QString &file, const QString &password, const QString &source, ErrorKind kind,
                  const QStringList &named = {}) {
        QTest::newRow(name) << file << password << source << kind << named;
    };
    const QString lib = u"lib.mdb"_s;
    row("missing file", u"absent.mdb"_s, kPassword, words, ErrorKind::MissingFile);
    row("a folder", u"folder.mdb"_s, kPassword, words, ErrorKind::Unreadable);
    row("a text file", u"notes.mdb"_s, kPassword, words, ErrorKind::NotJetFile);
    row("cut inside a page", u"cut.mdb"_s, kPassword, words, ErrorKind::NotJetFile);
    // The catalog is whole, so the table is found before its missing pages are noticed. That is
    // why this message can name the table and the other damaged-file rows ask for no name.
    row("cut at a page end", u"bigcut.mdb"_s, kPassword, u"Big"_s, ErrorKind::NotJetFile, {u"Big"_s});
    row("wrong password", lib, u"kermivanT"_s, words, ErrorKind::WrongPassword);
    // No password given must be refused as a wrong one when the file has a password.
    row("empty password", lib, QString(), words, ErrorKind::WrongPassword);
    row("no such table", lib, kPassword, u"Wordz"_s, ErrorKind::NoSuchTable, {u"Wordz"_s});
    // The table is refused as if it didn't exist, even though the test names it as a system table.
    // Callers see the same kind of error as for a misspelt name.
    row("system table", lib, kPassword, u"MSysObjects"_s, ErrorKind::NoSuchTable, {u"MSysObjects"_s});
    row("select on no such table", lib, kPassword, u"select * from Wordz where UnitID = 1"_s, ErrorKind::NoSuchTable,
        {u"Wordz"_s});
    // Unit is the beginning of UnitID, so matching on a prefix would wrongly find a column.
    row("no such column", lib, kPassword, u"select * from Words where Unit = 1"_s, ErrorKind::NoSuchColumn,
        {u"Words"_s, u"Unit"_s});
    // The column exists but holds text, and the value of a condition is an integer. This counts as
    // a fault of the source, not as a missing column.
    row("text column compared", lib, kPassword, u"select * from Words where English = 1"_s, ErrorKind::MalformedSource,
        {u"English"_s});
    // Two forms are accepted in these tests: a bare table name, or a select of all columns with
    // one integer condition. Each entry departs from them in one way. The value
    // 99999999999999999999, for instance, lies above the 64-bit limit of 9223372036854775807 and
    // must be refused, not wrapped.
    const std::pair<const char *, QString> malformed[] = {
        {"empty source", QString()},
        {"trailing text", u"select * from Words where UnitID = 1 order by WordID"_s},
        {"semicolon after name", u"Words;"_s},
        {"semicolon after select", u"select * from Words where UnitID = 1;"_s},
        {"second statement", u"select * from Words where UnitID = 1; drop table Words"_s},
        {"single quotes", u"select * from Words where English = 'apple'"_s},
        {"double quotes", u"select * from Words where UnitID = \"1\""_s},
        {"two conditions", u"select * from Words where UnitID = 1 and WordID = 2"_s},
        {"or", u"select * from Words where UnitID = 1 or 1 = 1"_s},
        {"no where", u"select * from Words"_s},
        {"named columns", u"select English from Words where UnitID = 1"_s},
        {"other operator", u"select * from Words where UnitID > 1"_s},
        {"no spaces around =", u"select * from Words where UnitID=1"_s},
        {"plus sign", u"select * from Words where UnitID = +1"_s},
        {"space after minus", u"select * from Words where UnitID = - 1"_s},
        {"beyond 64 bits", u"select * from Words where UnitID = 99999999999999999999"_s},
        {"leading space", u" Words"_s},
        {"trailing space", u"Words "_s},
        {"tab", u"select\t* from Words where UnitID = 1"_s},
        {"brackets", u"[Words]"_s},
        {"newline at end", u"select * from Words where UnitID = 1\n"_s},
    };
    for (const auto &[name, source] : malformed)
        row(name, lib, kPassword, source, ErrorKind::MalformedSource);
    // Everything passed here is valid. The test itself spoils the connection string when it sees
    // this kind, because the columns of the table have no field for it.
    row("bad connection string", lib, kPassword, words, ErrorKind::BadConnectionString);
}

// Besides the kind, this checks what is left behind: a closed recordset, and a message that names
// the file and the expected items without giving away either password.
void TestRecordset::refusesBrokenInput()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(QString, source);
    QFETCH(ErrorKind, kind);
    QFETCH(QStringList, named);

    auto rs = createRecordset();
    QVERIFY(!rs->open(u"Words"_s, cs(u"lib.mdb"_s))); // an open recordset is closed by the failed open
    // The added key makes an otherwise correct string unacceptable, which shows that unknown parts
    // are refused and not skipped.
    const QString connection =
        kind == ErrorKind::BadConnectionString ? cs(file, password) + u";Mode=Read"_s : cs(file, password);
    const auto error = rs->open(source, connection);
    QVERIFY(error.has_value());
    QCOMPARE(error->kind, kind);
    QVERIFY(!rs->isOpen());
    QVERIFY(rs->atEnd());
    QVERIFY(!error->message.contains(kPassword));
    // Every string contains the empty string, so this check would fail on each message if it ran
    // for the row with no password.
    if (!password.isEmpty())
        QVERIFY2(!error->message.contains(password), qPrintable(error->message));
    // A connection string that is refused yields no file to name. Its message must not quote the
    // string either, and "Provider" stands in for any piece of it.
    if (kind != ErrorKind::BadConnectionString)
        QVERIFY2(error->message.contains(file), qPrintable(error->message));
    else
        QVERIFY(!error->message.contains(u"Provider"_s));
    for (const QString &name : named)
        QVERIFY2(error->message.contains(name), qPrintable(error->message));
    // The fixed beginning is part of what is tested, so a change to the wording of this message
    // has to be made here too.
    if (kind == ErrorKind::WrongPassword)
        QVERIFY2(error->message.startsWith(u"wrong library password for"_s), qPrintable(error->message));
}

// Walks the three rows with UnitID 1 (WordID 1, 5 and 8), goes past the end, comes back, and then
// reuses the same object for another table.
void TestRecordset::navigatesClosesAndReopens()
{
    auto rs = createRecordset();
    // Repeating everything on one object shows that close() and a new open() leave nothing behind
    // from the round before.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(!rs->open(u"select * from Words where UnitID = 1"_s, cs(u"lib.mdb"_s)));
        QCOMPARE(rs->recordCount(), 3);
        QCOMPARE(rs->value(u"english"_s).value().toString(), u"apple"_s); // ASCII case ignored
        // Two steps lead from WordID 1 over 5 to 8, whose English text is empty.
        rs->moveNext();
        rs->moveNext();
        QCOMPARE(rs->value(u"ENGLISH"_s).value().toString(), u""_s);
        rs->moveNext();
        QVERIFY(rs->atEnd());
        rs->moveNext(); // stays past the end
        QVERIFY(rs->atEnd());
        // Past the last row there is no current value, and this is reported with the same kind as
        // a closed recordset.
        const auto past = rs->value(u"English"_s);
        QVERIFY(!past.ok());
        QCOMPARE(past.error().kind, ErrorKind::NotOpen);
        // The recordset is still past its end here, yet the answer is NoSuchColumn. The column
        // name is therefore judged before the position.
        const auto unknown = rs->value(u"Englisch"_s);
        QVERIFY(!unknown.ok());
        QCOMPARE(unknown.error().kind, ErrorKind::NoSuchColumn);
        QVERIFY(unknown.error().message.contains(u"Englisch"_s));
        // Having run past the end is no final state: moveFirst() makes the rows readable again
        // without another open().
        rs->moveFirst();
        QCOMPARE(rs->value(u"WordID"_s).value().toLongLong(), 1);

        // Opening an open recordset closes it first.
        QVERIFY(!rs->open(u"单词表"_s, cs(u"lib.mdb"_s)));
        // Both tables give 3 rows, so the count alone wouldn't show which one is open. The value
        // read next does.
        QCOMPARE(rs->recordCount(), 3);
        QCOMPARE(rs->value(u"英文"_s).value().toString(), u"one"_s);
        // After close() the count is 0 and value() reports NotOpen, even for a column that existed
        // a moment ago.
        rs->close();
        QVERIFY(!rs->isOpen());
        QVERIFY(rs->atEnd());
        QCOMPARE(rs->recordCount(), 0);
        QCOMPARE(rs->value(u"英文"_s).error().kind, ErrorKind::NotOpen);
    }
}

// Compares a whole column of 5000 rows, so a page skipped, repeated or read out of order shows up.
void TestRecordset::readsATableOfManyPages()
{
    const TableSpec spec = bigTable(5000);
    auto rs = createRecordset();
    QVERIFY(!rs->open(u"Big"_s, cs(u"big.mdb"_s)));
    QCOMPARE(rs->recordCount(), 5000);
    QVariantList expected;
    // Index 2 is the Chinese column. Its text contains the row number, which makes each value
    // unique.
    for (const auto &r : spec.rows)
        expected.append(r[2]);
    QCOMPARE(columnValues(*rs, u"Chinese"_s), expected);

    QVERIFY(!rs->open(u"select * from Big where UnitID = -3"_s, cs(u"big.mdb"_s)));
    QVariantList ns;
    // UnitID is i % 7 - 3, so -3 means that i divides by 7: 0, 7, 14 and so on to 4998, 715 rows
    // in all.
    for (int i = 0; i < 5000; i += 7)
        ns.append(qint64(i));
    QCOMPARE(columnValues(*rs, u"N"_s), ns);
}

void TestRecordset::readsATableBeyondOneMapWindow()
{
    // More data pages than an inline usage map covers (512), so the table's map
    // lists bitmap pages instead.
    const int rows = 6000;
    TableSpec wide{
        u"Wide"_s,
        {col(u"N"_s, WriteType::LongInteger), col(u"UnitID"_s, WriteType::Integer), col(u"Chinese"_s, WriteType::Text)},
        {}};
    // Stored at two bytes a character, the filler takes 360 bytes, so a page of 4096 bytes holds
    // at most 11 rows. 6000 rows then need at least 546 data pages, more than the 512 of an inline
    // map.
    const QString filler = QString(u"词"_s).repeated(180);
    // UnitID runs from -5 to 5 in steps of eleven rows, and the row number at the start of the
    // text keeps each value different.
    for (int i = 0; i < rows; ++i)
        wide.rows.push_back({i, i % 11 - 5, u"%1 %2"_s.arg(i).arg(filler)});
    Jet4Writer writer;
    writer.setPassword(kPassword);
    writer.addTable(wide);
    const QString path = m_dir.filePath(u"wide.mdb"_s);
    QCOMPARE(writer.writeFile(path), std::nullopt);
    // Guards the premise of the test. If rows took less room one day, the table might fit an
    // inline map and the rest would pass without reaching the bitmap pages. The limit is above 512
    // because the file has other pages besides the table's.
    QVERIFY(QFileInfo(path).size() / 4096 > 600);

    auto rs = createRecordset();
    QVERIFY(!rs->open(u"Wide"_s, cs(u"wide.mdb"_s)));
    QCOMPARE(rs->recordCount(), rows);
    QVariantList ns;
    for (int i = 0; i < rows; ++i)
        ns.append(qint64(i));
    QCOMPARE(columnValues(*rs, u"N"_s), ns);

    // UnitID 5 means i % 11 is 10, so the matches are rows 10, 21, 32 and so on, spread over the
    // whole range of pages.
    QVERIFY(!rs->open(u"select * from Wide where UnitID = 5"_s, cs(u"wide.mdb"_s)));
    QVariantList texts;
    for (int i = 10; i < rows; i += 11)
        texts.append(u"%1 %2"_s.arg(i).arg(filler));
    QCOMPARE(columnValues(*rs, u"Chinese"_s), texts);
}

void TestRecordset::opensAFileWithoutPassword()
{
    // Like the database engine: whatever password the setting names.
    for (const QString &password : {QString(), kPassword, u"anything"_s}) {
        auto rs = createRecordset();
        // The file is the same for no password, the library's password and an unrelated one, and
        // each must give all three rows.
        const auto error = rs->open(u"单词表"_s, cs(u"nopass.mdb"_s, password));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QCOMPARE(rs->recordCount(), 3);
    }
}

// Three rows cover each column type: one with ordinary and extreme values, one mostly NULL with
// long chained values, and one with zeros and empty values that must not turn into NULL.
void TestRecordset::jet3ReadsEveryColumnType()
{
    // The first three groups of a GUID are stored low byte first and the rest as written. 33221100
    // therefore reads as 00112233, 5544 as 4455 and 7766 as 6677, while the last eight bytes keep
    // their order.
    const QByteArray guid = QByteArray::fromHex("33221100554477668899AABBCCDDEEFF");
    const QString longMemo = QString(u"长"_s).repeated(6000); // beyond libmdb's default bind size
    // At 2503 bytes the value is larger than a 2048-byte Jet 3 page, so it has to be put together
    // from several pieces. The "end" shows that the last piece arrived.
    const QByteArray chainedOle = QByteArray(2500, 'x') + "end";
    Jet3Table types{u"Types"_s, jet3EveryColumnType(), {}};
    // Two values are in stored form. Currency counts ten-thousandths, so -123456789 must read as
    // -12345.6789. A date is a number of days from 30 December 1899, so 45292.75 is 1 January 2024
    // at 18:00.
    types.rows.push_back({true, 200, -32768, qint64(-2147483648LL), qint64(-123456789), 1.5, -0.1, 45292.75,
                          QByteArray("\x00\x01\xff", 3), u"中文 text"_s, QByteArray("ole"), u"短备注"_s, guid});
    // Flag has no NULL and is simply false. The date -1.25 is negative on purpose: its whole part
    // goes back one day to 29 December 1899, and its fraction still counts forward from midnight,
    // giving 06:00.
    types.rows.push_back({false, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), -1.25,
                          QVariant(), QVariant(), chainedOle, longMemo, QVariant()});
    // Zeros, empty bytes and empty text stand next to real NULLs in one row. The 700-byte object
    // and the 300-character memo lie between the short values and the chained ones.
    types.rows.push_back({false, 0, 0, 0, qint64(0), 0.0, 0.0, QVariant(), QByteArray(""), u""_s, QByteArray(700, 'o'),
                          QString(u"中"_s).repeated(300), QVariant()});
    // The header claims code page 1252 while the texts are stored as GBK, so the Chinese values
    // below read correctly only if the header isn't followed.
    Jet3File file{u"jet3pw"_s, 1252, "GBK", {types}};
    writeFile(m_dir.filePath(u"types.mdb"_s), buildJet3(file));

    auto rs = createRecordset();
    const auto error = rs->open(u"Types"_s, cs(u"types.mdb"_s, u"jet3pw"_s));
    QVERIFY2(!error, qPrintable(errorText(error)));
    QCOMPARE(rs->recordCount(), 3);
    const std::vector<ColumnInfo> columns = rs->columns();
    // Listed in the order in which jet3EveryColumnType() lays out the columns, since the two are
    // compared index by index.
    const std::vector<ColumnKind> kinds{
        ColumnKind::Boolean,   ColumnKind::Byte,   ColumnKind::Integer,  ColumnKind::LongInteger, ColumnKind::Currency,
        ColumnKind::Single,    ColumnKind::Double, ColumnKind::DateTime, ColumnKind::Binary,      ColumnKind::Text,
        ColumnKind::OleObject, ColumnKind::Memo,   ColumnKind::Guid};
    QCOMPARE(columns.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        QCOMPARE(columns[i].kind, kinds[i]);

    // Holds the recordset by reference, so after each moveNext() the same call reads the new
    // current row.
    auto v = [&rs](const QString &c) { return rs->value(c).value(); };
    QCOMPARE(v(u"Flag"_s), QVariant(qint64(1)));
    QCOMPARE(v(u"Small"_s), QVariant(qint64(200)));
    QCOMPARE(v(u"Int"_s), QVariant(qint64(-32768)));
    QCOMPARE(v(u"Long"_s), QVariant(qint64(-2147483648LL)));
    // Currency is returned as text with four decimals, which keeps it exact where a double might
    // round.
    QCOMPARE(v(u"Money"_s), QVariant(u"-12345.6789"_s));
    QCOMPARE(v(u"Single"_s), QVariant(1.5));
    QCOMPARE(v(u"Double"_s), QVariant(-0.1));
    QCOMPARE(v(u"When"_s).toDateTime(), QDateTime(QDate(2024, 1, 1), QTime(18, 0), Qt::UTC));
    QCOMPARE(v(u"Bytes"_s), QVariant(QByteArray("\x00\x01\xff", 3)));
    QCOMPARE(v(u"Text"_s), QVariant(u"中文 text"_s));
    QCOMPARE(v(u"Ole"_s), QVariant(QByteArray("ole")));
    QCOMPARE(v(u"Memo"_s), QVariant(u"短备注"_s));
    QCOMPARE(v(u"Guid"_s), QVariant(u"{00112233-4455-6677-8899-AABBCCDDEEFF}"_s));

    rs->moveNext();
    QCOMPARE(v(u"Flag"_s), QVariant(qint64(0)));
    // These columns take in fixed and variable-length types, and each must give an invalid value,
    // not 0 or an empty one.
    for (const QString &c :
         {u"Small"_s, u"Int"_s, u"Long"_s, u"Money"_s, u"Single"_s, u"Double"_s, u"Bytes"_s, u"Text"_s, u"Guid"_s})
        QVERIFY2(!v(c).isValid(), qPrintable(c));
    QCOMPARE(v(u"When"_s).toDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
    QCOMPARE(v(u"Ole"_s).toByteArray(), chainedOle);
    QCOMPARE(v(u"Memo"_s).toString(), longMemo);

    rs->moveNext();
    QCOMPARE(v(u"Small"_s), QVariant(qint64(0)));
    QCOMPARE(v(u"Money"_s), QVariant(u"0.0000"_s));
    QCOMPARE(v(u"Double"_s), QVariant(0.0));
    QVERIFY(!v(u"When"_s).isValid());
    // The type is checked first because an invalid value would also convert to an empty byte
    // array, and the next line would pass on NULL.
    QCOMPARE(v(u"Bytes"_s).typeId(), QMetaType::QByteArray);
    QVERIFY(v(u"Bytes"_s).toByteArray().isEmpty());
    QVERIFY(!v(u"Text"_s).toString().isNull());
    QCOMPARE(v(u"Text"_s), QVariant(u""_s));
    QCOMPARE(v(u"Ole"_s).toByteArray(), QByteArray(700, 'o'));
    QCOMPARE(v(u"Memo"_s).toString(), QString(u"中"_s).repeated(300));

    // An integer condition also works on Currency and Double. Only row 3 holds 0: row 1 has other
    // values, and row 2 is NULL, which must not match.
    QVERIFY(!rs->open(u"select * from Types where Money = 0"_s, cs(u"types.mdb"_s, u"jet3pw"_s)));
    QCOMPARE(rs->recordCount(), 1);
    QVERIFY(!rs->open(u"select * from Types where Double = 0"_s, cs(u"types.mdb"_s, u"jet3pw"_s)));
    QCOMPARE(rs->recordCount(), 1);
}

void TestRecordset::jet3TextCodePage_data()
{
    QTest::addColumn<int>("headerCodePage");
    QTest::addColumn<QByteArray>("storedAs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("forced");   // library/codePage, 0 when not set
    QTest::addColumn<int>("codePage"); // the one the text is read in

    // Access writes 1252 into Western and Chinese Jet 3 files alike: the
    // file's own text decides. "Umsätze" holds E4 74, a GBK pair but no
    // GB2312 one.
    // clang-format off
    QTest::newRow("German, header 1252")   << 1252 << QByteArray("windows-1252") << u"Umsätze Größe"_s << 0 << 1252;
    // The header is overruled: the GBK bytes make the reader settle on 936 although the header
    // says 1252.
    QTest::newRow("Chinese, header 1252")  << 1252 << QByteArray("GBK") << u"单词 表"_s << 0 << 936;
    QTest::newRow("Chinese, header 936")   << 936 << QByteArray("GBK") << u"单词 表"_s << 0 << 936;
    // A header with some other code page is followed as it is, here 950 and in the next row 1251.
    QTest::newRow("Big5 header is believed") << 950 << QByteArray("Big5") << u"單詞 表"_s << 0 << 950;
    QTest::newRow("Cyrillic header is believed") << 1251 << QByteArray("windows-1251") << u"слово"_s << 0 << 1251;
    // Too little text to outvote the header: the setting decides.
    QTest::newRow("one Chinese word, forced 936") << 1252 << QByteArray("GBK") << u"表"_s << 936 << 936;
    // The setting wins over the header in this direction too: the header says 936 and the text
    // must still be read as 1252.
    QTest::newRow("German, forced 1252")   << 936 << QByteArray("windows-1252") << u"Umsätze Größe"_s << 1252 << 1252;
    // clang-format on
}

// Builds a small file for each row and checks that the table list, the database description and
// the recordset agree on the code page.
void TestRecordset::jet3TextCodePage()
{
    QFETCH(int, headerCodePage);
    QFETCH(QByteArray, storedAs);
    QFETCH(QString, text);
    QFETCH(int, forced);
    QFETCH(int, codePage);

    // The same word becomes table name, column name and value, so the choice of code page is
    // tested in the catalog, the column list and the row data. Names lose their space because the
    // source syntax separates words by spaces: "单词 表" becomes "单词表".
    const QString tableName = QString(text).remove(u' ');
    Jet3Table table{tableName, {{tableName, Jet3Text, 50}, {u"UnitID"_s, Jet3Integer}}, {{text, -5}, {u"x"_s, 5}}};
    // Named after the header's code page, so rows with the same header overwrite one another's
    // file. Each row writes its own before reading.
    const QString name = u"cp%1.mdb"_s.arg(headerCodePage);
    writeFile(m_dir.filePath(name), buildJet3(Jet3File{QString(), headerCodePage, storedAs, {table}}));
    ReadOptions options;
    // 0 leaves the choice to the reader. The same options must go to all three calls below, or
    // they could decode the names differently.
    options.jet3CodePage = forced;

    const auto tables = listTables(cs(name, QString()), options);
    QVERIFY2(tables.ok(), qPrintable(tables.ok() ? QString() : tables.error().message));
    QCOMPARE(tables.value(), QStringList{tableName});
    const auto described = describeDatabase(cs(name, QString()), options);
    QVERIFY(described.ok());
    QCOMPARE(described.value().jetVersion, 3);
    QCOMPARE(described.value().codePage, codePage);
    // The reason is text meant for people, so only its beginning, which names the chosen code
    // page, is fixed here.
    QVERIFY2(described.value().codePageReason.startsWith(u"code page %1"_s.arg(codePage)),
             qPrintable(described.value().codePageReason));
    // The table is found by its name, and its text reads right.
    auto rs = createRecordsetWith(options);
    // The filter leaves out the second row, whose text "x" is the same in each code page and would
    // prove nothing.
    const auto error = rs->open(u"select * from %1 where UnitID = -5"_s.arg(tableName), cs(name, QString()));
    QVERIFY2(!error, qPrintable(errorText(error)));
    QCOMPARE(columnValues(*rs, tableName), QVariantList{text});
}

void TestRecordset::jet3Password_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("opens");

    // clang-format off
    QTest::newRow("right") << u"kermivant"_s << u"kermivant"_s << true;
    QTest::newRow("wrong case") << u"kermivant"_s << u"Kermivant"_s << false;
    // A password of 20 letters must be compared in full. The next row shares its first 14 letters
    // and differs from the 15th on, so a comparison that stopped at 14 would let it in.
    QTest::newRow("longer than libmdb keeps") << u"abcdefghijklmnopqrst"_s << u"abcdefghijklmnopqrst"_s << true;
    QTest::newRow("differs after 14 bytes") << u"abcdefghijklmnopqrst"_s << u"abcdefghijklmnXXXXX"_s << false;
    QTest::newRow("none stored, none given") << QString() << QString() << true;
    // Like the database engine: a file without a password opens with any.
    QTest::newRow("none stored, one given") << QString() << u"kermivant"_s << true;
    // clang-format on
}

// Writes a file with the stored password and tries the given one. A successful open is confirmed
// by reading the one value, 7, as well.
void TestRecordset::jet3Password()
{
    QFETCH(QString, stored);
    QFETCH(QString, given);
    QFETCH(bool, opens);

    Jet3Table table{u"T"_s, {{u"A"_s, Jet3Long}}, {{7}}};
    writeFile(m_dir.filePath(u"pw3.mdb"_s), buildJet3(Jet3File{stored, 1252, "GBK", {table}}));
    auto rs = createRecordset();
    const auto error = rs->open(u"T"_s, cs(u"pw3.mdb"_s, given));
    // A failed open is the expected result for some rows, so success is compared with the row's
    // flag before either branch is checked.
    QCOMPARE(!error.has_value(), opens);
    if (error)
        QCOMPARE(error->kind, ErrorKind::WrongPassword);
    else
        QCOMPARE(rs->value(u"A"_s).value(), QVariant(qint64(7)));
}

// Each row filters Mixed on one number column. The values are chosen where signed and unsigned
// readings, or different widths, give different numbers.
void TestRecordset::jet3IntegerFilters_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariantList>("values"); // of `column` over the rows found
    QTest::addColumn<QVariantList>("ids");

    // Wraps numbers as 64-bit values, the type in which the reader returns integers.
    auto n = [](qint64 v) { return QVariant(v); };
    // Every row that matches has the filtered value in that column, so the expected column is that
    // value repeated once for each id.
    auto same = [](const QVariant &v, int count) { return QVariantList(count, v); };
    const QString where = u"select * from Mixed where %1 = %2"_s;
    auto row = [&](const char *name, const QString &column, qint64 value, const QVariantList &ids) {
        QTest::newRow(name) << where.arg(column).arg(value) << column << same(n(value), int(ids.size())) << ids;
    };
    row("first fixed column", u"Id"_s, 3, {n(3)});
    row("byte", u"Small"_s, 200, {n(1), n(5)});
    row("byte 0 is not NULL", u"Small"_s, 0, {n(2), n(6)});
    row("byte 255", u"Small"_s, 255, {n(4)});
    // The byte 200 would read as 200 - 256 = -56 if it were taken as signed. Rows 1 and 5 hold 200
    // and must not be found.
    row("byte has no sign", u"Small"_s, -56, {});
    row("integer -2", u"Int"_s, -2, {n(1), n(6)});
    row("integer 0", u"Int"_s, 0, {n(2)});
    row("integer -32768", u"Int"_s, -32768, {n(4)});
    // 65534 is 65536 - 2, the unsigned reading of the -2 in rows 1 and 6.
    row("integer 65534 is not -2", u"Int"_s, 65534, {});
    row("long min", u"Big"_s, -2147483648LL, {n(4)});
    row("long max", u"Big"_s, 2147483647, {n(5)});
    row("long 0", u"Big"_s, 0, {n(2), n(6)});
    row("long -100000", u"Big"_s, -100000, {n(1)});
    // 4294867296 has the same lower 32 bits as -100000 in row 1. Cutting the condition down to the
    // column's width would give a false match.
    row("long 2^32 - 100000 is not -100000", u"Big"_s, 4294867296LL, {});
    row("added column, older rows are NULL", u"Later"_s, 7, {n(1), n(4)});
    // Row 3 stores a real 0. Rows 5 and 6 have no bytes for this column at all and must count as
    // NULL, not as 0.
    row("added column 0", u"Later"_s, 0, {n(3)});
    // clang-format off
    QTest::newRow("whole table") << u"Mixed"_s << u"Later"_s
                                 << QVariantList{n(7), QVariant(), n(0), n(7), QVariant(), QVariant()}
                                 << QVariantList{n(1), n(2), n(3), n(4), n(5), n(6)};
    // clang-format on
}

void TestRecordset::jet3IntegerFilters()
{
    QFETCH(QString, source);
    QFETCH(QString, column);
    QFETCH(QVariantList, values);
    QFETCH(QVariantList, ids);

    // A Boolean (no fixed bytes) and a text among the fixed integers; the last two
    // rows were stored before Later was added.
    const QString file = u"mixed3.mdb"_s;
    // All data rows read the same file, so the first one builds it and the others find it in the
    // folder.
    if (!QFile::exists(m_dir.filePath(file))) {
        Jet3Table mixed{u"Mixed"_s,
                        {{u"Id"_s, Jet3Long},
                         {u"Flag"_s, Jet3Bool},
                         {u"Name"_s, Jet3Text, 20},
                         {u"Small"_s, Jet3Byte},
                         {u"Int"_s, Jet3Integer},
                         {u"Big"_s, Jet3Long},
                         {u"Later"_s, Jet3Integer}},
                        {}};
        // Rows 5 and 6 list six values for seven columns. The missing last value is how the
        // builder is told that a row dates from before Later.
        mixed.rows = {{1, true, u"a"_s, 200, -2, -100000, 7},
                      {2, false, u"b"_s, 0, 0, 0, QVariant()},
                      {3, true, QVariant(), QVariant(), QVariant(), QVariant(), 0},
                      {4, false, u"d"_s, 255, -32768, qint64(-2147483648LL), 7},
                      {5, true, u"e"_s, 200, 32767, 2147483647},
                      {6, false, u"f"_s, 0, -2, 0}};
        writeFile(m_dir.filePath(file), buildJet3(Jet3File{kPassword, 1252, "GBK", {mixed}}));
    }

    auto rs = createRecordset();
    const auto error = rs->open(source, cs(file));
    QVERIFY2(!error, qPrintable(errorText(error)));
    QCOMPARE(rs->recordCount(), int(ids.size()));
    QCOMPARE(columnValues(*rs, u"Id"_s), ids);
    QCOMPARE(columnValues(*rs, column), values);
    // The rest of a matching row is read as well.
    for (rs->moveFirst(); !rs->atEnd(); rs->moveNext()) {
        // Flag and Name follow from the id, so a matching row can be checked without a second
        // table of values. Flag is true for odd ids. Name counts up from "a", so id 4 has "d", and
        // id 3 has NULL.
        const qint64 id = rs->value(u"Id"_s).value().toLongLong();
        QCOMPARE(rs->value(u"Flag"_s).value(), QVariant(qint64(id % 2)));
        const QVariant name = id == 3 ? QVariant() : QVariant(QString(QChar(char16_t(u'a' + id - 1))));
        QCOMPARE(rs->value(u"Name"_s).value(), name);
    }
}

// A. Rows stored before a table gained columns are shorter than its present definition. The reader
// must notice that from the row itself and return NULL for what isn't there.
void TestRecordset::jet3RowsFromBeforeTheVariableColumns()
{
    // Row 1 was stored while the table held only A: it has no trailer of
    // variable-length columns (mdb-export reads it as 1,,).
    Jet3Table table{u"T"_s,
                    {{u"A"_s, Jet3Integer}, {u"B"_s, Jet3Text, 10}, {u"C"_s, Jet3Long}},
                    {{1}, {2, u"b"_s, QVariant()}, {3, u"c"_s, 4}}};
    writeFile(m_dir.filePath(u"added.mdb"_s), buildJet3(Jet3File{u"pw"_s, 1252, "windows-1252", {table}}));
    auto rs = createRecordset();
    const auto error = rs->open(u"T"_s, cs(u"added.mdb"_s, u"pw"_s));
    QVERIFY2(!error, qPrintable(errorText(error)));
    QCOMPARE(columnValues(*rs, u"A"_s), (QVariantList{qint64(1), qint64(2), qint64(3)}));
    // In row 1 the text column has no stored position at all, which must come out as NULL and not
    // as bytes taken from elsewhere in the row.
    QCOMPARE(columnValues(*rs, u"B"_s), (QVariantList{QVariant(), u"b"_s, u"c"_s}));
    QCOMPARE(columnValues(*rs, u"C"_s), (QVariantList{QVariant(), QVariant(), qint64(4)}));
}

void TestRecordset::holdsNoFileOnceOpen()
{
    // The program rewrites the head of the file in place while its recordsets
    // are open: no handle or mapping of it may outlive open().
    const QString path = m_dir.filePath(u"held.mdb"_s);
    // The test overwrites this file later, so it works on a copy and leaves lib.mdb to the other
    // tests.
    writeFile(path, m_library);
    // The links under /proc show fully resolved paths. If the temporary folder were reached
    // through a symbolic link, the plain path wouldn't match them.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // Returns where the file is still held, or an empty string, so that a failed comparison names
    // the descriptor or says that it is a mapping.
    auto heldBy = [&canonical]() -> QString {
#ifdef Q_OS_LINUX
        // Each entry is a link to what the descriptor refers to. The System filter is needed to
        // list links without a real target as well, such as those for pipes and sockets.
        QDirIterator fds(u"/proc/self/fd"_s, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        while (fds.hasNext()) {
            if (QFileInfo(fds.next()).symLinkTarget() == canonical)
                return fds.filePath();
        }
        // A mapping stays after its descriptor is closed, so looking at the descriptors alone
        // could miss it.
        QFile maps(u"/proc/self/maps"_s);
        if (maps.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(maps.readAll()).contains(canonical))
            return u"a mapping"_s;
#endif
        // Outside Linux the search above is compiled out and the answer is empty, so there the
        // test covers just the part about reading the file anew.
        return QString();
    };

    auto rs = createRecordset();
    QVERIFY(!rs->open(u"select * from Words where UnitID = 1"_s, cs(u"held.mdb"_s)));
    QCOMPARE(heldBy(), QString());
    // Listing tables reads the same file on its own path through the library, so it is checked for
    // leftovers separately.
    QVERIFY(listTables(cs(u"held.mdb"_s)).ok());
    QCOMPARE(heldBy(), QString());

    // What the next open reads is the file as it is then.
    Jet4Writer other;
    other.setPassword(kPassword);
    // Four of the five rows have UnitID 1, against three in the old file. The count thus tells
    // which contents were read.
    other.addTable(TableSpec{u"Words"_s, {col(u"UnitID"_s, WriteType::Integer)}, {{1}, {1}, {2}, {1}, {1}}});
    QCOMPARE(other.writeFile(path), std::nullopt);
    // The file has been replaced, but the open recordset keeps the rows it read in open().
    QCOMPARE(rs->recordCount(), 3);
    QVERIFY(!rs->open(u"select * from Words where UnitID = 1"_s, cs(u"held.mdb"_s)));
    QCOMPARE(rs->recordCount(), 4);
}

// What happens to a database file between two opens of one recordset.
using FileChange = std::function<void(const QString &path)>;
// Makes the function type known to QVariant, which is how addColumn and QFETCH hand it from the
// data slot to the test.
Q_DECLARE_METATYPE(FileChange)

void TestRecordset::openedAgainSeesTheFileAsItIsThen_data()
{
    // The changes are functions, so each data row can do something different to the file between
    // the two opens.
    QTest::addColumn<FileChange>("change");

    // A later modification time, so that the change shows whatever the clock's grain.
    auto later = [](const QString &path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Sixty seconds ahead is more than any usual file system rounds away. setFileTime() needs
        // the file to be open.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    };
    QTest::newRow("unchanged") << FileChange([](const QString &) {});
    QTest::newRow("its head changed in place") << FileChange([later](const QString &path) {
        // ReadWrite doesn't truncate, so four bytes change and the length stays the same. A check
        // on size alone wouldn't notice.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArray(4, '\xFF')), qint64(4)); // no database header any more
        // Closing flushes the written bytes. Done after the time was set, that write could put the
        // modification time back to now.
        file.close();
        later(path);
    });
    QTest::newRow("its rows changed in place") << FileChange([later](const QString &path) {
        Jet4Writer other;
        other.setPassword(kPassword);
        // Two of these three rows match, so a recordset that kept its old rows would still report
        // 3 and give itself away.
        other.addTable(TableSpec{u"Words"_s, {col(u"UnitID"_s, WriteType::Integer)}, {{1}, {2}, {1}}});
        const auto built = other.build();
        QVERIFY(built.ok());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(built.value()), built.value().size());
        file.close();
        later(path);
    });
    QTest::newRow("another file in its place") << FileChange([](const QString &path) {
        Jet4Writer other;
        other.setPassword(kPassword);
        other.addTable(TableSpec{u"Words"_s, {col(u"UnitID"_s, WriteType::Integer)}, {{1}}});
        QCOMPARE(other.writeFile(path + u".new"_s), std::nullopt);
        // The C call replaces an existing file in one step, whereas QFile::rename() refuses when
        // the target exists. The path stays the same but now leads to a different file.
        QVERIFY(::rename(QFile::encodeName(path + u".new"_s).constData(), QFile::encodeName(path).constData()) == 0);
    });
    QTest::newRow("removed") << FileChange([](const QString &path) { QVERIFY(QFile::remove(path)); });
    QTest::newRow("a FIFO in its place") << FileChange([](const QString &path) {
        // mkfifo() fails if the name is taken, so the database has to go first. An ordinary open
        // for reading waits for a writer, and none comes here, so open() has to answer without
        // one.
        QVERIFY(QFile::remove(path));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    });
}

void TestRecordset::openedAgainSeesTheFileAsItIsThen()
{
    // A recordset opened again (without a close) reads the file as a first
    // open would: the same rows, or the same error.
    QFETCH(FileChange, change);
    const QString path = m_dir.filePath(u"again.mdb"_s);
    // A row that failed halfway may have left a FIFO under this name, and writing to it could wait
    // forever.
    QFile::remove(path);
    writeFile(path, m_library);
    const QString source = u"select * from Words where UnitID = 1"_s;
    auto again = createRecordset();
    QCOMPARE(errorText(again->open(source, cs(u"again.mdb"_s))), QString());
    QCOMPARE(again->recordCount(), 3);

    change(path);
    // A new recordset that has seen nothing before sets the expected result, so the data rows
    // needn't say what each change leads to.
    auto first = createRecordset();
    const QString expected = errorText(first->open(source, cs(u"again.mdb"_s)));
    QCOMPARE(errorText(again->open(source, cs(u"again.mdb"_s))), expected);
    // When both opens failed, both counts and both column lists are those of a closed recordset,
    // so these lines hold for the error cases too.
    QCOMPARE(again->recordCount(), first->recordCount());
    QCOMPARE(columnValues(*again, u"UnitID"_s), columnValues(*first, u"UnitID"_s));
    QFile::remove(path);
}

void TestRecordset::readsADatabaseInMemory()
{
    // The bytes are the database; the Data Source only names it (no such file exists).
    const QString name = m_dir.filePath(u"nowhere/library.mdb"_s);
    ReadOptions options;
    // With these bytes set, the path in the connection string serves for messages only, and the
    // password is still checked.
    options.fileInMemory = m_library;
    const QString connection = buildConnectionString(kPassword, name);

    const auto tables = listTables(connection, options);
    QVERIFY2(tables.ok(), qPrintable(tables.ok() ? QString() : tables.error().message));
    QCOMPARE(tables.value(), (QStringList{u"FeatureTable"_s, u"Words"_s, u"单词表"_s}));

    // Opened from lib.mdb, which has the same bytes, so any difference comes from the way they
    // were supplied.
    auto fromFile = createRecordset();
    QVERIFY(!fromFile->open(u"Words"_s, cs(u"lib.mdb"_s)));
    auto inMemory = createRecordsetWith(options);
    QVERIFY(!inMemory->open(u"select * from Words where UnitID = 1"_s, connection));
    // A filtered source is tried first and the whole table after it, both on the same recordset.
    QCOMPARE(columnValues(*inMemory, u"English"_s), (QVariantList{u"apple"_s, u"banana"_s, u""_s}));
    QVERIFY(!inMemory->open(u"Words"_s, connection));
    for (const QString &column : {u"WordID"_s, u"Chinese"_s, u"Note"_s})
        QCOMPARE(columnValues(*inMemory, column), columnValues(*fromFile, column));

    // The same checks as on a file, naming the name given.
    const auto wrong = createRecordsetWith(options)->open(u"Words"_s, buildConnectionString(u"x"_s, name));
    // The options are unchanged, so the bytes are whole and only the password can be the cause.
    QVERIFY(wrong.has_value());
    QCOMPARE(wrong->kind, ErrorKind::WrongPassword);
    QVERIFY(wrong->message.contains(name));
    // Taking 100 bytes off leaves the last page incomplete, which must be refused just as for a
    // cut file on disk.
    options.fileInMemory = m_library.left(m_library.size() - 100);
    const auto cut = createRecordsetWith(options)->open(u"Words"_s, connection);
    QVERIFY(cut.has_value());
    QCOMPARE(cut->kind, ErrorKind::NotJetFile);
    QVERIFY(cut->message.contains(name));
    // Neither reading nor failing may have created a file under the name.
    QVERIFY(!QFileInfo::exists(name));
}

void TestRecordset::skipsDeletedRows_data()
{
    QTest::addColumn<QList<int>>("deleted"); // rows of Words, from 0
    QTest::addColumn<QVariantList>("left");  // WordID of the rows read

    // Words sits on one data page: its first slot, some in the middle, and
    // its last, which Access leaves with the page size as offset (D000).
    // clang-format off
    QTest::newRow("none") << QList<int>{} << QVariantList{1, 2, 3, 4, 5, 6, 7, 8};
    // The numbers to delete count from 0 and WordIDs from 1, so deleting index 0 removes WordID 1.
    QTest::newRow("first") << QList<int>{0} << QVariantList{2, 3, 4, 5, 6, 7, 8};
    // Indexes 2, 3 and 5 are WordIDs 3, 4 and 6. The gap between them leaves a live row between
    // two deleted ones.
    QTest::newRow("middle") << QList<int>{2, 3, 5} << QVariantList{1, 2, 5, 7, 8};
    QTest::newRow("last") << QList<int>{7} << QVariantList{1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("first and last") << QList<int>{0, 7} << QVariantList{2, 3, 4, 5, 6, 7};
    // A table with all rows deleted still opens without error and is empty.
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QVariantList{};
    // clang-format on
}

// Marks rows as deleted in a copy of the library's bytes. It then checks that they are gone and
// that the others keep their own values.
void TestRecordset::skipsDeletedRows()
{
    QFETCH(QList<int>, deleted);
    QFETCH(QVariantList, left);
    QByteArray bytes = m_library;
    QCOMPARE(lexivox::testsupport::markRowsDeleted(bytes, u"Words"_s, deleted), std::nullopt);
    const QString path = m_dir.filePath(u"deleted.mdb"_s);
    writeFile(path, bytes);

    auto rs = createRecordset();
    QVERIFY(!rs->open(u"Words"_s, cs(u"deleted.mdb"_s)));
    QVariantList ids = columnValues(*rs, u"WordID"_s);
    for (QVariant &id : ids)
        id = id.toInt();
    QCOMPARE(ids, left);
    // And the other columns stay with their rows.
    const TableSpec spec = wordTable();
    QVariantList english;
    // Finds the row a WordID belongs to by subtracting one. A reader that skipped a row in one
    // column but not in another would give texts that don't fit the ids.
    for (const QVariant &id : left)
        english.append(spec.rows[size_t(id.toInt() - 1)][2]);
    QCOMPARE(columnValues(*rs, u"English"_s), english);
    // Filtering may take another way through the rows than reading the whole table, so it is tried
    // on the damaged page as well.
    QVERIFY(!rs->open(u"select * from Words where UnitID = 1"_s, cs(u"deleted.mdb"_s)));
    for (const QVariant &unit : columnValues(*rs, u"UnitID"_s))
        QCOMPARE(unit.toInt(), 1);
}

void TestRecordset::readsEncryptedFiles_data()
{
    QTest::addColumn<QByteArray>("clear");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("table"); // also read by mdb-export, which decrypts such files too

    // The 400-character memo takes 800 bytes in GBK, too long for a short value, so decryption is
    // tested beyond the row's own page.
    Jet3Table words{u"单词表"_s,
                    {{u"英文"_s, Jet3Text, 50}, {u"中文"_s, Jet3Text, 50}, {u"备注"_s, Jet3Memo}},
                    {{u"apple"_s, u"苹果"_s, QString(u"红"_s).repeated(400)}, {u"pear"_s, u"梨"_s, QVariant()}}};
    // clang-format off
    QTest::newRow("Jet 4") << m_library << kPassword << u"Words"_s;
    // An empty table name means that mdb-export isn't asked about this file.
    QTest::newRow("Jet 3") << buildJet3(Jet3File{u"jet3pw"_s, 936, "GBK", {words}}) << u"jet3pw"_s << QString();
    // clang-format on
}

// Dumps a file before and after encryption and expects the same lines, once from disk and once
// from memory. For Jet 4, mdb-export must agree as well.
void TestRecordset::readsEncryptedFiles()
{
    QFETCH(QByteArray, clear);
    QFETCH(QString, password);
    QFETCH(QString, table);

    const QByteArray encrypted = lexivox::testsupport::encryptedJetFile(clear, 0x5EA1C0DE);
    QCOMPARE(encrypted.size(), clear.size());
    const QString clearPath = m_dir.filePath(u"clear.mdb"_s);
    const QString encryptedPath = m_dir.filePath(u"encrypted.mdb"_s);
    writeFile(clearPath, clear);
    writeFile(encryptedPath, encrypted);

    const Dump expected = dumpAll(cs(u"clear.mdb"_s, password));
    QCOMPARE(expected.error, std::nullopt);
    // Two empty dumps would also be equal, so this makes sure there are headings and rows to
    // compare.
    QVERIFY(expected.lines.size() > 2);
    const Dump fromFile = dumpAll(cs(u"encrypted.mdb"_s, password));
    QVERIFY2(!fromFile.error, qPrintable(fromFile.error ? fromFile.error->message : QString()));
    QCOMPARE(fromFile.lines, expected.lines);
    ReadOptions inMemory;
    inMemory.fileInMemory = encrypted;
    QCOMPARE(dumpAll(cs(u"encrypted.mdb"_s, password), inMemory).lines, expected.lines);
    if (!table.isEmpty()) {
        // The tool must be installed for this test to pass. Its absence is a failure, not a skip.
        QVERIFY(!QStandardPaths::findExecutable(u"mdb-export"_s).isEmpty());
        const QByteArray independent = mdbExport(encryptedPath, table);
        QCOMPARE(independent, mdbExport(clearPath, table));
        // mdbExport() returns an error text on failure, and two equal texts would pass the
        // comparison above. A known word proves that rows were read.
        QVERIFY(independent.contains("apple"));
    }
}

void TestRecordset::refusesCutFiles_data()
{
    QTest::addColumn<QByteArray>("whole");
    QTest::addColumn<QString>("password");
    QTest::addColumn<qsizetype>("cut"); // bytes kept

    Jet3Table words{u"Words"_s, {{u"English"_s, Jet3Text, 50}, {u"Note"_s, Jet3Memo}}, {}};
    // Notes grow by 25 characters a row, from empty to 1475, so the file gets several pages and
    // values of different storage kinds.
    for (int i = 0; i < 60; ++i)
        words.rows.push_back({u"word %1"_s.arg(i), QString(u"note "_s).repeated(i * 5)});
    const QByteArray jet3 = buildJet3(Jet3File{QString(), 1252, "windows-1252", {words}});
    for (const auto &[name, whole, page, password] :
         {std::tuple{"Jet 4", m_library, 4096, kPassword}, std::tuple{"Jet 3", jet3, 2048, QString()}}) {
        // These lengths end inside the first page, from no bytes at all to one byte short of a
        // full page.
        for (qsizetype cut : {qsizetype(0), qsizetype(20), qsizetype(0x50), qsizetype(0x97), qsizetype(page - 1)})
            QTest::addRow("%s, inside the header: %lld bytes", name, qlonglong(cut)) << whole << password << cut;
        // For each page end, one cut falls exactly on it and one 100 bytes further. With 4096-byte
        // pages the first pair is 4096 bytes, after page 0, and 4196 bytes, inside page 1. The
        // full length is left out, since that file is whole.
        for (qsizetype at = page; at < whole.size(); at += page) {
            QTest::addRow("%s, after page %lld", name, qlonglong(at / page - 1)) << whole << password << at;
            QTest::addRow("%s, inside page %lld", name, qlonglong(at / page)) << whole << password << at + 100;
        }
    }
}

void TestRecordset::refusesCutFiles()
{
    QFETCH(QByteArray, whole);
    QFETCH(QString, password);
    QFETCH(qsizetype, cut);

    writeFile(m_dir.filePath(u"whole.mdb"_s), whole);
    // Replaces the cut.mdb made in initTestCase(), which refusesBrokenInput has already used by
    // then.
    writeFile(m_dir.filePath(u"cut.mdb"_s), whole.left(cut));
    const Dump expected = dumpAll(cs(u"whole.mdb"_s, password));
    QCOMPARE(expected.error, std::nullopt);
    // Every page a table needs is gone from the end of these files: never
    // part of a table as if it were all of it.
    const Dump got = dumpAll(cs(u"cut.mdb"_s, password));
    // If no error came, the message lists the lines that were read, which shows how much of a
    // table was passed off as complete.
    QVERIFY2(got.error.has_value(), qPrintable(got.lines.join(u'\n')));
    QCOMPARE(got.error->kind, ErrorKind::NotJetFile);
    // The wording separates a file that ends too early from one that is damaged, which
    // refusesBrokenStructures expects in its own messages.
    QVERIFY2(got.error->message.contains(u"cut short"_s) || got.error->message.contains(u"too short"_s),
             qPrintable(got.error->message));
}

void TestRecordset::refusesBrokenStructures_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // The catalog's own usage map: the row byte of its pointer (offset 55 of
    // page 2), which libmdb once followed into a null map and crashed.
    for (const int row : {0x40, 0x7F, 0x80, 0xFF}) {
        // 0x2037 is 2 * 4096 + 55, the byte described above. The four values point at rows far
        // beyond those the page holds.
        QByteArray bytes = m_library;
        bytes[0x2037] = char(row);
        QTest::addRow("catalog map row %02X", row) << bytes;
    }
    QByteArray beyond = m_library;
    // The page number follows the row byte in three bytes, low byte first, so FF FF 7F means page
    // 8388607.
    beyond.replace(0x2038, 3, QByteArray::fromHex("FFFF7F"));
    // clang-format off
    QTest::newRow("catalog map on a page beyond the file") << beyond;
    // clang-format on
    // On every page: its type, and its owner (data pages) or next page (definitions).
    const int pages = int(m_library.size() / 4096);
    // Starts at 1 because page 0 is the file header and has a layout of its own.
    for (int page = 1; page < pages; ++page) {
        for (const char type : {'\x00', '\x07'}) {
            QByteArray bytes = m_library;
            bytes[page * 4096] = type;
            QTest::addRow("page %d of type %d", page, int(type)) << bytes;
        }
        QByteArray owner = m_library;
        // Adding one gives a number that looks plausible. Only comparing it with the page that was
        // expected can show the damage.
        owner[page * 4096 + 4] = char(owner[page * 4096 + 4] + 1);
        QTest::addRow("page %d owner or next page + 1", page) << owner;
        QByteArray slotCount = m_library;
        // The row count is two bytes at offset 12, low byte first. Setting the upper byte from 0
        // to 0x40 adds 0x40 * 256 = 16384 slots, far more than fit on a page.
        slotCount[page * 4096 + 13] = char(0x40);
        QTest::addRow("page %d with 16384 more row slots", page) << slotCount;
    }
}

void TestRecordset::refusesBrokenStructures()
{
    // A broken structure is an error of the read, never a crash, never rows
    // that differ from the file's: whatever it hits is refused as damaged, or
    // the file reads exactly as before (a page no table reads).
    QFETCH(QByteArray, bytes);
    // Read again for each data row from the untouched file, so the comparison doesn't depend on
    // another test.
    const Dump expected = dumpAll(cs(u"lib.mdb"_s));
    QCOMPARE(expected.error, std::nullopt);
    writeFile(m_dir.filePath(u"broken.mdb"_s), bytes);
    const Dump got = dumpAll(cs(u"broken.mdb"_s));
    if (got.error) {
        // Damage inside the file must not be reported as, say, a missing table or a wrong
        // password, which would send the user looking in the wrong place.
        QCOMPARE(got.error->kind, ErrorKind::NotJetFile);
        QVERIFY2(got.error->message.contains(u"damaged"_s), qPrintable(got.error->message));
    } else {
        QCOMPARE(got.lines, expected.lines);
    }
}

// Starts the tests with a QCoreApplication and no GUI, so they run without a display.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_Recordset.moc"
