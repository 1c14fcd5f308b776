// The page scanner on hand-made pages: row slotValues, overflow rows, usage maps,
// table definitions and rows, and encrypted pages.
#include "jet/JetPages.h"
#include "jet/Catalog.h"
#include "jet/RowLayout.h"
#include "jet/TableDefinition.h"
#include "jet/TableScan.h"
#include "jet/UsageMap.h"
#include "jet/JetValues.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <functional>

using namespace lexivox;
using namespace lexivox::jet;
using namespace Qt::StringLiterals;

// A change to a data page: `slot` is a slot whose row a filter passes over.
using PageEdit = std::function<void(QByteArray &page, int slot)>;
// Lets a PageEdit be a column of test data, which QtTest stores by meta type.
Q_DECLARE_METATYPE(PageEdit)

namespace {

// `offset` counts from the start of a row's fixed data and `varIndex` counts variable-length
// columns alone; the tests pass 0 for the one that does not apply.
ColumnDefinition columnDefinition(int type, int number, bool fixed, int offset, int length, int varIndex)
{
    ColumnDefinition c;
    c.type = type;
    c.number = number;
    c.fixed = fixed;
    c.fixedOffset = offset;
    c.length = length;
    c.varIndex = varIndex;
    return c;
}

// Spaces only group the digits. Numbers are written in file order, low byte first, so 0400 is 4.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

const JetFormat &formatOf(bool jet3)
{
    return jet3 ? JetFormat::jet3Format() : JetFormat::jet4();
}

// A data page of `owner` with these slot values; each (offset, bytes) is placed as given.
QByteArray dataPage(const JetFormat &format, quint32 owner, const QList<quint16> &slotValues,
                    const QList<std::pair<int, QByteArray>> &rows = {})
{
    // The slot values are written as given, flags included, and never compared with the rows,
    // which lets a test describe a damaged page. The slots begin 2 bytes after the row count.
    QByteArray page(format.pageSize, '\0');
    page[0] = char(kPageData);
    page[1] = 0x01;
    put32(page, 4, owner);
    put16(page, format.rowCountOffset, quint16(slotValues.size()));
    for (int i = 0; i < slotValues.size(); ++i)
        put16(page, format.rowCountOffset + 2 + 2 * i, slotValues[i]);
    // Equal lengths go out and in, so the page keeps its size as long as the row ends within it.
    for (const auto &[at, bytes] : rows)
        page.replace(at, bytes.size(), bytes);
    return page;
}

// Rows packed down from the page end, as a writer places them; `flags` per row.
QByteArray packedPage(const JetFormat &format, quint32 owner, const QList<QByteArray> &rows,
                      const QList<quint16> &flags)
{
    QList<quint16> slotValues;
    QList<std::pair<int, QByteArray>> placed;
    int end = format.pageSize;
    for (int i = 0; i < rows.size(); ++i) {
        end -= int(rows[i].size());
        // flags.value(i) gives 0 past the end of the list, so {} means no flags at all. On a
        // 4096-byte page, rows of 5 and 4 bytes get the offsets 4091 and 4087.
        slotValues.append(quint16(end | flags.value(i)));
        placed.append({end, rows[i]});
    }
    return dataPage(format, owner, slotValues, placed);
}

// The page number sits above a slot byte: row 1 of page 5 is 0x0501, stored as 01 05 00 00.
QByteArray pointerTo(quint32 page, int row)
{
    QByteArray b(4, '\0');
    put32(b, 0, page << 8 | quint32(row));
    return b;
}

QByteArray file(const QList<QByteArray> &pages)
{
    // A page's place in the list becomes its page number, which the pointers and maps in the tests
    // rely on.
    QByteArray bytes;
    for (const QByteArray &page : pages)
        bytes += page;
    return bytes;
}

// An inline usage map listing `pages` from `first`.
QByteArray inlineMap(quint32 first, const QList<int> &pages)
{
    // A type byte of 0 and the 4-byte first page come before 8 bitmap bytes, so the pages must lie
    // in `first` to `first` + 63. With `first` 3, page 9 is bit 6 of byte 5.
    QByteArray map(5 + 8, '\0');
    put32(map, 1, first);
    for (int page : pages)
        map[5 + (page - int(first)) / 8] = char(map[5 + (page - int(first)) / 8] | (1 << ((page - int(first)) % 8)));
    return map;
}

// Rows gathered before a failure are returned as well. *error is written only on failure, so a
// string that goes in empty and comes back empty means success.
QStringList scanned(const PageReader &pages, const TableDefinition &table, QString *error = nullptr)
{
    QStringList rows;
    const auto status = scanRows(pages, table, [&rows](QByteArrayView row) -> lexivox::Status {
        rows.append(QString::fromLatin1(row));
        return std::nullopt;
    });
    if (status && error)
        *error = status->message;
    return rows;
}

} // namespace

class TestJetScanner : public QObject
{
    Q_OBJECT

private slots:
    void rowSlots_data();
    void rowSlots();
    void scansDeletedAndOverflowRows_data();
    void scansDeletedAndOverflowRows();
    void usageMaps_data();
    void usageMaps();
    void tableDefinitionAndNumericScale();
    void brokenTableDefinitions_data();
    void brokenTableDefinitions();
    void readsTablesAfterDeletedColumns_data();
    void readsTablesAfterDeletedColumns();
    void crackRows_data();
    void crackRows();
    void filteredScanPassesOverExactlyTheSoundOtherRows_data();
    void filteredScanPassesOverExactlyTheSoundOtherRows();
    void decryptsPages();
};

