/*
 * Turns a description of tables into the bytes of a Jet 3 database, page by page. buildJet3 first
 * reserves the pages for the header, the catalog and the usage maps, then encodes rows, packs them
 * onto data pages and fills in each table's definition once its map pointers are known. All this
 * works on one shared Pages object, where a page's index is its page number in the file, so pages
 * are only ever appended. Input that fails one of the checks ends in a std::runtime_error.
 */
#include "Jet3Builder.h"

#include "jet/JetHeader.h"

#include <QStringEncoder>
#include <QtEndian>

#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace lexivox::jet::test {
namespace {

constexpr int kPage = 2048;
constexpr int kDataHeader = 10; // type, 01, free space, owner, row count; slots from 10
// longValue picks its form by these byte counts: up to 64 the data stays in the row, up to 1000 it
// fills one long-value row, beyond that it is cut into chunks of 900.
constexpr int kInlineLimit = 64;
constexpr int kSingleRowLimit = 1000;
constexpr int kChunk = 900;

// Overwrites two bytes in place, so b must already reach past them. Larger values are cut to 16
// bits.
void put16(QByteArray &b, int at, int v)
{
    qToLittleEndian<quint16>(static_cast<quint16>(v), b.data() + at);
}

void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

// The bytes of a number as the file stores it (little-endian on every machine).
template <typename T> QByteArray littleEndian(T value)
{
    QByteArray b(sizeof(T), '\0');
    qToLittleEndian<T>(value, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}

// Boolean counts as fixed although it takes no bytes there: its value lives in the row's mask
// alone.
bool isFixed(Jet3Type t)
{
    return t != Jet3Text && t != Jet3Binary && t != Jet3Memo && t != Jet3Ole;
}

int fixedSize(Jet3Type t)
{
    switch (t) {
    case Jet3Bool:
        return 0;
    case Jet3Byte:
        return 1;
    case Jet3Integer:
        return 2;
    case Jet3Long:
    case Jet3Single:
        return 4;
    case Jet3Guid:
        return 16;
    // Currency, Double and DateTime. The variable-length types would land here too, so callers ask
    // isFixed first.
    default:
        return 8;
    }
}

// The file under construction. Row pointers and owner fields hold indexes into `pages`, so a page
// must keep its place once added.
struct Pages
{
    std::vector<QByteArray> pages;
    // The long-value page being filled, or -1 before the first one is needed.
    int lvalPage = -1;

    int add(QByteArray page)
    {
        pages.push_back(std::move(page));
        return int(pages.size()) - 1;
    }

    static QByteArray dataPage(quint32 owner)
    {
        QByteArray p(kPage, '\0');
        p[0] = 0x01;
        p[1] = 0x01;
        put32(p, 4, owner);
        put16(p, 2, kPage - kDataHeader);
        return p;
    }

    static int rowCount(const QByteArray &p) { return qFromLittleEndian<quint16>(p.constData() + 8); }
    static int slotAt(const QByteArray &p, int n)
    {
        return qFromLittleEndian<quint16>(p.constData() + kDataHeader + 2 * n);
    }

    // Room for one more row once its 2-byte slot is set aside. An empty page gives 2048 - 12 =
    // 2036; after a 100-byte row the lowest start is 1948, and 1948 - 14 = 1934 is left.
    static int freeSpace(const QByteArray &p)
    {
        const int n = rowCount(p);
        const int lowest = n ? slotAt(p, n - 1) : kPage;
        return lowest - (kDataHeader + 2 * (n + 1));
    }

    // Rows go downward from the page end; returns the slot.
    static int append(QByteArray &p, const QByteArray &row)
    {
        // The row must fit within freeSpace; a longer one would be copied over the slots.
        const int n = rowCount(p);
        const int end = n ? slotAt(p, n - 1) : kPage;
        const int start = end - int(row.size());
        std::memcpy(p.data() + start, row.constData(), size_t(row.size()));
        put16(p, kDataHeader + 2 * n, start);
        // The count has to be raised before freeSpace is called, as that reads it back from the
        // page.
        put16(p, 8, n + 1);
        put16(p, 2, freeSpace(p));
        return n;
    }

    // Returns a row pointer, the page number above a slot byte: slot 2 of page 7 is 0x0702. Values
    // share a page until one no longer fits.
    quint32 longValueRow(const QByteArray &row)
    {
        if (lvalPage < 0 || freeSpace(pages[size_t(lvalPage)]) < row.size()) {
            QByteArray p = dataPage(0);
            // Replaces the owner number that dataPage wrote, since the rows here belong to no
            // single table.
            std::memcpy(p.data() + 4, "LVAL", 4);
            lvalPage = add(p);
        }
        const int slot = append(pages[size_t(lvalPage)], row);
        return (quint32(lvalPage) << 8) | quint32(slot);
    }

    // The 12-byte memo / OLE header, with the data inline or in long-value rows.
    QByteArray longValue(const QByteArray &data)
    {
        QByteArray field(12, '\0');
        if (data.size() <= kInlineLimit) {
            // The top bits of the length word tell where the data lies: 0x80000000 right behind
            // this header, 0x40000000 in the one row that bytes 4 to 7 point at, neither in a
            // chain.
            put32(field, 0, quint32(data.size()) | 0x80000000u);
            return field + data;
        }
        if (data.size() <= kSingleRowLimit) {
            put32(field, 0, quint32(data.size()) | 0x40000000u);
            put32(field, 4, longValueRow(data));
            return field;
        }
        // A chain, written back to front so each row knows the next one.
        quint32 next = 0;
        // For 2000 bytes `at` runs 1999 / 900 * 900 = 1800, then 900, then 0. The 200-byte tail is
        // written first with pointer 0, which ends the chain, and `next` finally points at the
        // first chunk.
        for (qsizetype at = (data.size() - 1) / kChunk * kChunk; at >= 0; at -= kChunk)
            next = longValueRow(le32(next) + data.mid(at, kChunk));
        put32(field, 0, quint32(data.size()));
        put32(field, 4, next);
        return field;
    }
};

// Both vectors run parallel to the columns; the entry that does not apply to a column's kind is 0.
struct Layout
{
    std::vector<int> fixedOffset;
    std::vector<int> varIndex;
    int varCount = 0;
    int fixedArea = 0;
};

// Offsets count from the start of the fixed area, not of the row. Long, Text, Integer gives the
// offsets 0, 0, 4 and a fixed area of 6 bytes.
Layout layoutOf(const std::vector<Jet3Column> &columns)
{
    Layout l;
    for (const auto &c : columns) {
        if (isFixed(c.type)) {
            l.fixedOffset.push_back(l.fixedArea);
            l.varIndex.push_back(0);
            l.fixedArea += fixedSize(c.type);
        } else {
            l.fixedOffset.push_back(0);
            l.varIndex.push_back(l.varCount++);
        }
    }
    return l;
}

QByteArray encode(const QString &text, const QByteArray &codec)
{
    QStringEncoder encoder(codec.constData());
    QByteArray bytes = encoder.encode(text);
    // The encoder replaces a character it cannot express and only sets a flag, so without this
    // check the file would quietly hold other text.
    if (encoder.hasError())
        throw std::runtime_error("text does not fit the code page");
    return bytes;
}

QByteArray rowOf(const Jet3Table &t, const std::vector<QVariant> &values, Pages &pages, const QByteArray &codec)
{
    // A row with fewer values than the table has columns was written before the
    // last columns were added: it holds only the first ones.
    if (values.size() > t.columns.size())
        throw std::runtime_error("more values than columns");
    // Laying out only these columns gives a short row its own column count, fixed area and
    // variable count.
    const std::vector<Jet3Column> columns(t.columns.begin(), t.columns.begin() + std::ptrdiff_t(values.size()));
    const Layout l = layoutOf(columns);
    const int ncols = int(columns.size());
    QByteArray fixed(l.fixedArea, '\0');
    std::vector<QByteArray> var(size_t(l.varCount));
    QByteArray mask((ncols + 7) / 8, '\0');
    for (int i = 0; i < ncols; ++i) {
        const Jet3Column &c = columns[size_t(i)];
        const QVariant &v = values[size_t(i)];
        // A mask bit means "not NULL", except for a Boolean, where it is the value itself; a null
        // Boolean is written as false.
        const bool present = c.type == Jet3Bool ? v.toBool() : !v.isNull();
        if (present)
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
        // A NULL fixed column keeps its zero bytes, so later offsets do not shift; a NULL variable
        // one becomes an empty span.
        if (v.isNull() || c.type == Jet3Bool)
            continue;
        QByteArray bytes;
        switch (c.type) {
        case Jet3Byte:
            bytes = QByteArray(1, char(v.toInt()));
            break;
        case Jet3Integer: {
            const qint16 x = qint16(v.toInt());
            bytes = littleEndian(x);
            break;
        }
        case Jet3Long: {
            // Read as 64 bits and then cut, because the catalog's Flags value 0x80000000 does not
            // fit a signed 32-bit number.
            const qint32 x = qint32(v.toLongLong());
            bytes = littleEndian(x);
            break;
        }
        case Jet3Currency: {
            const qint64 x = v.toLongLong();
            bytes = littleEndian(x);
            break;
        }
        case Jet3Single: {
            const float x = v.toFloat();
            bytes = littleEndian(x);
            break;
        }
        case Jet3Double:
        case Jet3DateTime: {
            const double x = v.toDouble();
            bytes = littleEndian(x);
            break;
        }
        case Jet3Guid:
        case Jet3Binary:
            bytes = v.toByteArray();
            break;
        case Jet3Text:
            bytes = encode(v.toString(), codec);
            break;
        case Jet3Memo:
            bytes = pages.longValue(encode(v.toString(), codec));
            break;
        case Jet3Ole:
            bytes = pages.longValue(v.toByteArray());
            break;
        default:
            break;
        }
        // A Guid is copied as given, so it must be exactly 16 bytes or it would run into its
        // neighbours.
        if (isFixed(c.type))
            std::memcpy(fixed.data() + l.fixedOffset[size_t(i)], bytes.constData(), size_t(bytes.size()));
        else
            var[size_t(l.varIndex[size_t(i)])] = bytes;
    }

    QByteArray row(1, char(ncols));
    row += fixed;
    if (l.varCount > 0) {
        std::vector<int> offsets;
        for (const QByteArray &b : var) {
            offsets.push_back(int(row.size()));
            row += b;
        }
        // The trailer is the end of data, the offsets from last to first, then their count. A Long
        // with the texts "hi" and "x" has offsets 5 and 7 and ends at 8, which gives 08 07 05 02
        // before the mask.
        const int eod = int(row.size());
        row += char(eod);
        for (int i = l.varCount - 1; i >= 0; --i)
            row += char(offsets[size_t(i)]);
        row += char(l.varCount);
    }
    row += mask;
    if (row.size() > 256)
        throw std::runtime_error("row too long for a Jet 3 row without a jump table");
    return row;
}

// The whole definition has to fit on this one page, as no continuation is written.
QByteArray tdef(const Jet3Table &t, quint32 ownedMap, quint32 freeMap, bool system, const QByteArray &codec)
{
    const Layout l = layoutOf(t.columns);
    QByteArray p(kPage, '\0');
    p[0] = 0x02;
    p[1] = 0x01;
    p[2] = 'V';
    p[3] = 'C';
    put32(p, 12, quint32(t.rows.size()));
    p[20] = system ? 0x53 : 0x4E;
    const int ncols = int(t.columns.size());
    put16(p, 21, ncols);
    put16(p, 23, l.varCount);
    put16(p, 25, ncols);
    put32(p, 35, ownedMap);
    put32(p, 39, freeMap);
    // Descriptors take 18 bytes each and the names follow in one block, so with 2 columns the
    // first name's length byte lies at 43 + 36 = 79.
    int at = 43;
    for (int i = 0; i < ncols; ++i, at += 18) {
        const Jet3Column &c = t.columns[size_t(i)];
        p[at] = char(c.type);
        put16(p, at + 1, i);
        put16(p, at + 3, l.varIndex[size_t(i)]);
        put16(p, at + 5, i);
        p[at + 13] = char(isFixed(c.type) ? 0x03 : 0x02);
        put16(p, at + 14, l.fixedOffset[size_t(i)]);
        put16(p, at + 16, isFixed(c.type) ? fixedSize(c.type) : c.length);
    }
    for (const auto &c : t.columns) {
        const QByteArray name = encode(c.name, codec);
        p[at++] = char(name.size());
        std::memcpy(p.data() + at, name.constData(), size_t(name.size()));
        at += int(name.size());
    }
    p[at] = char(0xFF);
    p[at + 1] = char(0xFF);
    put32(p, 8, quint32(at + 2));
    return p;
}

} // namespace

QByteArray buildJet3(const Jet3File &file)
{
    JetHeaderInfo info;
    info.version = 0;
    info.codePage = file.headerCodePage;
    info.password = file.password;
    const auto header = encodeJetHeader(info);
    if (!header.ok())
        throw std::runtime_error("header");

    Pages pages;
    pages.add(header.value());
    pages.add(QByteArray(kPage, '\0'));
    // The order of these calls fixes the page numbers: header 0, blank 1, catalog definition 2,
    // maps 3, catalog data 4. The definition stays an empty placeholder until its maps exist.
    const int catalogTdef = pages.add(QByteArray());
    const int mapPage = pages.add(Pages::dataPage(0));
    const int catalogData = pages.add(Pages::dataPage(quint32(catalogTdef)));

    Jet3Table catalog{QStringLiteral("MSysObjects"),
                      {{QStringLiteral("Id"), Jet3Long},
                       {QStringLiteral("Name"), Jet3Text, 128},
                       {QStringLiteral("Type"), Jet3Integer},
                       {QStringLiteral("Flags"), Jet3Long},
                       {QStringLiteral("LvProp"), Jet3Ole}},
                      {}};
    // The catalog lists itself too; the literal 2 has to match catalogTdef.
    catalog.rows.push_back({2, QStringLiteral("MSysObjects"), 1, qint64(0x80000000LL), QVariant()});

    // An inline map over pages 0..127: bit k marks page k.
    auto addMap = [&](const std::vector<int> &owned) {
        // Five zero bytes come before the bitmap, whose 16 bytes give the 128 bits. Page 10 sets
        // bit 2 of byte 6.
        QByteArray owner(5 + 16, '\0');
        for (int pg : owned)
            owner[5 + pg / 8] = char(owner[5 + pg / 8] | (1 << (pg % 8)));
        const int ownedSlot = Pages::append(pages.pages[size_t(mapPage)], owner);
        const int freeSlot = Pages::append(pages.pages[size_t(mapPage)], QByteArray(5 + 16, '\0'));
        return std::pair<quint32, quint32>((quint32(mapPage) << 8) | quint32(ownedSlot),
                                           (quint32(mapPage) << 8) | quint32(freeSlot));
    };

    const auto catalogMaps = addMap({catalogData});
    for (const Jet3Table &t : file.tables) {
        // Each data page names this number as its owner, so the page is reserved before its
        // contents can be written.
        const int tdefPage = pages.add(QByteArray());
        std::vector<QByteArray> rows;
        // Rows are encoded before their data pages are added, as memo and OLE values may add
        // long-value pages, which stay out of the table's map.
        for (const auto &values : t.rows)
            rows.push_back(rowOf(t, values, pages, file.textCodec));
        std::vector<int> dataPages;
        for (const QByteArray &row : rows) {
            if (dataPages.empty() || Pages::freeSpace(pages.pages[size_t(dataPages.back())]) < row.size() + 2)
                dataPages.push_back(pages.add(Pages::dataPage(quint32(tdefPage))));
            Pages::append(pages.pages[size_t(dataPages.back())], row);
        }
        const auto maps = addMap(dataPages);
        pages.pages[size_t(tdefPage)] = tdef(t, maps.first, maps.second, false, file.textCodec);
        catalog.rows.push_back({tdefPage, t.name, 1, 0, QVariant()});
    }
    // This has to wait for the loop above, which adds a catalog row for each table.
    for (const auto &values : catalog.rows)
        Pages::append(pages.pages[size_t(catalogData)], rowOf(catalog, values, pages, file.textCodec));
    pages.pages[size_t(catalogTdef)] = tdef(catalog, catalogMaps.first, catalogMaps.second, true, file.textCodec);
    if (pages.pages.size() > 128)
        throw std::runtime_error("too many pages for the inline maps");

    QByteArray bytes;
    for (const QByteArray &p : pages.pages)
        bytes += p;
    return bytes;
}

std::vector<Jet3Column> jet3EveryColumnType()
{
    const auto c = [](const char *name, Jet3Type type, int length = 0) {
        return Jet3Column{QString::fromLatin1(name), type, length};
    };
    return {c("Flag", Jet3Bool),        c("Small", Jet3Byte),    c("Int", Jet3Integer),   c("Long", Jet3Long),
            c("Money", Jet3Currency),   c("Single", Jet3Single), c("Double", Jet3Double), c("When", Jet3DateTime),
            c("Bytes", Jet3Binary, 20), c("Text", Jet3Text, 40), c("Ole", Jet3Ole),       c("Memo", Jet3Memo),
            c("Guid", Jet3Guid)};
}

} // namespace lexivox::jet::test
