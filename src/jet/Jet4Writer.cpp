#include "jet/Jet4Writer.h"

#include "core/WriteBytes.h"

#include "jet/JetFormat.h"
#include "jet/JetHeader.h"
#include "jet/Catalog.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lexivox::jet {
namespace {

const JetFormat &kFormat = JetFormat::jet4();
constexpr int kPageSize = kJet4PageSize;
const int kDataPageHeader = kFormat.slotsEnd(0);
constexpr int kMaxRowsPerPage = 255; // the row byte of a page/row pointer
constexpr int kMaxRowSize = 4060;
constexpr int kMaxColumns = 255;   // readers take the low byte of col_num
constexpr int kMaxNameLength = 64; // what Access allows for table and column names
constexpr int kMapRowSize = 69;    // a usage-map row as Access writes it
constexpr int kInlineMapPages = (kMapRowSize - 5) * 8;
constexpr int kReferenceEntries = (kMapRowSize - 1) / 4;
constexpr int kPagesPerBitmapPage = (kPageSize - 4) * 8;
// 2 GB, the most Access opens; a reference map of 17 entries reaches a little further.
constexpr int kMaxPages = std::min(kReferenceEntries * kPagesPerBitmapPage, int((qint64(1) << 31) / kPageSize));
constexpr int kCatalogTdefPage = int(kCatalogPage); // both readers look for the catalog here
constexpr std::uint32_t kTablesContainerId = 0x0F000001;
constexpr std::uint32_t kSystemObjectFlag = 0x80000000;
constexpr std::uint32_t kAccessConstant = 1625; // seen in every TDEF and column descriptor Access writes
constexpr std::uint16_t kGeneralSortOrder = 0x0409;

struct ColumnLayout
{
    QString name;
    JetType type;
    int maxChars = 0; // Text only
    int length = 0;   // bytes in the fixed area, or the Text limit in bytes
    int fixedOffset = 0;
    int varIndex = -1; // -1 for fixed-length columns
};

struct TableLayout
{
    QString name;
    bool system = false;
    std::vector<ColumnLayout> columns;
    int fixedSize = 0;
    int varCount = 0;
};

// A table's rows, encoded back to back, and the end offset of each.
struct EncodedRows
{
    QByteArray bytes;
    std::vector<int> ends;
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
};

inline void append16(QByteArray &out, std::uint16_t v)
{
    char b[2];
    put16(b, v);
    out.append(b, 2);
}

std::uint32_t rowPointer(int page, int row)
{
    return pageRow(static_cast<std::uint32_t>(page), row);
}

Error invalid(const QString &message)
{
    return Error{ErrorKind::InvalidValue, message};
}

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

std::optional<QString> nameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("is empty");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("is longer than %1 characters").arg(kMaxNameLength);
    for (QChar c : name) {
        if (c.isSurrogate())
            return QStringLiteral("has a character outside the Basic Multilingual Plane");
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("has a control character");
    }
    return std::nullopt;
}

Status layoutTable(const TableSpec &spec, TableLayout &layout)
{
    layout.name = spec.name;
    const QString table = QStringLiteral("Table %1").arg(quoted(spec.name));
    if (spec.columns.empty())
        return invalid(table + QStringLiteral(" has no columns"));
    if (spec.columns.size() > static_cast<size_t>(kMaxColumns))
        return invalid(table + QStringLiteral(" has more than %1 columns").arg(kMaxColumns));

    QSet<QString> seen;
    for (const ColumnSpec &c : spec.columns) {
        const QString where = QStringLiteral("%1, column %2").arg(table, quoted(c.name));
        if (auto problem = nameProblem(c.name))
            return invalid(QStringLiteral("%1: the column name %2").arg(where, *problem));
        // Two names that differ only in case are one name to libmdb, which looks them up ignoring case.
        const QString key = c.name.toCaseFolded();
        if (seen.contains(key))
            return invalid(QStringLiteral("%1: the column name is used twice").arg(where));
        seen.insert(key);

        ColumnLayout col;
        col.name = c.name;
        switch (c.type) {
        case WriteType::Integer:
            col.type = kTypeInteger;
            col.length = 2;
            break;
        case WriteType::LongInteger:
            col.type = kTypeLongInteger;
            col.length = 4;
            break;
        case WriteType::Text:
            if (c.maxLength < 1 || c.maxLength > 255)
                return invalid(
                    QStringLiteral("%1: a text column holds 1 to 255 characters, not %2").arg(where).arg(c.maxLength));
            col.type = kTypeText;
            col.maxChars = c.maxLength;
            col.length = 2 * c.maxLength;
            break;
        }
        layout.columns.push_back(col);
    }

    for (ColumnLayout &col : layout.columns) {
        if (col.type == kTypeText || col.type == kTypeOle) {
            col.varIndex = layout.varCount++;
        } else {
            col.fixedOffset = layout.fixedSize;
            layout.fixedSize += col.length;
        }
    }
    return std::nullopt;
}

