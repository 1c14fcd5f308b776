#include "jet/Jet4Writer.h"
#include "jet/Jet4Rows.h"
#include "jet/Jet4Index.h"

#include "core/WriteBytes.h"

#include "jet/JetFormat.h"
#include "jet/JetHeader.h"
#include "jet/Catalog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>

namespace lexivox::jet {
namespace {

using namespace writer;

const JetFormat &kFormat = JetFormat::jet4();
constexpr int kPageSize = kJet4PageSize;
const int kDataPageHeader = kFormat.slotsEnd(0);
constexpr int kMaxRowsPerPage = 255; // the row byte of a page/row pointer
constexpr int kMapRowSize = 69;    // a usage-map row as Access writes it
constexpr int kInlineMapPages = (kMapRowSize - 5) * 8;
constexpr int kReferenceEntries = (kMapRowSize - 1) / 4;
constexpr int kPagesPerBitmapPage = (kPageSize - 4) * 8;
// 2 GB, the most Access opens; a reference map of 17 entries reaches a little further.
constexpr int kMaxPages = std::min(kReferenceEntries * kPagesPerBitmapPage, int((qint64(1) << 31) / kPageSize));
constexpr qint64 kMaxBytes = qint64(kMaxPages) * kPageSize;
constexpr int kCatalogTdefPage = int(kCatalogPage); // both readers look for the catalog here
constexpr std::uint32_t kAccessConstant = 1625; // seen in every TDEF and column descriptor Access writes
constexpr std::uint16_t kGeneralSortOrder = 0x0409;

constexpr std::uint32_t kIndexConstant = 1923; // heads each real index's entry, as Access writes it
constexpr std::uint32_t kNoTable = 0xFFFFFFFF;  // a logical index that refers to no other table's

// Where an index's pages went.
struct IndexPlacement
{
    int firstPage = 0;
    int pageCount = 0;
    std::vector<int> bitmapPages; // of a reference map of its pages
    std::uint32_t mapRow = 0;
};

// Where a table's pages went.
struct Placement
{
    int tdefPage = 0;
    int firstDataPage = 0;
    std::vector<std::pair<int, int>> pageRows; // per data page: first row, end row
    std::vector<int> bitmapPages;              // type-0x05 pages of a reference map
    std::uint32_t ownedMapRow = 0;             // row pointers
    std::uint32_t freeMapRow = 0;
    std::vector<IndexPlacement> indexes;
};

// What a table's definition says of one of its indexes.
struct IndexInDefinition
{
    int column = 0;
    std::uint32_t mapRow = 0;
    int rootPage = 0;
    int rows = 0;
    int distinct = 0;
};

std::uint32_t rowPointer(int page, int row)
{
    return pageRow(static_cast<std::uint32_t>(page), row);
}

// Rows go into pages in the order given, as many per page as fit.
std::vector<std::pair<int, int>> packRows(const EncodedRows &rows)
{
    std::vector<std::pair<int, int>> pages;
    const int count = static_cast<int>(rows.ends.size());
    int first = 0;
    int used = kDataPageHeader;
    for (int r = 0; r < count; ++r) {
        // Only the end offsets are stored, so a row's length is the distance to the previous end,
        // and the first row counts from 0.
        const int len = rows.ends[static_cast<size_t>(r)] - (r == 0 ? 0 : rows.ends[static_cast<size_t>(r) - 1]);
        // A row costs its own bytes plus a 2-byte offset. Two rows of 2040 bytes need 14 + 2 *
        // 2042 = 4098 bytes and so go on two pages. The test r > first keeps a page from being
        // closed while it is empty.
        if (r > first && (used + len + 2 > kPageSize || r - first == kMaxRowsPerPage)) {
            pages.emplace_back(first, r);
            first = r;
            used = kDataPageHeader;
        }
        used += len + 2;
    }
    // Closes the last page. A table without rows never gets here with count above first, so it has
    // no data pages at all.
    if (count > first)
        pages.emplace_back(first, count);
    return pages;
}

// A data page whose rows are packed downward from the page end; readers take a
// row's length from its neighbour's offset, so rows must be contiguous.
void writeDataPage(char *page, std::uint32_t owner, const std::vector<QByteArrayView> &rows)
{
    page[0] = char(kPageData);
    page[1] = 0x01;
    put32(page + kFormat.pageOwnerOffset, owner);
    put16(page + kFormat.rowCountOffset, static_cast<std::uint16_t>(rows.size()));
    int end = kPageSize;
    int free = kPageSize - kDataPageHeader;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int start = end - static_cast<int>(rows[i].size());
        std::memcpy(page + start, rows[i].data(), static_cast<size_t>(rows[i].size()));
        put16(page + kDataPageHeader + 2 * static_cast<int>(i), static_cast<std::uint16_t>(start));
        free -= static_cast<int>(rows[i].size()) + 2;
        end = start;
    }
    put16(page + kFormat.freeSpaceOffset, static_cast<std::uint16_t>(free));
}

// Sets one bit per page, counted from startPage. Every page must lie from startPage to startPage +
// 511, as nothing here checks the range. With startPage 100, page 109 is bit 9, so bit 1 of byte 6
// is set. An empty list gives a map that names no page.
QByteArray inlineMap(int startPage, const std::vector<int> &pages)
{
    QByteArray map(kMapRowSize, '\0');
    put32(map.data() + 1, static_cast<std::uint32_t>(startPage));
    for (int page : pages) {
        const int bit = page - startPage;
        map[5 + bit / 8] = static_cast<char>(map[5 + bit / 8] | (1 << (bit % 8)));
    }
    return map;
}

// The entries of a definition's indexes after its column names: a real
// index and a logical one standing on it for each, then the logical ones' names.
void appendIndexes(QByteArray &tail, const TableLayout &layout, const std::vector<IndexInDefinition> &indexes)
{
    const JetFormat &f = kFormat;
    for (const IndexInDefinition &index : indexes) {
        QByteArray real(f.indexEntryBytes, '\0');
        char *d = real.data();
        put32(d, kIndexConstant);
        for (int k = 0; k < kIndexColumnSlots; ++k)
            put16(d + f.indexColumnsOffset + 3 * k, kNoIndexColumn);
        put16(d + f.indexColumnsOffset, static_cast<std::uint16_t>(index.column));
        d[f.indexColumnsOffset + 2] = char(kIndexAscending);
        put32(d + f.indexUsageMapOffset, index.mapRow);
        put32(d + f.indexRootOffset, static_cast<std::uint32_t>(index.rootPage));
        d[f.indexFlagsOffset] = char(kIndexAccess);
        tail.append(real);
    }
    for (size_t i = 0; i < indexes.size(); ++i) {
        QByteArray logical(f.logicalIndexEntryBytes, '\0');
        char *d = logical.data();
        put32(d, kAccessConstant);
        put32(d + 4, static_cast<std::uint32_t>(i));  // its number
        put32(d + 8, static_cast<std::uint32_t>(i));  // the real index it stands on
        put32(d + 13, kNoTable);                      // no related index
        tail.append(logical);
    }
    for (const IndexInDefinition &index : indexes) {
        const QString &name = layout.columns[static_cast<size_t>(index.column)].name;
        append16(tail, static_cast<std::uint16_t>(2 * name.size()));
        for (QChar c : name)
            append16(tail, c.unicode());
    }
}

QByteArray tdefPage(const TableLayout &layout, std::uint32_t rowCount, std::uint32_t ownedMap, std::uint32_t freeMap,
                    const std::vector<IndexInDefinition> &indexes, bool &fits)
{
    const JetFormat &f = kFormat;
    QByteArray page(kPageSize, '\0');
    char *p = page.data();
    p[0] = char(kPageTableDefinition);
    p[1] = 0x01;
    put32(p + f.tdefAccessConstantOffset, kAccessConstant);
    put32(p + f.tdefRowsOffset, rowCount);
    p[24] = 0x01;
    p[f.tdefTableTypeOffset] = char(layout.system ? kTableTypeSystem : kTableTypeUser);
    const auto ncols = static_cast<std::uint16_t>(layout.columns.size());
    put16(p + f.tdefMaxColumnsOffset, ncols);
    put16(p + f.tdefVarColumnsOffset, static_cast<std::uint16_t>(layout.varCount));
    put16(p + f.tdefColumnsOffset, ncols);
    put32(p + f.tdefIndexesOffset, static_cast<std::uint32_t>(indexes.size()));
    put32(p + f.tdefRealIndexesOffset, static_cast<std::uint32_t>(indexes.size()));
    put32(p + f.tdefUsageMapOffset, ownedMap);
    put32(p + f.tdefFreeMapOffset, freeMap);

    QByteArray tail;
    for (const IndexInDefinition &index : indexes) {
        // Row counts Jet keeps loosely for its plans: the rows, the different keys.
        QByteArray counts(f.realIndexEntryBytes, '\0');
        put32(counts.data(), static_cast<std::uint32_t>(index.rows));
        put32(counts.data() + 4, static_cast<std::uint32_t>(index.distinct));
        tail.append(counts);
    }
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        const ColumnLayout &col = layout.columns[i];
        char d[25] = {};
        static_assert(sizeof d == 25, "a Jet 4 column entry");
        d[0] = static_cast<char>(col.type);
        put32(d + 1, kAccessConstant);
        put16(d + f.columnNumberOffset, static_cast<std::uint16_t>(i));
        put16(d + f.columnVarIndexOffset, static_cast<std::uint16_t>(col.varIndex < 0 ? 0 : col.varIndex));
        put16(d + f.columnNumberAgainOffset, static_cast<std::uint16_t>(i));
        const bool fixed = col.varIndex < 0;
        if (col.type == kTypeText)
            put16(d + f.columnSortOrderOffset, kGeneralSortOrder);
        d[f.columnFlagsOffset] = char(fixed ? kColumnFixed | kColumnUpdatable : kColumnUpdatable);
        put16(d + f.columnFixedOffset, static_cast<std::uint16_t>(fixed ? col.fixedOffset : 0));
        put16(d + f.columnLengthOffset, static_cast<std::uint16_t>(col.type == kTypeOle ? 0 : col.length));
        tail.append(d, sizeof d);
    }
    for (const ColumnLayout &col : layout.columns) {
        append16(tail, static_cast<std::uint16_t>(2 * col.name.size()));
        for (QChar c : col.name)
            append16(tail, c.unicode());
    }
    appendIndexes(tail, layout, indexes);
    tail.append("\xFF\xFF", 2);