void TestJetScanner::rowSlots_data()
{
    QTest::addColumn<bool>("jet3");
    QTest::addColumn<QList<quint16>>("slotValues");
    QTest::addColumn<QString>("expected"); // per slot: R<start>+<length>, O<start>+<length>, D, or ! (refused)

    using L = QList<quint16>;
    // clang-format off
    QTest::newRow("plain rows")                 << false << L{0x0FF0, 0x0FE0, 0x0FC0} << u"R4080+16 R4064+16 R4032+32"_s;
    // A row ends where the one in the slot before it starts, the first at the page's end. 0xD000
    // is both flags, 0x8000 and 0x4000, on offset 4096, so the next row still ends at 4096 and
    // 4096 - 4080 = 16 bytes long.
    QTest::newRow("deleted first, page size")   << false << L{0xD000, 0x0FF0, 0x0FE0} << u"D R4080+16 R4064+16"_s;
    QTest::newRow("deleted first, kept")        << false << L{0x8FF0, 0x0FE0} << u"D R4064+16"_s;
    // A deleted row still takes its space: the third row starts at 4048 and ends at the deleted
    // row's start, 4064.
    QTest::newRow("deleted in the middle")      << false << L{0x0FF0, 0x8FE0, 0x0FD0} << u"R4080+16 D R4048+16"_s;
    QTest::newRow("deleted last, page size")    << false << L{0x0FF0, 0x0FE0, 0xD000} << u"R4080+16 R4064+16 D"_s;
    QTest::newRow("deleted last, offset 0")     << false << L{0x0FF0, 0x8000} << u"R4080+16 D"_s;
    // 0x4FFC is the overflow flag on offset 4092. Its 4 bytes are a row pointer, and they bound
    // the next row just as a row's bytes would: 4092 - 4076 = 16.
    QTest::newRow("overflow first")             << false << L{0x4FFC, 0x0FEC} << u"O4092+4 R4076+16"_s;
    QTest::newRow("overflow in the middle")     << false << L{0x0FF0, 0x4FEC, 0x0FDC} << u"R4080+16 O4076+4 R4060+16"_s;
    QTest::newRow("overflow last")              << false << L{0x0FF0, 0x4FEC} << u"R4080+16 O4076+4"_s;
    // Offset 4096 passes in a deleted slot, but a live row there would start behind the row before
    // it and is refused.
    QTest::newRow("live row at the page size")  << false << L{0x0FF0, 0x1000} << u"R4080+16 !"_s;
    // The second start, 4080, lies above the first, 4064, which would make the length -16.
    QTest::newRow("live row past the previous") << false << L{0x0FE0, 0x0FF0} << u"R4064+32 !"_s;
    // Offset 4 is where the page's owner is stored, ahead of the slots, so no row can start there.
    QTest::newRow("live row in the slotValues")      << false << L{0x0FF0, 0x0004} << u"R4080+16 !"_s;
    QTest::newRow("Jet 3: deleted last, page size") << true << L{0x07F0, 0xC800} << u"R2032+16 D"_s;
    QTest::newRow("Jet 3: overflow, then row")  << true << L{0x47FC, 0x07EC} << u"O2044+4 R2028+16"_s;
    // 0x0FF0 is 4080, a good offset on a 4096-byte page but outside a Jet 3 page of 2048 bytes.
    QTest::newRow("Jet 3: live beyond its page") << true << L{0x0FF0} << u"!"_s;
    // clang-format on
}

void TestJetScanner::rowSlots()
{
    QFETCH(bool, jet3);
    QFETCH(QList<quint16>, slotValues);
    QFETCH(QString, expected);

    const JetFormat &format = formatOf(jet3);
    const QByteArray page = dataPage(format, 3, slotValues);
    QCOMPARE(rowSlotCount(page, format).value(), int(slotValues.size()));
    QStringList got;
    for (int i = 0; i < slotValues.size(); ++i) {
        // A refused slot is noted and the walk goes on, so a row of test data can show good and
        // bad slots side by side.
        const auto slot = rowSlot(page, format, i);
        if (!slot) {
            got.append(u"!"_s);
            continue;
        }
        switch (slot.value().state) {
        case RowSlot::State::Deleted:
            got.append(u"D"_s);
            break;
        case RowSlot::State::Row:
            got.append(u"R%1+%2"_s.arg(slot.value().start).arg(slot.value().length));
            break;
        case RowSlot::State::Overflow:
            got.append(u"O%1+%2"_s.arg(slot.value().start).arg(slot.value().length));
            break;
        }
    }
    QCOMPARE(got.join(u' '), expected);
}

void TestJetScanner::scansDeletedAndOverflowRows_data()
{
    QTest::addColumn<bool>("jet3");
    QTest::addColumn<QString>("rows"); // the live rows in file order, or the error's words
    QTest::addColumn<bool>("breakOverflow");

    QTest::newRow("Jet 4") << false << u"apple banana cherry date elder"_s << false;
    QTest::newRow("Jet 3") << true << u"apple banana cherry date elder"_s << false;
    QTest::newRow("overflow beyond the file") << false << u"beyond the end of the file"_s << true;
}

