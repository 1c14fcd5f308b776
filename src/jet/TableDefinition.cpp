#include "jet/TableDefinition.h"

#include <QCoreApplication>

#include <algorithm>
#include <unordered_set>

namespace lexivox::jet {
namespace {

constexpr int kMaxDefinitionPages = 256; // a table of 255 columns takes a few
constexpr qint64 kMaxRealIndexes = 1000;

// The definition that starts on `page`, its continuation pages joined.
Result<QByteArray> joinedDefinition(const PageReader &pages, qint64 page)
{
    if (page <= 0)
        return structureError(
            QCoreApplication::translate("lexivox::jet", "its definition is said to lie on page %1").arg(page));
    QByteArray tdef;
    std::unordered_set<qint64> seen;
    for (qint64 next = page; next != 0;) {
        if (!seen.insert(next).second || seen.size() > kMaxDefinitionPages)
            return structureError(
                QCoreApplication::translate("lexivox::jet", "the definition on page %1 runs in a loop").arg(page));
        const QByteArray bytes = pages.page(next);
        if (bytes.isNull() && next == page)
            return structureError(QCoreApplication::translate(
                                      "lexivox::jet",
                                      "its definition lies on page %1, beyond the end of the file: the file is cut "
                                      "short")
                                      .arg(page));
        if (bytes.isNull())
            return structureError(QCoreApplication::translate(
                                      "lexivox::jet",
                                      "its definition goes on at page %1, beyond the end of the file: the file is "
                                      "cut short")
                                      .arg(next));
        if (static_cast<uchar>(bytes[0]) != kPageTableDefinition)
            return structureError(
                QCoreApplication::translate("lexivox::jet", "page %1 is not a table definition").arg(next));
        tdef.append(tdef.isEmpty() ? QByteArrayView(bytes)
                                   : QByteArrayView(bytes).sliced(pages.format().tdefContinuationStart));
        next = u32(bytes, 4);
    }
    return tdef;
}

// One column entry of a definition.
ColumnDefinition columnAt(QByteArrayView entry, const JetFormat &format)
{
    ColumnDefinition column;
    column.type = static_cast<uchar>(entry[0]);
    column.number = u16(entry, format.columnNumberOffset);
    column.varIndex = u16(entry, format.columnVarIndexOffset);
    column.fixed = (static_cast<uchar>(entry[format.columnFlagsOffset]) & kColumnFixed) != 0;
    column.fixedOffset = u16(entry, format.columnFixedOffset);
    column.length = column.type == kTypeBoolean ? 0 : u16(entry, format.columnLengthOffset);
    if (column.type == kTypeNumeric) {
        column.precision = static_cast<uchar>(entry[format.columnPrecisionOffset]);
        column.scale = static_cast<uchar>(entry[format.columnScaleOffset]);
    }
    return column;
}

// The `columnCount` column entries from `at` on and their names after them,
// into `table`; `nameAt` ends after the last name.
Status readColumns(QByteArrayView tdef, const JetFormat &format, qint64 page, int columnCount, qsizetype at,
                   qsizetype &nameAt, TableDefinition &table)
{
    nameAt = at + qsizetype(columnCount) * format.columnEntryBytes;
    if (nameAt > tdef.size())
        return structureError(
            QCoreApplication::translate("lexivox::jet", "the columns of the definition on page %1 run past its end")
                .arg(page));
    const auto namesRunPast = [page] {
        return structureError(
            QCoreApplication::translate("lexivox::jet", "the column names of the definition on page %1 run past its end")
                .arg(page));
    };
    for (int i = 0; i < columnCount; ++i, at += format.columnEntryBytes) {
        ColumnDefinition column = columnAt(tdef.sliced(at, format.columnEntryBytes), format);
        if (nameAt + format.nameLengthBytes > tdef.size())
            return namesRunPast();
        const qsizetype nameLength =
            format.nameLengthBytes == 1 ? static_cast<uchar>(tdef[nameAt]) : u16(tdef, nameAt);
        nameAt += format.nameLengthBytes;
        if (nameAt + nameLength > tdef.size())
            return namesRunPast();
        column.rawName = tdef.sliced(nameAt, nameLength).toByteArray();
        nameAt += nameLength;
        table.columns.push_back(std::move(column));
    }
    return std::nullopt;
}

// The real indexes of a Jet 4 definition, whose entries start at `at` (right
// after the column names). They only ever speed a read up, so a definition
// whose index entries run past its end keeps none, and the table stays
// readable by scanning it.
std::vector<IndexDefinition> readIndexes(QByteArrayView tdef, const JetFormat &format, qint64 realIndexes,
                                         qsizetype at)
{
    std::vector<IndexDefinition> indexes;
    if (format.jet3 || at + realIndexes * format.indexEntryBytes > tdef.size())
        return indexes;
    for (qint64 i = 0; i < realIndexes; ++i, at += format.indexEntryBytes) {
        const QByteArrayView entry = tdef.sliced(at, format.indexEntryBytes);
        IndexDefinition index;
        for (int k = 0; k < kIndexColumnSlots; ++k) {
            const qsizetype slot = format.indexColumnsOffset + 3 * k;
            const quint16 number = u16(entry, slot);
            if (number != kNoIndexColumn)
                index.columns.push_back({number, static_cast<uchar>(entry[slot + 2]) == kIndexAscending});
        }
        index.usageMap = u32(entry, format.indexUsageMapOffset);
        index.rootPage = u32(entry, format.indexRootOffset);
        index.flags = static_cast<uchar>(entry[format.indexFlagsOffset]);
        indexes.push_back(std::move(index));
    }
    return indexes;
}

} // namespace

Result<TableDefinition> readTableDefinition(const PageReader &pages, qint64 page)
{
    const JetFormat &format = pages.format();
    const auto joined = joinedDefinition(pages, page);
    if (!joined)
        return joined.error();
    const QByteArray &tdef = joined.value();

    TableDefinition table;
    table.page = page;
    table.rowCount = u32(tdef, format.tdefRowsOffset);
    table.varColumns = u16(tdef, format.tdefVarColumnsOffset);
    const int columnCount = u16(tdef, format.tdefColumnsOffset);
    const qint64 realIndexes = u32(tdef, format.tdefRealIndexesOffset);
    table.usageMap = u32(tdef, format.tdefUsageMapOffset);
    // The variable-column count (like the maximum column count) is a
    // high-water mark that Access keeps after columns are deleted: it may
    // exceed the column count. Only the column count says how many entries follow.
    if (realIndexes > kMaxRealIndexes)
        return structureError(QCoreApplication::translate("lexivox::jet", "the definition on page %1 claims %2 indexes")
                                  .arg(page)
                                  .arg(realIndexes));
    qsizetype afterNames = 0;
    if (auto error = readColumns(tdef, format, page, columnCount,
                                 format.tdefColumnsStart + realIndexes * format.realIndexEntryBytes, afterNames, table))
        return *error;
    table.indexes = readIndexes(tdef, format, realIndexes, afterNames);
    std::stable_sort(table.columns.begin(), table.columns.end(),
                     [](const ColumnDefinition &a, const ColumnDefinition &b) { return a.number < b.number; });
    return table;
}

} // namespace lexivox::jet
