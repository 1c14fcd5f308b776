// A read of one whole number's rows through an index on its column: the same
// rows, in the same order, as the scan of the whole table, whatever state the
// index is in; a damaged index is passed over and the table scanned.
#include "jet/Catalog.h"
#include "jet/Jet4Writer.h"
#include "jet/JetDatabase.h"
#include "jet/JetHeader.h"
#include "jet/JetPages.h"
#include "jet/JetValues.h"
#include "jet/SourceParser.h"
#include "jet/TableDefinition.h"
#include "jet/TableIndex.h"
#include "jet/TableScan.h"
#include "support/JetPatch.h"

#include <QtEndian>
#include <QTest>

#include <functional>

using namespace lexivox;
using namespace lexivox::jet;
using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"kermivant"_s;
constexpr int kUnits = 30;
constexpr int kWordsPerUnit = 40;

// Words of kUnits units, unit after unit, with an index on UnitID: about
// three leaves of entries under a node.
QByteArray wordsFile(bool indexed = true)
{
    TableSpec words{u"Words"_s,
                    {ColumnSpec{u"WordID"_s, WriteType::LongInteger}, ColumnSpec{u"UnitID"_s, WriteType::Integer},
                     ColumnSpec{u"English"_s, WriteType::Text, 50}},
                    {}};
    for (int u = 1; u <= kUnits; ++u) {
        for (int w = 1; w <= kWordsPerUnit; ++w)
            words.rows.push_back({(u - 1) * kWordsPerUnit + w, qint16(u), u"word %1.%2"_s.arg(u).arg(w)});
    }
    // A word of no unit: its entry comes first in the index.
    words.rows.push_back({0, QVariant(), u"loose"_s});
    if (indexed)
        words.indexes = QStringList{u"UnitID"_s};
    Jet4Writer writer;
    writer.setPassword(kPassword);
    writer.addTable(words);
    return writer.build().value();
}