void TestJetScanner::scansDeletedAndOverflowRows()
{
    QFETCH(bool, jet3);
    QFETCH(QString, rows);
    QFETCH(bool, breakOverflow);

    // Page 3: the table's usage map (owner 0). Pages 4 and 5: its data pages.
    // "banana" grew and moved to page 5, slot 1, whose own slot is flagged
    // deleted so that the scan finds it only through page 4's overflow slot.
    const JetFormat &format = formatOf(jet3);
    const quint32 tdef = 2;
    const QByteArray map = packedPage(format, 0, {inlineMap(4, {4, 5})}, {});
    // Slot 1 holds a pointer instead of "banana". The last slot has both flags and no bytes:
    // deleted must win, or the scan would try to follow an empty pointer. The broken variant
    // points at page 9 of a file of 6 pages.
    const QByteArray first = packedPage(
        format, tdef, {"apple", breakOverflow ? pointerTo(9, 0) : pointerTo(5, 1), "gone", "cherry", QByteArray()},
        {0, kSlotOverflow, kSlotDeleted, 0, kSlotDeleted | kSlotOverflow});
    const QByteArray second =
        packedPage(format, tdef, {"date", "banana", "elder", "gone too"}, {0, kSlotDeleted, 0, kSlotDeleted});
    const QByteArray empty(format.pageSize, '\0');
    // Pages 0 to 2 can stay blank because the table below is described by hand and no definition
    // is read from page 2.
    PageReader pages(file({empty, empty, empty, map, first, second}), format, 0);
    TableDefinition table;
    table.page = tdef;
    // A row pointer to row 0 of page 3, where the map was placed.
    table.usageMap = 3 << 8;

    QString error;
    const QStringList got = scanned(pages, table, &error);
    // Here `rows` holds words of the expected error; the rows gathered before the failure are not
    // compared.
    if (breakOverflow) {
        QVERIFY2(error.contains(rows), qPrintable(error));
        return;
    }
    QCOMPARE(error, QString());
    QCOMPARE(got.join(u' '), rows);
}

void TestJetScanner::usageMaps_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("pages"); // or the error's words

    // The file has 8 pages; page 6 is a bitmap page (type 5) listing pages 3 and 7.
    QByteArray reference(1 + 4 * 4, '\0');
    // A reference map is a type byte of 1 and then 4-byte numbers of bitmap pages. Only the first
    // of the four is filled in, and the zero entries must add no pages.
    reference[0] = 0x01;
    put32(reference, 1, 6);
    QByteArray toMissing = reference;
    put32(toMissing, 1, 40);
    QByteArray toDataPage = reference;
    put32(toDataPage, 1, 5);
    // clang-format off
    QTest::newRow("inline")                   << inlineMap(3, {3, 4, 7}) << u"3 4 7"_s;
    QTest::newRow("inline, empty")            << inlineMap(0, {}) << QString();
    QTest::newRow("inline, beyond the file")  << inlineMap(3, {3, 9}) << u"page 9, beyond the end of the file"_s;
    // The type byte and only 2 of the 4 bytes of the first page's number.
    QTest::newRow("inline, cut short")        << hex("00 0300") << u"cut short"_s;
    QTest::newRow("reference")                << reference << u"3 7"_s;
    QTest::newRow("reference, missing bitmap") << toMissing << u"bitmap page 40, beyond the end"_s;
    QTest::newRow("reference, not a bitmap")  << toDataPage << u"not a bitmap page"_s;
    QTest::newRow("unknown type")             << hex("02 03000000 FF") << u"unknown type 2"_s;
    QTest::newRow("empty row")                << QByteArray() << u"empty"_s;
    // clang-format on
}

void TestJetScanner::usageMaps()
{
    QFETCH(QByteArray, map);
    QFETCH(QString, pages);

    const JetFormat &format = JetFormat::jet4();
    QByteArray bitmap(format.pageSize, '\0');
    bitmap[0] = char(kPageUsageBitmap);
    bitmap[1] = 0x01;
    // The bits begin at byte 4 of a bitmap page. The map names this bitmap in its first entry, so
    // the bits count from page 0, and bits 3 and 7 are pages 3 and 7.
    bitmap[4] = char((1 << 3) | (1 << 7));
    const QByteArray empty(format.pageSize, '\0');
    const QByteArray data = dataPage(format, 2, {});
    PageReader reader(file({empty, empty, empty, data, data, data, bitmap, data}), format, 0);

    const auto listed = usageMapPages(map, reader);
    if (!listed) {
        // Any message contains an empty string, so without the first condition an error would pass
        // for the empty inline map, which has to succeed.
        QVERIFY2(!pages.isEmpty() && listed.error().message.contains(pages), qPrintable(listed.error().message));
        QCOMPARE(listed.error().kind, lexivox::ErrorKind::NotJetFile);
        return;
    }
    QStringList got;
    for (qint64 page : listed.value())
        got.append(QString::number(page));
    QCOMPARE(got.join(u' '), pages);
}