    const int used = f.tdefColumnsStart + static_cast<int>(tail.size());
    fits = used <= kPageSize;
    if (!fits)
        return {};
    std::memcpy(p + f.tdefColumnsStart, tail.constData(), static_cast<size_t>(tail.size()));
    put32(p + f.tdefLengthOffset, static_cast<std::uint32_t>(used - 8));
    put16(p + f.freeSpaceOffset, static_cast<std::uint16_t>(kPageSize - used));
    return page;
}

TableLayout catalogLayout()
{
    TableLayout t;
    t.name = QStringLiteral("MSysObjects");
    t.system = true;
    // libmdb binds Id, Name, Type, Flags and LvProp by name; mdb-reader needs the
    // first four. ParentId keeps the rows as Access writes them.
    const std::pair<const char16_t *, JetType> cols[] = {
        {u"Id", kTypeLongInteger},   {u"ParentId", kTypeLongInteger}, {u"Name", kTypeText},
        {u"Type", kTypeInteger}, {u"Flags", kTypeLongInteger},    {u"LvProp", kTypeOle},
    };
    for (const auto &[name, type] : cols) {
        ColumnLayout c;
        c.name = QString::fromUtf16(name);
        c.type = type;
        c.length = type == kTypeInteger ? 2 : type == kTypeLongInteger ? 4 : 510;
        c.maxChars = type == kTypeText ? 255 : 0;
        if (type == kTypeText || type == kTypeOle) {
            c.varIndex = t.varCount++;
        } else {
            c.fixedOffset = t.fixedSize;
            t.fixedSize += c.length;
        }
        t.columns.push_back(c);
    }
    return t;
}