// Encodes one row at the end of `out`:
//   u16 column count | fixed area | variable data | [eod, offsets n-1..0, n] | null mask
// with the trailer's offsets only when the table has variable-length columns.
class RowEncoder
{
public:
    explicit RowEncoder(const TableLayout &layout) : m_layout(layout)
    {
        m_varOffsets.resize(static_cast<size_t>(layout.varCount));
    }

    Status append(const std::vector<QVariant> &values, qsizetype rowNumber, QByteArray &out)
    {
        const auto &cols = m_layout.columns;
        const int ncols = static_cast<int>(cols.size());
        if (values.size() != cols.size())
            return invalid(QStringLiteral("Table %1, row %2: %3 values for %4 columns")
                               .arg(quoted(m_layout.name))
                               .arg(rowNumber)
                               .arg(values.size())
                               .arg(ncols));

        const qsizetype start = out.size();
        const int maskBytes = (ncols + 7) / 8;
        char mask[(kMaxColumns + 7) / 8] = {};
        append16(out, static_cast<std::uint16_t>(ncols));
        out.append(m_layout.fixedSize, '\0');

        for (int i = 0; i < ncols; ++i) {
            const ColumnLayout &col = cols[static_cast<size_t>(i)];
            const QVariant &v = values[static_cast<size_t>(i)];
            if (col.varIndex >= 0)
                m_varOffsets[static_cast<size_t>(col.varIndex)] = static_cast<int>(out.size() - start);
            // A QVariant holding a QString is text even when the string is null; only
            // a null variant is NULL.
            if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString))
                continue;
            mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
            if (auto error = encodeValue(col, v, rowNumber, out, start))
                return error;
        }

        if (m_layout.varCount > 0) {
            append16(out, static_cast<std::uint16_t>(out.size() - start));
            for (int k = m_layout.varCount - 1; k >= 0; --k)
                append16(out, static_cast<std::uint16_t>(m_varOffsets[static_cast<size_t>(k)]));
            append16(out, static_cast<std::uint16_t>(m_layout.varCount));
        }
        out.append(mask, maskBytes);

        if (out.size() - start > kMaxRowSize)
            return invalid(QStringLiteral("Table %1, row %2: the row takes %3 bytes, more than the %4 a page row holds")
                               .arg(quoted(m_layout.name))
                               .arg(rowNumber)
                               .arg(out.size() - start)
                               .arg(kMaxRowSize));
        return std::nullopt;
    }