namespace {

// A column as it is to be written in the descriptor; `number` may differ from its place in the
// list, which lets a test declare columns out of order.
struct HandColumn
{
    QString name;
    int type;
    int number;
    bool fixed;
    int fixedOffset;
    int length;
    int precision = 0;
    int scale = 0;
    int varIndex = 0;
};

// A Jet 4 table definition on one page, with its columns in the order given.
QByteArray tdefPage(const QList<HandColumn> &columns, quint32 usageMap, int varColumns = 0, quint32 next = 0)
{
    QByteArray page(4096, '\0');
    page[0] = char(kPageTableDefinition);
    page[1] = 0x01;
    // The page on which the definition continues, or 0 when it ends here.
    put32(page, 4, next);
    put16(page, 43, quint16(varColumns));
    put16(page, 45, quint16(columns.size()));
    put32(page, 55, usageMap);
    // Descriptors take 25 bytes each and the names follow the last one. With a single column, its
    // name's length lies at 63 + 25 = 88.
    int at = 63;
    for (const HandColumn &c : columns) {
        page[at] = char(c.type);
        put16(page, at + 5, quint16(c.number));
        put16(page, at + 7, quint16(c.varIndex));
        page[at + 11] = char(c.precision);
        page[at + 12] = char(c.scale);
        page[at + 15] = char(c.fixed ? 0x03 : 0x02);
        put16(page, at + 21, quint16(c.fixedOffset));
        put16(page, at + 23, quint16(c.length));
        at += 25;
    }
    // A second pass, since the names form a block of their own in the same order. Lengths are in
    // bytes of UTF-16, so "Count" is written as 10.
    for (const HandColumn &c : columns) {
        put16(page, at, quint16(c.name.size() * 2));
        at += 2;
        for (QChar ch : c.name) {
            put16(page, at, ch.unicode());
            at += 2;
        }
    }
    return page;
}

// A sign byte and 16 bytes of magnitude, of which only the 4 bytes at 13 are filled in. The value
// carries no scale: 1110554 means 1110.554 only together with a column of scale 3.
QByteArray numeric(bool negative, quint32 low)
{
    QByteArray b(17, '\0');
    b[0] = char(negative ? 0x80 : 0x00);
    put32(b, 13, low);
    return b;
}

} // namespace

void TestJetScanner::tableDefinitionAndNumericScale()
{
    // Numeric(18,0) and Numeric(12,3), declared out of column order. The
    // precision lies before the scale in the descriptor; reading the
    // precision as the scale turned 1 into 0.000000000000000001.
    const QList<HandColumn> columns{{u"Amount"_s, kTypeNumeric, 1, true, 17, 17, 12, 3},
                                    {u"Count"_s, kTypeNumeric, 0, true, 0, 17, 18, 0}};
    const JetFormat &format = JetFormat::jet4();
    QList<QByteArray> rows;
    for (const auto &[count, amount] : QList<std::pair<QByteArray, QByteArray>>{
             {numeric(false, 1), numeric(true, 1110554)}, {numeric(false, 0), numeric(false, 5)}}) {
        // Count comes first because its fixed offset is 0 and Amount's is 17, whatever the order
        // of declaration. Mask 03 marks both as present, and there is no trailer since neither
        // column is variable.
        rows.append(hex("0200") + count + amount + hex("03"));
    }
    const QByteArray empty(format.pageSize, '\0');
    PageReader pages(file({empty, empty, empty, tdefPage(columns, 4 << 8),
                           packedPage(format, 0, {inlineMap(5, {5})}, {}), packedPage(format, 3, rows, {})}),
                     format, 0);

    const auto table = readTableDefinition(pages, 3);
    QVERIFY2(table.ok(), qPrintable(table.ok() ? QString() : table.error().message));
    QCOMPARE(table.value().columns.size(), size_t(2));
    const ColumnDefinition &count = table.value().columns[0];
    QCOMPARE(jet4Text(count.rawName), u"Count"_s); // sorted by column number
    QCOMPARE(count.precision, 18);
    QCOMPARE(count.scale, 0);
    QCOMPARE(table.value().columns[1].precision, 12);
    QCOMPARE(table.value().columns[1].scale, 3);

    QStringList values;
    std::vector<FieldPlace> places;
    const auto status = scanRows(pages, table.value(), [&](QByteArrayView row) -> lexivox::Status {
        if (auto error = crackRow(row, table.value(), format, places))
            return error;
        // `places` runs parallel to the sorted columns, so one index finds both the bytes and the
        // scale that belongs to them: 5 at scale 3 reads as 0.005.
        for (size_t i = 0; i < places.size(); ++i)
            values.append(*numericText(row.sliced(places[i].start, places[i].length), table.value().columns[i].scale));
        return std::nullopt;
    });
    QCOMPARE(status, std::nullopt);
    QCOMPARE(values, (QStringList{u"1"_s, u"-1110.554"_s, u"0"_s, u"0.005"_s}));
}

void TestJetScanner::brokenTableDefinitions_data()
{
    QTest::addColumn<QByteArray>("tdef");
    QTest::addColumn<QString>("words");

    const QList<HandColumn> one{{u"N"_s, kTypeLongInteger, 0, true, 0, 4}};
    QByteArray namesPastEnd = tdefPage(one, 4 << 8);
    put16(namesPastEnd, 63 + 25, 5000);
    QByteArray columnsPastEnd = tdefPage(one, 4 << 8);
    put16(columnsPastEnd, 45, 200);
    QByteArray notTdef = tdefPage(one, 4 << 8);
    notTdef[0] = char(kPageData);
    // clang-format off
    QTest::newRow("a name past the end")      << namesPastEnd << u"run past its end"_s;
    QTest::newRow("columns past the end")     << columnsPastEnd << u"run past its end"_s;
    QTest::newRow("not a table definition")   << notTdef << u"not a table definition"_s;
    QTest::newRow("continued beyond the file") << tdefPage(one, 4 << 8, 0, 77) << u"page 77, beyond the end"_s;
    QTest::newRow("on page 0")                << QByteArray() << u"page 0"_s;
    QTest::newRow("continued in a loop")      << tdefPage(one, 4 << 8, 0, 3) << u"loop"_s;
    // clang-format on
}