std::vector<QVariant> catalogRow(std::uint32_t id, const QString &name, std::uint32_t flags)
{
    return {QVariant(static_cast<qint32>(id)),
            QVariant(static_cast<qint32>(kCatalogTablesContainer)),
            QVariant(name),
            QVariant(qint16(1)),
            QVariant(static_cast<qint32>(flags)),
            QVariant()};
}

// Days since 30 December 1899 with the local time of day as the fraction: 18:00 on 2 January 1900
// gives 3.75.
double oleDateNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate epoch(1899, 12, 30);
    return static_cast<double>(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// The indexes `spec` asks for, each on an Integer or Long Integer column of
// its layout, with its rows' values.
Status tableIndexes(const TableSpec &spec, const TableLayout &layout, std::vector<IndexToWrite> &indexes)
{
    for (const QString &name : spec.indexes) {
        const auto column = std::find_if(layout.columns.begin(), layout.columns.end(), [&name](const ColumnLayout &c) {
            return c.name.toCaseFolded() == name.toCaseFolded();
        });
        const QString where =
            QCoreApplication::translate("lexivox::jet", "Table %1, index %2").arg(quoted(spec.name), quoted(name));
        if (column == layout.columns.end())
            return invalid(QCoreApplication::translate("lexivox::jet", "%1: there is no such column").arg(where));
        if (column->type != kTypeInteger && column->type != kTypeLongInteger)
            return invalid(QCoreApplication::translate(
                               "lexivox::jet", "%1: only an Integer or Long Integer column can have an index")
                               .arg(where));
        IndexToWrite index;
        index.column = static_cast<int>(column - layout.columns.begin());
        if (std::any_of(indexes.begin(), indexes.end(), [&](const IndexToWrite &i) { return i.column == index.column; }))
            return invalid(QCoreApplication::translate("lexivox::jet", "%1: the column has an index already").arg(where));
        index.width = column->length;
        index.values.reserve(spec.rows.size());
        for (const std::vector<QVariant> &row : spec.rows) {
            const QVariant &value = row[static_cast<size_t>(index.column)];
            index.values.push_back(value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong()));
        }
        indexes.push_back(std::move(index));
    }
    return std::nullopt;
}