private:
    Status encodeValue(const ColumnLayout &col, const QVariant &v, qsizetype rowNumber, QByteArray &out,
                       qsizetype start) const
    {
        // Built only for a message: formatting it for every value would cost more than the encoding.
        const auto where = [&] {
            return QStringLiteral("Table %1, column %2, row %3")
                .arg(quoted(m_layout.name), quoted(col.name))
                .arg(rowNumber);
        };
        switch (col.type) {
        case kTypeInteger:
        case kTypeLongInteger: {
            std::int64_t n = 0;
            if (!integerValue(v, n))
                return invalid(QStringLiteral("%1: %2 is not an integer").arg(where(), typeName(v)));
            const std::int64_t lo = col.type == kTypeInteger ? std::numeric_limits<std::int16_t>::min()
                                                                  : std::numeric_limits<std::int32_t>::min();
            const std::int64_t hi = col.type == kTypeInteger ? std::numeric_limits<std::int16_t>::max()
                                                                  : std::numeric_limits<std::int32_t>::max();
            if (n < lo || n > hi)
                return invalid(QStringLiteral("%1: %2 is outside %3..%4").arg(where()).arg(n).arg(lo).arg(hi));
            char *p = out.data() + start + 2 + col.fixedOffset;
            if (col.type == kTypeInteger)
                put16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(n)));
            else
                put32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
            return std::nullopt;
        }
        case kTypeText: {
            if (v.typeId() != QMetaType::QString)
                return invalid(QStringLiteral("%1: %2 is not text").arg(where(), typeName(v)));
            const QString s = v.toString();
            if (s.size() > col.maxChars)
                return invalid(QStringLiteral("%1: the text has %2 characters, more than the column's %3")
                                   .arg(where())
                                   .arg(s.size())
                                   .arg(col.maxChars));
            for (QChar c : s) {
                if (c.isSurrogate())
                    return invalid(where() + QStringLiteral(": the text has a character outside the Basic "
                                                            "Multilingual Plane"));
                if (c.isNull())
                    return invalid(where() + QStringLiteral(": the text has a NUL character"));
            }
            // Readers take a value starting with FF FE as compressed text and drop the
            // mark, so a leading U+FEFF would not come back.
            if (!s.isEmpty() && s.front() == QChar(0xFEFF))
                return invalid(where() + QStringLiteral(": the text starts with a byte order mark"));
            // Always plain UCS-2LE: the compressed form cannot hold characters such as U+4E00.
            if constexpr (std::endian::native == std::endian::little) {
                out.append(reinterpret_cast<const char *>(s.utf16()), 2 * s.size());
            } else {
                for (QChar c : s)
                    append16(out, c.unicode());
            }
            return std::nullopt;
        }
        case kTypeOle:
            return invalid(where() + QStringLiteral(": binary values are not written"));
        default: // no other type is written
            break;
        }
        return std::nullopt;
    }

    static bool integerValue(const QVariant &v, std::int64_t &n)
    {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
            n = v.toLongLong();
            return true;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: {
            const qulonglong u = v.toULongLong();
            n = u > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())
                    ? std::numeric_limits<std::int64_t>::max()
                    : static_cast<std::int64_t>(u);
            return true;
        }
        default:
            return false;
        }
    }

    static QString typeName(const QVariant &v)
    {
        return QStringLiteral("a value of type %1").arg(QString::fromLatin1(v.metaType().name()));
    }

    const TableLayout &m_layout;
    std::vector<int> m_varOffsets;
};

Status encodeRows(const TableLayout &layout, const std::vector<std::vector<QVariant>> &rows, EncodedRows &encoded)
{
    RowEncoder encoder(layout);
    encoded.ends.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        if (auto error = encoder.append(rows[r], static_cast<qsizetype>(r) + 1, encoded.bytes))
            return error;
        if (encoded.bytes.size() > qsizetype(kMaxPages) * kPageSize)
            return Error{ErrorKind::WriteFailed,
                         QStringLiteral("Table %1 is too large for a database of 2 GB").arg(quoted(layout.name))};
        encoded.ends.push_back(static_cast<int>(encoded.bytes.size()));
    }
    return std::nullopt;
}