void TestJetScanner::brokenTableDefinitions()
{
    QFETCH(QByteArray, tdef);
    QFETCH(QString, words);
    const QByteArray empty(4096, '\0');
    PageReader pages(file({empty, empty, empty, tdef.isEmpty() ? empty : tdef}), JetFormat::jet4(), 0);
    const auto table = readTableDefinition(pages, tdef.isEmpty() ? 0 : 3);
    QVERIFY(!table.ok());
    QVERIFY2(table.error().message.contains(words), qPrintable(table.error().message));
}

void TestJetScanner::readsTablesAfterDeletedColumns_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("values");

    // Id (Long, number 0) and Note (Text, number 3, variable index 2) are what
    // is left of four columns: the row still counts four and three variable
    // offsets, those of the deleted columns empty.
    // clang-format off
    QTest::newRow("deleted variable columns")
        << hex("0400 2A000000 6869 0800 0600 0600 0600 0300 09") << u"42 hi"_s;
    QTest::newRow("a deleted fixed column's bytes")
        << hex("0400 2A000000 FFFF 6869 0A00 0800 0800 0800 0300 09") << u"42 hi"_s;
    QTest::newRow("written before Note, after the deletions")
        << hex("0300 2A000000 0600 0600 0600 0200 01") << u"42 -"_s;
    // clang-format on
}

void TestJetScanner::readsTablesAfterDeletedColumns()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, values);
    // The definition keeps the high-water marks: three variable columns, of two columns.
    const QList<HandColumn> columns{{u"Id"_s, kTypeLongInteger, 0, true, 0, 4},
                                    {u"Note"_s, kTypeText, 3, false, 0, 100, 0, 0, 2}};
    const JetFormat &format = JetFormat::jet4();
    const QByteArray empty(format.pageSize, '\0');
    PageReader pages(file({empty, empty, empty, tdefPage(columns, 4 << 8, 3),
                           packedPage(format, 0, {inlineMap(5, {5})}, {}), packedPage(format, 3, {row}, {})}),
                     format, 0);
    const auto table = readTableDefinition(pages, 3);
    QVERIFY2(table.ok(), qPrintable(table.ok() ? QString() : table.error().message));
    QStringList got;
    std::vector<FieldPlace> places;
    const auto status = scanRows(pages, table.value(), [&](QByteArrayView r) -> lexivox::Status {
        if (auto error = crackRow(r, table.value(), format, places))
            return error;
        got.append(QString::number(qFromLittleEndian<qint32>(r.data() + places[0].start)));
        got.append(places[1].present ? QString::fromLatin1(r.sliced(places[1].start, places[1].length)) : u"-"_s);
        return std::nullopt;
    });
    QVERIFY2(!status, qPrintable(status ? status->message : QString()));
    QCOMPARE(got.join(u' '), values);
}

void TestJetScanner::crackRows_data()
{
    QTest::addColumn<bool>("jet3");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("places"); // per column: start+length, - for NULL, T/F for a Boolean; ! refused

    // Columns: Id (Long, fixed at 0), Name (Text, variable 0), Flag (Boolean), Note (Text, variable 1).
    // clang-format off
    QTest::newRow("Jet 4: all present")
        << false << hex("0400 2A000000 6800690078 79 0C00 0B00 0600 0200 0F") << u"2+4 6+5 T 11+1"_s;
    // Read from the back: mask 03, 2 variable columns, offsets 6 and 8, end of data 8. Bits 0 and
    // 1 mark Id and Name as present. Bit 2 is clear, which makes Flag false, and bit 3 is clear,
    // which makes Note NULL.
    QTest::newRow("Jet 4: NULLs and false")
        << false << hex("0400 2A000000 6800 0800 0800 0600 0200 03") << u"2+4 6+2 F -"_s;
    // The row itself counts 3 columns and 1 variable one, so Note has neither a mask bit nor an
    // offset and must read as NULL.
    QTest::newRow("Jet 4: written before Note was added")
        << false << hex("0300 2A000000 6800 0800 0600 0100 07") << u"2+4 6+2 T -"_s;
    // Note would start at 5, before Name's start at 6.
    QTest::newRow("Jet 4: offsets out of order")
        << false << hex("0400 2A000000 6800690078 79 0C00 0500 0600 0200 0F") << u"!"_s;
    // The end of data is given as 0x0040, byte 64 of a row of 21 bytes.
    QTest::newRow("Jet 4: offsets past the trailer")
        << false << hex("0400 2A000000 6800690078 79 4000 0B00 0600 0200 0F") << u"!"_s;
    // The variable count, 9, is more than the row's 4 columns.
    QTest::newRow("Jet 4: more variable columns than columns")
        << false << hex("0400 2A000000 0600 0600 0900 0F") << u"!"_s;
    // 0x00FF is 255 columns, whose mask alone would need 32 bytes; the row has 4.
    QTest::newRow("Jet 4: mask longer than the row")
        << false << hex("FF00 2A00") << u"!"_s;
    // Id alone, from before the table had any variable-length column: no trailer.
    QTest::newRow("Jet 4: written before any variable column")
        << false << hex("0100 2A000000 01") << u"2+4 - F -"_s;
    QTest::newRow("Jet 3: written before any variable column")
        << true << hex("01 2A000000 01") << u"1+4 - F -"_s;
    // The same shape as in Jet 4, but counts and offsets take one byte each: Name runs from 5 to 7
    // and Note from 7 to 8.
    QTest::newRow("Jet 3: all present")
        << true << hex("04 2A000000 6869 78 08 07 05 02 0F") << u"1+4 5+2 T 7+1"_s;
    // Past 256 bytes the one-byte offsets need the jump table: entry 1 names
    // the first offset at or beyond 256.
    QTest::newRow("Jet 3: one jump")
        << true << hex("04 2A000000") + QByteArray(300, 'n') + "x" + hex("32 31 05 01 02 0F")
        << u"1+4 5+300 T 305+1"_s;
    // 254 bytes of data and 6 more make a row of 260 bytes, so a jump entry is there although no
    // offset reaches 256. FF says that it applies to no column, and the offsets 5, 245 and 254
    // stand as they are.
    QTest::newRow("Jet 3: a dummy jump")
        << true << hex("04 2A000000") + QByteArray(240, 'n') + "x" + QByteArray(8, 'p') + hex("FE F5 05 FF 02 0F")
        << u"1+4 5+240 T 245+9"_s;
    // clang-format on
}