// Numbers the pages of every table from `next` on (its definition, its data
// pages, the bitmap pages of a big table's map) and the rows of its two maps;
// the number of pages of the file.
// The type-0x05 pages of a reference map of `count` pages from `first` on,
// numbered from `next` on; none while an inline map reaches them all.
std::vector<int> bitmapPagesFor(int first, int count, long long &next)
{
    std::vector<int> bitmapPages;
    if (count <= kInlineMapPages)
        return bitmapPages;
    for (int w = first / kPagesPerBitmapPage; w <= (first + count - 1) / kPagesPerBitmapPage; ++w)
        bitmapPages.push_back(static_cast<int>(next++));
    return bitmapPages;
}

std::uint32_t mapRowPointer(int mapIndex, int mapsPerPage)
{
    return rowPointer(3 + mapIndex / mapsPerPage, mapIndex % mapsPerPage);
}

// The pages of each table's indexes from `next` on, after its own, and the
// rows of their maps from `mapIndex` on.
void placeIndexes(const std::vector<IndexToWrite> &indexes, long long &next, int &mapIndex, int mapsPerPage,
                  Placement &pl)
{
    for (const IndexToWrite &index : indexes) {
        IndexPlacement ip;
        ip.firstPage = static_cast<int>(next);
        ip.pageCount = indexPageCount(index);
        next += ip.pageCount;
        ip.bitmapPages = bitmapPagesFor(ip.firstPage, ip.pageCount, next);
        ip.mapRow = mapRowPointer(mapIndex++, mapsPerPage);
        pl.indexes.push_back(std::move(ip));
    }
}

Result<int> placeTables(const std::vector<EncodedRows> &encoded, const std::vector<std::vector<IndexToWrite>> &indexes,
                        long long next, int mapsPerPage, std::vector<Placement> &places)
{
    int indexMap = static_cast<int>(2 * encoded.size()); // the indexes' maps follow the tables'
    for (size_t t = 0; t < encoded.size(); ++t) {
        Placement &pl = places[t];
        pl.tdefPage = t == 0 ? kCatalogTdefPage : static_cast<int>(next++);
        pl.pageRows = packRows(encoded[t]);
        pl.firstDataPage = static_cast<int>(next);
        next += static_cast<long long>(pl.pageRows.size());
        pl.bitmapPages = bitmapPagesFor(pl.firstDataPage, static_cast<int>(pl.pageRows.size()), next);
        pl.ownedMapRow = mapRowPointer(static_cast<int>(2 * t), mapsPerPage);
        pl.freeMapRow = mapRowPointer(static_cast<int>(2 * t + 1), mapsPerPage);
        placeIndexes(indexes[t], next, indexMap, mapsPerPage, pl);
        if (next > kMaxPages)
            return Error{ErrorKind::WriteFailed,
                         QCoreApplication::translate("lexivox::jet", "The database would be larger than 2 GB")};
    }
    return static_cast<int>(next);
}