// What a read of `source` gives: each row's values in one line, or the error.
QStringList readRows(const QByteArray &file, const QString &source)
{
    const auto database = JetDatabase::openInMemory(file, u"words.mdb"_s, kPassword);
    if (!database)
        return {u"cannot open: "_s + database.error().message};
    const auto read = database.value()->read(parseSource(source));
    if (!read)
        return {u"error: "_s + read.error().message};
    QStringList rows;
    for (const auto &row : read.value().rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells.append(v.isNull() ? u"<NULL>"_s : v.toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// The scan's rows of unit `unit`: the whole table read, its rows of that unit kept.
QStringList scannedUnit(const QByteArray &file, int unit)
{
    QStringList rows;
    for (const QString &row : readRows(file, u"Words"_s)) {
        if (row.section(u'|', 1, 1) == QString::number(unit))
            rows.append(row);
    }
    return rows;
}

// The file's word table and its index, as the reader sees them.
struct Opened
{
    std::unique_ptr<PageReader> pages;
    TableDefinition table;
    std::vector<qint64> listed;
    const IndexDefinition *index = nullptr;
};

Opened open(const QByteArray &file)
{
    Opened opened;
    const auto header = decodeJetHeader(file.left(kJetHeaderBytes), u"words.mdb"_s);
    opened.pages = std::make_unique<PageReader>(file, JetFormat::jet4(), header.value().databaseKey);
    const auto catalog = readCatalog(*opened.pages);
    for (const CatalogEntry &entry : catalog.value()) {
        if (entry.isUserTable() && jet4Text(entry.rawName) == u"Words"_s)
            opened.table = readTableDefinition(*opened.pages, entry.tablePage).value();
    }
    opened.listed = tablePages(*opened.pages, opened.table).value();
    opened.index = indexOn(opened.table, 1);
    return opened;
}

// Where the index entry of unit `unit`'s row `pointer` lies in the file, -1 if nowhere.
qsizetype entryAt(const QByteArray &file, int unit, quint32 pointer)
{
    QByteArray entry = indexKey(unit, 2);
    char bytes[4];
    qToBigEndian<quint32>(pointer, bytes);
    entry.append(bytes, 4);
    return file.indexOf(entry);
}

using Damage = std::function<void(QByteArray &file, const Opened &opened)>;

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestIndexRead : public QObject
{
    Q_OBJECT

private slots:
    // Through a sound index: exactly the scan's rows, and the index was followed.
    void soundIndexGivesTheScansRows_data()
    {
        QTest::addColumn<int>("unit");
        QTest::newRow("the first unit") << 1;
        QTest::newRow("a unit across two leaves") << 13;
        QTest::newRow("the last unit") << kUnits;
        QTest::newRow("no such unit") << kUnits + 1;
        QTest::newRow("below every unit") << -5;
    }
    void soundIndexGivesTheScansRows()
    {
        QFETCH(int, unit);
        const QByteArray file = wordsFile();
        const QStringList expected = scannedUnit(file, unit);
        QCOMPARE(expected.size(), unit >= 1 && unit <= kUnits ? kWordsPerUnit : 0);
        QCOMPARE(readRows(file, u"select * from Words where UnitID = %1"_s.arg(unit)), expected);
        QCOMPARE(readRows(wordsFile(false), u"select * from Words where UnitID = %1"_s.arg(unit)), expected);

        const Opened opened = open(file);
        QVERIFY(opened.index);
        const auto pointers = indexEntries(*opened.pages, opened.table, *opened.index, 2, unit);
        QVERIFY(pointers);
        QCOMPARE(qsizetype(pointers->size()), expected.size());
        const auto rows = rowsAt(*opened.pages, opened.table, opened.listed, *pointers);
        QVERIFY(rows);
        QCOMPARE(qsizetype(rows->size()), expected.size());
    }

    // Each damage leaves the read as the scan gives it: the index is passed over.
    void damagedIndexFallsBackToTheScan_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<bool>("followed"); // whether the index can still be followed as far as its entries
        QTest::addColumn<int>("unit");
        const auto root = [](const Opened &o) { return qsizetype(o.index->rootPage) * kJet4PageSize; };
        const auto unitPointers = [](const Opened &o, int unit) {
            return indexEntries(*o.pages, o.table, *o.index, 2, unit).value();
        };
        QTest::newRow("root is a data page") << Damage([root](QByteArray &f, const Opened &o) {
            f[root(o)] = char(kPageData);
        }) << false << 3;
        QTest::newRow("root of another table") << Damage([root](QByteArray &f, const Opened &o) {
            put32(f.data() + root(o) + 4, quint32(o.table.page + 1));
        }) << false << 3;
        QTest::newRow("root beyond the end of the file") << Damage([](QByteArray &f, const Opened &) {
            f.truncate(f.size() - kJet4PageSize);
        }) << false << 3;
        QTest::newRow("an entry of another form") << Damage([unitPointers](QByteArray &f, const Opened &o) {
            f[entryAt(f, 3, unitPointers(o, 3)[5])] = char(0x80); // a descending key
        }) << false << 3;
        QTest::newRow("entries out of order") << Damage([unitPointers](QByteArray &f, const Opened &o) {
            const quint32 pointer = unitPointers(o, 3)[5];
            f[entryAt(f, 3, pointer) + 2] = 9; // unit 9 among the entries of unit 3
        }) << false << 3;
        // Unit 13's entries run on into the next leaf.
        QTest::newRow("a leaf's next page is itself") << Damage([unitPointers](QByteArray &f, const Opened &o) {
            const qsizetype leaf = entryAt(f, 13, unitPointers(o, 13)[0]) / kJet4PageSize;
            put32(f.data() + leaf * kJet4PageSize + 16, quint32(leaf));
        }) << false << 13;
        // The entries can be followed, but a row they lead to is not one of the value.
        QTest::newRow("an entry leads to a row of another unit")
            << Damage([unitPointers](QByteArray &f, const Opened &o) {
                   const quint32 last = unitPointers(o, 3).back();
                   const quint32 next = unitPointers(o, 4).front(); // still in order: the next row of the file
                   qToBigEndian<quint32>(next, f.data() + entryAt(f, 3, last) + 3);
               })
            << true << 3;
        QTest::newRow("an entry leads past its page's slots")
            << Damage([unitPointers](QByteArray &f, const Opened &o) {
                   const quint32 last = unitPointers(o, 3).back();
                   f[entryAt(f, 3, last) + 6] = char(250);
               })
            << true << 3;
        QTest::newRow("an entry leads to a page of no table")
            << Damage([unitPointers](QByteArray &f, const Opened &o) {
                   const quint32 last = unitPointers(o, 3).back();
                   qToBigEndian<quint32>(pageRow(quint32(o.listed.back() + 1), 0), f.data() + entryAt(f, 3, last) + 3);
               })
            << true << 3;
        QTest::newRow("an entry leads to a deleted row") << Damage([](QByteArray &f, const Opened &) {
            // The 100th row, of unit 3: the scan no longer gives it.
            QVERIFY(!lexivox::testsupport::markRowsDeleted(f, u"Words"_s, {100}));
        }) << true << 3;
    }
    void damagedIndexFallsBackToTheScan()
    {
        QFETCH(Damage, damage);
        QFETCH(bool, followed);
        QFETCH(int, unit);
        QByteArray file = wordsFile();
        damage(file, open(file));
        const QStringList expected = scannedUnit(file, unit);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(readRows(file, u"select * from Words where UnitID = %1"_s.arg(unit)), expected);

        if (file.size() % kJet4PageSize != 0 || file.size() < wordsFile().size())
            return; // the index's root is gone with the file's end
        const Opened opened = open(file);
        const auto pointers = indexEntries(*opened.pages, opened.table, *opened.index, 2, unit);
        QCOMPARE(pointers.has_value(), followed);
    }

    // A file whose index names another column than the filter's is scanned;
    // so is a Byte column, whose keys the reader does not follow.
    void indexOfAnotherColumn()
    {
        const QByteArray file = wordsFile();
        QCOMPARE(readRows(file, u"select * from Words where WordID = 125"_s).size(), 1);
        const Opened opened = open(file);
        QVERIFY(!indexOn(opened.table, 0));
        QVERIFY(!indexOn(opened.table, 2));
        QCOMPARE(indexKeyWidth(kTypeByte), 0);
    }
};

QTEST_GUILESS_MAIN(TestIndexRead)
#include "tst_IndexRead.moc"