// Rows go into pages in the order given, as many per page as fit.
std::vector<std::pair<int, int>> packRows(const EncodedRows &rows)
{
    std::vector<std::pair<int, int>> pages;
    const int count = static_cast<int>(rows.ends.size());
    int first = 0;
    int used = kDataPageHeader;
    for (int r = 0; r < count; ++r) {
        const int len = rows.ends[static_cast<size_t>(r)] - (r == 0 ? 0 : rows.ends[static_cast<size_t>(r) - 1]);
        if (r > first && (used + len + 2 > kPageSize || r - first == kMaxRowsPerPage)) {
            pages.emplace_back(first, r);
            first = r;
            used = kDataPageHeader;
        }
        used += len + 2;
    }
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

QByteArray tdefPage(const TableLayout &layout, std::uint32_t rowCount, std::uint32_t ownedMap, std::uint32_t freeMap,
                    bool &fits)
{
    const JetFormat &f = kFormat;
    QByteArray page(kPageSize, '\0');
    char *p = page.data();
    p[0] = char(kPageTableDefinition);
    p[1] = 0x01;
    put32(p + f.tdefAccessConstantOffset, kAccessConstant);
    put32(p + f.tdefRowsOffset, rowCount);
    p[24] = 0x01;
    p[40] = layout.system ? 0x53 : 0x4E;
    const auto ncols = static_cast<std::uint16_t>(layout.columns.size());
    put16(p + f.tdefMaxColumnsOffset, ncols);
    put16(p + f.tdefVarColumnsOffset, static_cast<std::uint16_t>(layout.varCount));
    put16(p + f.tdefColumnsOffset, ncols);
    put32(p + f.tdefUsageMapOffset, ownedMap);
    put32(p + f.tdefFreeMapOffset, freeMap);

    QByteArray tail;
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
            QVariant(static_cast<qint32>(kTablesContainerId)),
            QVariant(name),
            QVariant(qint16(1)),
            QVariant(static_cast<qint32>(flags)),
            QVariant()};
}

double oleDateNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate epoch(1899, 12, 30);
    return static_cast<double>(epoch.daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

void Jet4Writer::setPassword(const QString &password)
{
    m_password = password;
}

void Jet4Writer::addTable(TableSpec table)
{
    m_tables.push_back(std::move(table));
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

    // Lay out and encode every table first: all validation happens before any page is placed.
    const size_t ntables = m_tables.size() + 1; // the catalog is table 0
    std::vector<TableLayout> layouts(ntables);
    std::vector<EncodedRows> encoded(ntables);
    layouts[0] = catalogLayout();
    QSet<QString> names{layouts[0].name.toCaseFolded()};
    for (size_t t = 0; t < m_tables.size(); ++t) {
        const TableSpec &spec = m_tables[t];
        if (auto problem = nameProblem(spec.name))
            return invalid(QStringLiteral("Table %1: the table name %2").arg(quoted(spec.name), *problem));
        if (names.contains(spec.name.toCaseFolded()))
            return invalid(QStringLiteral("Table %1: the table name is used twice").arg(quoted(spec.name)));
        names.insert(spec.name.toCaseFolded());
        if (auto error = layoutTable(spec, layouts[t + 1]))
            return *error;
        if (auto error = encodeRows(layouts[t + 1], spec.rows, encoded[t + 1]))
            return *error;
    }

    // The catalog's rows have the same size whatever the ids, so they can be packed
    // before the pages are numbered.
    std::vector<std::vector<QVariant>> catalogRows;
    catalogRows.push_back(catalogRow(kCatalogTdefPage, layouts[0].name, kSystemObjectFlag));
    for (const TableSpec &spec : m_tables)
        catalogRows.push_back(catalogRow(0, spec.name, 0));
    if (auto error = encodeRows(layouts[0], catalogRows, encoded[0]))
        return *error;

    // Page order: header, global map, catalog TDEF, usage-map rows, catalog rows,
    // then each table's TDEF, its data pages and, for a big table, its bitmap
    // pages. The catalog comes early so that its map window starts near page 0.
    const int mapsPerPage = (kPageSize - kDataPageHeader) / (kMapRowSize + 2);
    const int mapRows = static_cast<int>(2 * ntables);
    const int mapPageCount = (mapRows + mapsPerPage - 1) / mapsPerPage;
    std::vector<Placement> places(ntables);
    long long next = 3 + mapPageCount;
    for (size_t t = 0; t < ntables; ++t) {
        Placement &pl = places[t];
        pl.tdefPage = t == 0 ? kCatalogTdefPage : static_cast<int>(next++);
        pl.pageRows = packRows(encoded[t]);
        pl.firstDataPage = static_cast<int>(next);
        next += static_cast<long long>(pl.pageRows.size());
        const int count = static_cast<int>(pl.pageRows.size());
        if (count > kInlineMapPages) {
            const int firstWindow = pl.firstDataPage / kPagesPerBitmapPage;
            const int lastWindow = (pl.firstDataPage + count - 1) / kPagesPerBitmapPage;
            for (int w = firstWindow; w <= lastWindow; ++w)
                pl.bitmapPages.push_back(static_cast<int>(next++));
        }
        const int mapIndex = static_cast<int>(2 * t);
        pl.ownedMapRow = rowPointer(3 + mapIndex / mapsPerPage, mapIndex % mapsPerPage);
        pl.freeMapRow = rowPointer(3 + (mapIndex + 1) / mapsPerPage, (mapIndex + 1) % mapsPerPage);
        if (next > kMaxPages)
            return Error{ErrorKind::WriteFailed, QStringLiteral("The database would be larger than 2 GB")};
    }
    const int totalPages = static_cast<int>(next);

    catalogRows.resize(1);
    for (size_t t = 1; t < ntables; ++t)
        catalogRows.push_back(catalogRow(static_cast<std::uint32_t>(places[t].tdefPage), m_tables[t - 1].name, 0));
    encoded[0] = EncodedRows{};
    if (auto error = encodeRows(layouts[0], catalogRows, encoded[0]))
        return *error;

    QByteArray file(static_cast<qsizetype>(totalPages) * kPageSize, '\0');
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
    maps.reserve(static_cast<size_t>(mapRows));
    for (size_t t = 0; t < ntables; ++t) {
        const Placement &pl = places[t];
        const EncodedRows &rows = encoded[t];

        bool fits = false;
        const QByteArray tdef =
            tdefPage(layouts[t], static_cast<std::uint32_t>(rows.ends.size()), pl.ownedMapRow, pl.freeMapRow, fits);
        if (!fits)
            return invalid(QStringLiteral("Table %1: its columns and their names do not fit in one table "
                                          "definition page")
                               .arg(quoted(layouts[t].name)));
        std::memcpy(pageAt(pl.tdefPage), tdef.constData(), kPageSize);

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
            writeDataPage(pageAt(page), static_cast<std::uint32_t>(pl.tdefPage), views);
            dataPages.push_back(page);
        }

        if (pl.bitmapPages.empty()) {
            maps.push_back(inlineMap(dataPages.empty() ? 0 : pl.firstDataPage, dataPages));
        } else {
            // A reference map: entry j names the bitmap page for pages j * 32736 ...
            QByteArray map(kMapRowSize, '\0');
            map[0] = char(kMapReference);
            const int firstWindow = pl.firstDataPage / kPagesPerBitmapPage;
            for (size_t w = 0; w < pl.bitmapPages.size(); ++w) {
                const int window = firstWindow + static_cast<int>(w);
                char *bitmap = pageAt(pl.bitmapPages[w]);
                bitmap[0] = char(kPageUsageBitmap);
                bitmap[1] = 0x01;
                put32(map.data() + 1 + 4 * window, static_cast<std::uint32_t>(pl.bitmapPages[w]));
                for (int page : dataPages) {
                    const int bit = page - window * kPagesPerBitmapPage;
                    if (bit >= 0 && bit < kPagesPerBitmapPage)
                        bitmap[4 + bit / 8] = static_cast<char>(bitmap[4 + bit / 8] | (1 << (bit % 8)));
                }
            }
            maps.push_back(map);
        }
        maps.push_back(inlineMap(0, {}));
    }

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
        return Error{ErrorKind::WriteFailed, QStringLiteral("Cannot write %1: %2").arg(path, out.errorString())};
    // A short write on a full disk is no error to QSaveFile: write it all or say why not.
    if (const auto failed = writeAllBytes(out, bytes.value()))
        return Error{ErrorKind::WriteFailed, QStringLiteral("Cannot write %1: %2").arg(path, *failed)};
    if (!out.commit())
        return Error{ErrorKind::WriteFailed, QStringLiteral("Cannot write %1: %2").arg(path, out.errorString())};
    return std::nullopt;
}

} // namespace lexivox::jet