// The data pages of a table placed as `pl` says, written into `file`.
std::vector<int> writeDataPages(const Placement &pl, const EncodedRows &rows, QByteArray &file)
{
    std::vector<int> dataPages;
    std::vector<QByteArrayView> views;
    for (size_t i = 0; i < pl.pageRows.size(); ++i) {
        const auto [first, end] = pl.pageRows[i];
        views.clear();
        for (int r = first; r < end; ++r) {
            const int from = r == 0 ? 0 : rows.ends[static_cast<size_t>(r) - 1];
            views.emplace_back(rows.bytes.constData() + from, rows.ends[static_cast<size_t>(r)] - from);
        }
        const int page = pl.firstDataPage + static_cast<int>(i);
        writeDataPage(file.data() + static_cast<qsizetype>(page) * kPageSize, static_cast<std::uint32_t>(pl.tdefPage),
                      views);
        dataPages.push_back(page);
    }
    return dataPages;
}

// The map row of pages from `first` on (a table's data pages, an index's
// pages): inline, or for many pages a reference map whose bitmap pages are
// written into `file`.
QByteArray pagesMap(int first, const std::vector<int> &bitmapPages, const std::vector<int> &pages, QByteArray &file)
{
    if (bitmapPages.empty())
        return inlineMap(pages.empty() ? 0 : first, pages);
    // Entry j names the bitmap page for pages j * 32736 ...
    QByteArray map(kMapRowSize, '\0');
    map[0] = char(kMapReference);
    const int firstWindow = first / kPagesPerBitmapPage;
    for (size_t w = 0; w < bitmapPages.size(); ++w) {
        const int window = firstWindow + static_cast<int>(w);
        char *bitmap = file.data() + static_cast<qsizetype>(bitmapPages[w]) * kPageSize;
        bitmap[0] = char(kPageUsageBitmap);
        bitmap[1] = 0x01;
        put32(map.data() + 1 + 4 * window, static_cast<std::uint32_t>(bitmapPages[w]));
        for (int page : pages) {
            const int bit = page - window * kPagesPerBitmapPage;
            if (bit >= 0 && bit < kPagesPerBitmapPage)
                bitmap[4 + bit / 8] = static_cast<char>(bitmap[4 + bit / 8] | (1 << (bit % 8)));
        }
    }
    return map;
}

// Where each row of a table placed as `pl` says lies (pg_row).
std::vector<std::uint32_t> rowPointers(const Placement &pl)
{
    std::vector<std::uint32_t> pointers;
    for (size_t i = 0; i < pl.pageRows.size(); ++i) {
        for (int r = pl.pageRows[i].first; r < pl.pageRows[i].second; ++r)
            pointers.push_back(rowPointer(pl.firstDataPage + static_cast<int>(i), r - pl.pageRows[i].first));
    }
    return pointers;
}

// The pages of a table's indexes written into `file`, their map rows
// appended to `maps`; what its definition says of each.
std::vector<IndexInDefinition> writeIndexes(const std::vector<IndexToWrite> &indexes, const Placement &pl,
                                            QByteArray &file, std::vector<QByteArray> &maps)
{
    std::vector<IndexInDefinition> defined;
    const std::vector<std::uint32_t> pointers = indexes.empty() ? std::vector<std::uint32_t>{} : rowPointers(pl);
    for (size_t i = 0; i < indexes.size(); ++i) {
        const IndexPlacement &ip = pl.indexes[i];
        const int root = writeIndexPages(indexes[i], pointers, static_cast<std::uint32_t>(pl.tdefPage), ip.firstPage,
                                         file);
        std::vector<int> pages(static_cast<size_t>(ip.pageCount));
        std::iota(pages.begin(), pages.end(), ip.firstPage);
        maps.push_back(pagesMap(ip.firstPage, ip.bitmapPages, pages, file));
        defined.push_back(IndexInDefinition{indexes[i].column, ip.mapRow, root,
                                            static_cast<int>(indexes[i].values.size()), distinctKeys(indexes[i])});
    }
    return defined;
}