void TestJetScanner::crackRows()
{
    QFETCH(bool, jet3);
    QFETCH(QByteArray, row);
    QFETCH(QString, places);

    TableDefinition table;
    // The definition has two variable columns whatever the row says, so rows with fewer must be
    // read by their own counts.
    table.varColumns = 2;
    const auto column = columnDefinition;
    table.columns = {column(kTypeLongInteger, 0, true, 0, 4, 0), column(kTypeText, 1, false, 0, 100, 0),
                     column(kTypeBoolean, 2, true, 4, 0, 0), column(kTypeText, 3, false, 0, 100, 1)};
    std::vector<FieldPlace> found;
    const auto error = crackRow(row, table, formatOf(jet3), found);
    if (places == u"!"_s) {
        QVERIFY(error.has_value());
        return;
    }
    QVERIFY2(!error, qPrintable(error ? error->message : QString()));
    QStringList got;
    for (size_t i = 0; i < found.size(); ++i) {
        // A Boolean's mask bit is its value, so `present` is read as true or false here and not as
        // "not NULL".
        if (table.columns[i].type == kTypeBoolean)
            got.append(found[i].present ? u"T"_s : u"F"_s);
        else if (!found[i].present)
            got.append(u"-"_s);
        else
            got.append(u"%1+%2"_s.arg(found[i].start).arg(found[i].length));
    }
    QCOMPARE(got.join(u' '), places);
}

void TestJetScanner::filteredScanPassesOverExactlyTheSoundOtherRows_data()
{
    QTest::addColumn<int>("column"); // the filter column's index in the definition
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("onePage");  // all rows on one page, read alone (no run)
    QTest::addColumn<PageEdit>("edit"); // made to the tenth data page on; null: none
    QTest::addColumn<bool>("broken");   // the plain scan refuses the pages

    // A default-made PageEdit is empty and tests false, which tells the test to leave the pages
    // alone.
    const PageEdit none;
    const JetFormat &format = JetFormat::jet4();
    auto slotValue = [&format](QByteArray &page, int slot, auto change) {
        const int at = format.rowCountOffset + 2 + 2 * slot;
        put16(page, at, change(qFromLittleEndian<quint16>(page.constData() + at)));
    };
    QTest::newRow("Integer, fixed") << 4 << 2 << false << none << false;
    // Id is random over 32 bits, so a match is very rare and the rows handed on are mainly damaged
    // ones.
    QTest::newRow("Long Integer, fixed") << 0 << 4 << false << none << false;
    // Only the first stored byte, the low one, is compared, although the column is 4 bytes wide.
    QTest::newRow("Byte of a Long Integer") << 0 << 1 << false << none << false;
    // Name is 0 to 5 bytes long. One too short for the comparison cannot be ruled out, so its row
    // must be handed on.
    QTest::newRow("on a variable column") << 1 << 2 << false << none << false;
    // Unit has 2 bytes where the filter asks for 4, so each sound row with a Unit is handed on.
    QTest::newRow("wider than the column") << 4 << 4 << false << none << false;
    QTest::newRow("one page") << 4 << 2 << true << none << false;
    // The slots are walked as the plain scan walks them: the same rows, or the same error.
    QTest::newRow("deleted slots") << 4 << 2 << false << PageEdit([=](QByteArray &page, int slot) {
        slotValue(page, slot, [](quint16 v) { return quint16(v | kSlotDeleted); });
    }) << false;
    // The offset bits are all set and point past the page, so the slot is refused even though its
    // row is deleted.
    QTest::newRow("a deleted slot past the page") << 4 << 2 << false << PageEdit([=](QByteArray &page, int slot) {
        slotValue(page, slot, [](quint16) { return quint16(kSlotDeleted | kSlotOffsetMask); });
    }) << true;
    // With the flag on, the start of an ordinary row is taken for a row pointer, and both scans
    // must fail on it alike.
    QTest::newRow("an overflow slot") << 4 << 2 << false << PageEdit([=](QByteArray &page, int slot) {
        slotValue(page, slot, [](quint16 v) { return quint16(v | kSlotOverflow); });
    }) << true;
    // From byte 2 on the page looks like a row of 5 columns, the trailer being
    // that of the row the slot named.
    QTest::newRow("a slot in the page's head") << 4 << 2 << false << PageEdit([=](QByteArray &page, int slot) {
        put16(page, 2, 5);
        slotValue(page, slot, [](quint16) { return quint16(2); });
    }) << true;
    // 0x0FFF is 4095, the page's last byte, above the start of the row before it, so the length
    // would be negative.
    QTest::newRow("a slot past the row before") << 4 << 2 << false << PageEdit([=](QByteArray &page, int slot) {
        slotValue(page, slot, [](quint16) { return quint16(0x0FFF); });
    }) << true;
}