// Each table's definition, data pages and index pages written into `file`;
// its two map rows (owned pages, free space) appended to `maps`, then those
// of every index.
Status writeTables(const std::vector<TableLayout> &layouts, const std::vector<EncodedRows> &encoded,
                   const std::vector<std::vector<IndexToWrite>> &indexes, const std::vector<Placement> &places,
                   QByteArray &file, std::vector<QByteArray> &maps)
{
    std::vector<QByteArray> indexMaps;
    for (size_t t = 0; t < layouts.size(); ++t) {
        const Placement &pl = places[t];
        const EncodedRows &rows = encoded[t];
        const std::vector<IndexInDefinition> defined = writeIndexes(indexes[t], pl, file, indexMaps);
        bool fits = false;
        const QByteArray tdef = tdefPage(layouts[t], static_cast<std::uint32_t>(rows.ends.size()), pl.ownedMapRow,
                                         pl.freeMapRow, defined, fits);
        if (!fits)
            return invalid(QCoreApplication::translate("lexivox::jet",
                                                       "Table %1: its columns and their names do not fit in one table "
                                                       "definition page")
                               .arg(quoted(layouts[t].name)));
        std::memcpy(file.data() + static_cast<qsizetype>(pl.tdefPage) * kPageSize, tdef.constData(), kPageSize);
        const std::vector<int> dataPages = writeDataPages(pl, rows, file);
        maps.push_back(pagesMap(pl.firstDataPage, pl.bitmapPages, dataPages, file));
        maps.push_back(inlineMap(0, {}));
    }
    maps.insert(maps.end(), indexMaps.begin(), indexMaps.end());
    return std::nullopt;
}

} // namespace

// The user tables laid out, their rows encoded and their indexes made as
// they were added; the catalog is table 0. All checks on names and values
// happen as a table is added, before any page is placed.
struct Jet4Writer::Tables
{
    std::vector<QString> names;
    std::vector<TableLayout> layouts{catalogLayout()};
    std::vector<EncodedRows> encoded{EncodedRows{}};
    std::vector<std::vector<IndexToWrite>> indexes{{}};
    QSet<QString> folded{catalogLayout().name.toCaseFolded()};
    std::optional<Error> error; // the first table or value that does not fit
};

Jet4Writer::Jet4Writer() : m_tables(std::make_unique<Tables>()) {}
Jet4Writer::~Jet4Writer() = default;
Jet4Writer::Jet4Writer(Jet4Writer &&) noexcept = default;
Jet4Writer &Jet4Writer::operator=(Jet4Writer &&) noexcept = default;

void Jet4Writer::setPassword(const QString &password)
{
    m_password = password;
}

void Jet4Writer::addTable(const TableSpec &spec)
{
    Tables &tables = *m_tables;
    if (tables.error)
        return;
    if (auto problem = nameProblem(spec.name)) {
        tables.error = invalid(QCoreApplication::translate("lexivox::jet", "Table %1: the table name %2")
                                   .arg(quoted(spec.name), *problem));
        return;
    }
    if (tables.folded.contains(spec.name.toCaseFolded())) {
        tables.error = invalid(
            QCoreApplication::translate("lexivox::jet", "Table %1: the table name is used twice").arg(quoted(spec.name)));
        return;
    }
    tables.folded.insert(spec.name.toCaseFolded());
    TableLayout layout;
    EncodedRows encoded;
    std::vector<IndexToWrite> indexes;
    Status error = layoutTable(spec, layout);
    if (!error)
        error = encodeRows(layout, spec.rows, encoded, kMaxBytes);
    if (!error)
        error = tableIndexes(spec, layout, indexes);
    if (error) {
        tables.error = *error;
        return;
    }
    tables.names.push_back(spec.name);
    tables.layouts.push_back(std::move(layout));
    tables.encoded.push_back(std::move(encoded));
    tables.indexes.push_back(std::move(indexes));
}

Result<QByteArray> Jet4Writer::build() const
{
    JetHeaderInfo header;
    header.version = 1;
    header.codePage = 1252;
    header.password = m_password;
    header.creationDate = oleDateNow();
    Result<QByteArray> page0 = encodeJetHeader(header);
    if (!page0)
        return page0.error();

    if (m_tables->error)
        return *m_tables->error;
    const std::vector<TableLayout> &layouts = m_tables->layouts;
    const std::vector<std::vector<IndexToWrite>> &indexes = m_tables->indexes;
    std::vector<EncodedRows> &encoded = m_tables->encoded;
    const size_t ntables = layouts.size(); // the catalog is table 0
    // The catalog's rows are encoded here, on each build, into its place.
    encoded[0] = EncodedRows{};

    // The catalog's rows have the same size whatever the ids, so they can be packed
    // before the pages are numbered.
    std::vector<std::vector<QVariant>> catalogRows;
    catalogRows.push_back(catalogRow(kCatalogTdefPage, layouts[0].name, kCatalogSystemObject));
    for (const QString &name : m_tables->names)
        catalogRows.push_back(catalogRow(0, name, 0));
    if (auto error = encodeRows(layouts[0], catalogRows, encoded[0], kMaxBytes))
        return *error;

    // Page order: header, global map, catalog TDEF, usage-map rows, catalog rows,
    // then each table's TDEF, its data pages and, for a big table, its bitmap
    // pages, then the pages of each of its indexes (leaves, nodes, root, and
    // for a big one its bitmap pages). The catalog comes early so that its
    // map window starts near page 0.
    const int mapsPerPage = (kPageSize - kDataPageHeader) / (kMapRowSize + 2);
    size_t indexCount = 0;
    for (const auto &tableIndexes : indexes)
        indexCount += tableIndexes.size();
    const int mapRows = static_cast<int>(2 * ntables + indexCount);
    const int mapPageCount = (mapRows + mapsPerPage - 1) / mapsPerPage;
    std::vector<Placement> places(ntables);
    const Result<int> totalPages = placeTables(encoded, indexes, 3 + mapPageCount, mapsPerPage, places);
    if (!totalPages)
        return totalPages.error();

    catalogRows.resize(1);
    for (size_t t = 1; t < ntables; ++t)
        catalogRows.push_back(catalogRow(static_cast<std::uint32_t>(places[t].tdefPage), m_tables->names[t - 1], 0));
    encoded[0] = EncodedRows{};
    if (auto error = encodeRows(layouts[0], catalogRows, encoded[0], kMaxBytes))
        return *error;

    QByteArray file(static_cast<qsizetype>(totalPages.value()) * kPageSize, '\0');
    auto pageAt = [&file](int n) { return file.data() + static_cast<qsizetype>(n) * kPageSize; };
    std::memcpy(pageAt(0), page0.value().constData(), kPageSize);

    // Page 1: the global map, for Access (the readers ignore it). Every page is in
    // use, so its "free page" bitmap is empty.
    {
        const QByteArray used = inlineMap(0, {});
        const QByteArray spare(kMapRowSize, '\0');
        writeDataPage(pageAt(1), 1, {QByteArrayView(used), QByteArrayView(spare)});
    }

    std::vector<QByteArray> maps;
    if (auto error = writeTables(layouts, encoded, indexes, places, file, maps))
        return *error;

    for (int m = 0; m < mapPageCount; ++m) {
        std::vector<QByteArrayView> views;
        for (int i = m * mapsPerPage; i < std::min(mapRows, (m + 1) * mapsPerPage); ++i)
            views.emplace_back(maps[static_cast<size_t>(i)]);
        writeDataPage(pageAt(3 + m), 0, views);
    }
    return file;
}

Status Jet4Writer::writeFile(const QString &path) const
{
    Result<QByteArray> bytes = build();
    if (!bytes)
        return bytes.error();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Error{ErrorKind::WriteFailed,
                     QCoreApplication::translate("lexivox::jet", "Cannot write %1: %2").arg(path, out.errorString())};
    // A short write on a full disk is no error to QSaveFile: write it all or say why not.
    if (const auto failed = writeAllBytes(out, bytes.value()))
        return Error{ErrorKind::WriteFailed,
                     QCoreApplication::translate("lexivox::jet", "Cannot write %1: %2").arg(path, *failed)};
    if (!out.commit())
        return Error{ErrorKind::WriteFailed,
                     QCoreApplication::translate("lexivox::jet", "Cannot write %1: %2").arg(path, out.errorString())};
    return std::nullopt;
}

} // namespace lexivox::jet