void TestJetScanner::filteredScanPassesOverExactlyTheSoundOtherRows()
{
    // Thousands of rows, most sound, some of another shape, many damaged
    // (bytes changed, cut short, grown): the filtered scan must hand on
    // exactly the rows that crackRow refuses or that may hold the value,
    // with their numbers, and the cracker must agree with crackRow on each.
    QFETCH(int, column);
    QFETCH(int, width);
    QFETCH(bool, onePage);
    QFETCH(PageEdit, edit);
    QFETCH(bool, broken);

    // Id (Long, fixed 0), Name (Text, variable 0), Flag (Boolean), Note
    // (Text, variable 1), Unit (Integer, fixed 4).
    TableDefinition table;
    table.page = 2;
    table.varColumns = 2;
    const auto def = columnDefinition;
    table.columns = {def(kTypeLongInteger, 0, true, 0, 4, 0), def(kTypeText, 1, false, 0, 100, 0),
                     def(kTypeBoolean, 2, true, 6, 0, 0), def(kTypeText, 3, false, 0, 100, 1),
                     def(kTypeInteger, 4, true, 4, 2, 0)};
    const qint64 wanted = 2;

    QRandomGenerator random(20261219);
    auto goodRow = [&](int columns, int fixedBytes = 6) {
        // Columns 0 .. columns - 1; fixed data first, then the variable data,
        // then the offsets (last first), the variable count and the mask.
        const int variable = columns > 3 ? 2 : columns > 1 ? 1 : 0;
        QByteArray row(2, '\0');
        put16(row, 0, quint16(columns));
        QByteArray fixedPart(6, '\0');
        put32(fixedPart, 0, random.generate());
        put16(fixedPart, 4, quint16(random.bounded(4)));
        row += fixedPart.first(fixedBytes);
        QList<int> offsets{int(row.size())};
        for (int v = 0; v < variable; ++v) {
            row += QByteArray(random.bounded(6), char('a' + v));
            offsets.append(int(row.size()));
        }
        QByteArray mask((columns + 7) / 8, '\0');
        for (int c = 0; c < columns; ++c) {
            if (random.bounded(8) != 0)
                mask[c / 8] = char(mask[c / 8] | (1 << (c % 8)));
        }
        if (variable > 0) {
            for (int i = int(offsets.size()) - 1; i >= 0; --i) {
                QByteArray offset(2, '\0');
                put16(offset, 0, quint16(offsets[i]));
                row += offset;
            }
            QByteArray count(2, '\0');
            put16(count, 0, quint16(variable));
            row += count;
        }
        return row + mask;
    };
    QList<QByteArray> rows;
    QSet<QByteArray> ofTheShape; // rows of 5 columns as written
    for (int i = 0; i < 6000; ++i) {
        QByteArray row = goodRow(i % 50 == 7 ? int(random.bounded(1, 5)) : 5);
        if (i % 50 != 7)
            ofTheShape.insert(row);
        switch (random.bounded(6)) {
        case 0: // a byte changed anywhere
            row[random.bounded(int(row.size()))] = char(random.bounded(256));
            break;
        case 1: // cut short or grown at the end
            if (random.bounded(2) != 0)
                row.chop(random.bounded(1, int(row.size())));
            else
                row.append(QByteArray(random.bounded(1, 4), char(random.bounded(256))));
            break;
        case 2: // a small number where the trailer's offsets are
            if (row.size() > 12)
                put16(row, int(row.size()) - 1 - 2 * int(random.bounded(1, 5)), quint16(random.bounded(4)));
            break;
        case 3: // the fixed part cut short, the offsets in order all the same
            if (random.bounded(3) == 0)
                row = goodRow(5, int(random.bounded(6)));
            break;
        default:
            break;
        }
        if (row.isEmpty())
            row = "x";
        rows.append(row);
    }

    // The rows packed onto data pages from page 4 on (page 3: a page of
    // another table, to split the page list into two runs).
    const JetFormat &format = JetFormat::jet4();
    const QByteArray empty(format.pageSize, '\0');
    QList<QByteArray> pagesOfFile{empty, empty, empty, packedPage(format, 9, {"other"}, {})};
    std::vector<qint64> listed;
    auto passedOver = [&](const QByteArray &row) {
        std::vector<FieldPlace> at;
        if (crackRow(row, table, format, at))
            return false;
        const FieldPlace &place = at[size_t(column)];
        if (!place.present)
            return true;
        if (place.length < width)
            return false;
        const QByteArrayView bytes = QByteArrayView(row).sliced(place.start, width);
        const qint64 stored = width == 1   ? qint64(uchar(bytes[0]))
                              : width == 2 ? qint64(qFromLittleEndian<qint16>(bytes.data()))
                                           : qint64(qFromLittleEndian<qint32>(bytes.data()));
        return stored != wanted;
    };
    QList<QByteArray> onThisPage;
    int used = format.rowCountOffset + 2;
    auto flush = [&] {
        if (onThisPage.isEmpty())
            return;
        listed.push_back(pagesOfFile.size());
        pagesOfFile.append(packedPage(format, quint32(table.page), onThisPage, {}));
        if (edit && listed.size() >= 10) {
            // From slot 6 on, the first row of the usual shape that the filter
            // passes over, after one such row (the scanner knows their shape by then).
            auto usual = [&](int i) { return ofTheShape.contains(onThisPage[i]) && passedOver(onThisPage[i]); };
            int slot = 6;
            while (slot < onThisPage.size() && !(usual(slot - 1) && usual(slot)))
                ++slot;
            QVERIFY(slot < onThisPage.size());
            edit(pagesOfFile.back(), slot);
        }
        onThisPage.clear();
        used = format.rowCountOffset + 2;
    };
    const qsizetype rowCount = onePage ? 60 : rows.size();
    for (qsizetype i = 0; i < rowCount; ++i) {
        if (used + rows[i].size() + 2 > format.pageSize)
            flush();
        onThisPage.append(rows[i]);
        used += int(rows[i].size()) + 2;
    }
    flush();
    if (!onePage)
        std::swap(listed[listed.size() / 2], listed.back()); // out of file order: more runs
    PageReader pages(file(pagesOfFile), format, 0);

    // What crackRow says of each row, in the order the page list gives them.
    QList<qint64> expected;
    qint64 number = 0;
    qint64 sound = 0;
    const RowLayout cracker(table, format);
    std::vector<FieldPlace> places;
    QString crackMismatch;
    const auto status = scanRows(pages, table, listed, [&](QByteArrayView row) -> lexivox::Status {
        ++number;
        FieldPlace place;
        const bool checked = cracker.check(row, size_t(column), place);
        std::vector<FieldPlace> all;
        const bool crackedAll = cracker.crack(row, all);
        const bool cracked = !crackRow(row, table, format, places);
        auto same = [](const FieldPlace &a, const FieldPlace &b) {
            return a.present == b.present && a.start == b.start && a.length == b.length;
        };
        bool agree = checked == cracked && crackedAll == cracked;
        for (size_t i = 0; agree && cracked && i < places.size(); ++i)
            agree = all.size() == places.size() && same(all[i], places[i]);
        if (!agree || (cracked && !same(place, places[size_t(column)])))
            crackMismatch = u"row %1"_s.arg(number);
        if (!cracked) {
            expected.append(number);
            return std::nullopt;
        }
        ++sound;
        const FieldPlace &at = places[size_t(column)];
        if (!at.present)
            return std::nullopt;
        if (at.length < width) {
            expected.append(number);
            return std::nullopt;
        }
        const QByteArrayView bytes = row.sliced(at.start, width);
        const qint64 stored = width == 1   ? qint64(uchar(bytes[0]))
                              : width == 2 ? qint64(qFromLittleEndian<qint16>(bytes.data()))
                                           : qint64(qFromLittleEndian<qint32>(bytes.data()));
        if (stored == wanted)
            expected.append(number);
        return std::nullopt;
    });
    QCOMPARE(status.has_value(), broken);
    QCOMPARE(crackMismatch, QString());
    if (!edit)
        QCOMPARE(number, rowCount);
    QVERIFY(sound > number / 2 && sound < number); // both kinds are there
    QVERIFY(expected.size() > 3);

    QList<qint64> handedOn;
    const auto filtered = scanRows(pages, table, listed, RawEquals{size_t(column), width, wanted},
                                   [&](QByteArrayView, qint64 n) -> lexivox::Status {
                                       handedOn.append(n);
                                       return std::nullopt;
                                   });
    QCOMPARE(filtered ? filtered->message : QString(), status ? status->message : QString());
    QCOMPARE(handedOn, expected);
}

void TestJetScanner::decryptsPages()
{
    // Every page after the first is RC4-encrypted with the database key XOR
    // its page number; the header page stays as stored.
    const JetFormat &format = JetFormat::jet4();
    const quint32 key = 0x1A2B3C4D;
    QList<QByteArray> clear;
    for (int i = 0; i < 4; ++i)
        clear.append(QByteArray(format.pageSize, char('a' + i)));
    QByteArray encrypted;
    for (int i = 0; i < clear.size(); ++i) {
        QByteArray page = clear[i];
        if (i > 0) {
            uchar pageKeyBytes[4];
            pageKey(key, quint32(i), pageKeyBytes);
            // The key is stored low byte first; for page 1 it is 0x1A2B3C4D XOR 1 = 0x1A2B3C4C.
            QCOMPARE(qFromLittleEndian<quint32>(pageKeyBytes), key ^ quint32(i));
            // RC4 is its own inverse, so the call that encrypts here is undone by the same
            // operation with the same key in the reader.
            rc4(pageKeyBytes, 4, reinterpret_cast<uchar *>(page.data()), page.size());
            // If rc4 changed nothing, the comparisons below would pass all the same.
            QVERIFY(page != clear[i]);
        }
        encrypted += page;
    }
    const PageReader reader(encrypted, format, key);
    QVERIFY(reader.encrypted());
    for (int i = 0; i < clear.size(); ++i)
        QCOMPARE(reader.page(i), clear[i]);
    // The four pages are numbered 0 to 3, so 4 is the first number past the end and must give a
    // null page.
    QVERIFY(reader.page(4).isNull());
    // The published RC4 test vector: key "Key", plaintext "Plaintext".
    QByteArray text("Plaintext");
    rc4(reinterpret_cast<const uchar *>("Key"), 3, reinterpret_cast<uchar *>(text.data()), text.size());
    QCOMPARE(text.toHex(), QByteArray("bbf316e8d940af0ad3"));
}

QTEST_GUILESS_MAIN(TestJetScanner)
#include "tst_JetScanner.moc"
