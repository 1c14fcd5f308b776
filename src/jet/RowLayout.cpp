#include "jet/RowLayout.h"

#include <algorithm>
#include <limits>

namespace lexivox::jet {
namespace {

// A Jet 3 row's offsets of its variable columns (and the end of the variable
// data last): one byte each, with a jump table adding 256 for every jump entry
// at or below the column's index.
bool jet3VarOffsets(QByteArrayView row, int maskBytes, int rowVar, std::vector<int> &offsets, int &trailerStart)
{
    const int length = static_cast<int>(row.size());
    const uchar *p = bytesOf(row);
    int jumps = (length - 1) / 256;
    const int columnPointer = length - maskBytes - jumps - 2;
    if (columnPointer - rowVar < 1)
        return false;
    if ((columnPointer - rowVar) / 256 < jumps)
        --jumps; // the last jump entry is a dummy
    int used = 0;
    offsets.clear();
    for (int i = 0; i <= rowVar; ++i) {
        while (used < jumps && i == p[length - maskBytes - used - 2])
            ++used;
        offsets.push_back(p[columnPointer - i] + used * 256);
    }
    trailerStart = columnPointer - rowVar;
    return true;
}

bool jet4VarOffsets(QByteArrayView row, int maskBytes, int rowVar, std::vector<int> &offsets, int &trailerStart)
{
    const int length = static_cast<int>(row.size());
    trailerStart = length - maskBytes - 2 - 2 * (rowVar + 1);
    if (trailerStart < 2)
        return false;
    offsets.clear();
    for (int i = 0; i <= rowVar; ++i)
        offsets.push_back(u16(row, length - maskBytes - 4 - 2 * i));
    return true;
}

} // namespace

Status crackRow(QByteArrayView row, const TableDefinition &table, const JetFormat &format,
                std::vector<FieldPlace> &places)
{
    const int length = static_cast<int>(row.size());
    const int countBytes = format.rowCountBytes;
    auto damaged = [] { return structureError(QStringLiteral("a row's parts do not fit in it")); };
    if (length < countBytes + 1)
        return damaged();
    const int rowColumns = countBytes == 1 ? static_cast<uchar>(row[0]) : u16(row, 0);
    const int maskBytes = (rowColumns + 7) / 8;
    if (countBytes + maskBytes > length)
        return damaged();
    const uchar *mask = bytesOf(row) + length - maskBytes;
    int rowVar = 0;
    int trailerStart = length - maskBytes;
    static thread_local std::vector<int> offsets;
    offsets.clear();
    // A row written before the table had variable-length columns has no
    // trailer: none of the columns it holds (those numbered below its column
    // count) is variable.
    bool rowHasVariable = false;
    for (const ColumnDefinition &column : table.columns)
        rowHasVariable = rowHasVariable || (!column.fixed && column.number < rowColumns);
    if (table.varColumns > 0 && rowHasVariable) {
        if (countBytes + maskBytes + countBytes > length)
            return damaged();
        rowVar = countBytes == 1 ? static_cast<uchar>(row[length - maskBytes - 1]) : u16(row, length - maskBytes - 2);
        const bool fits = countBytes == 1 ? jet3VarOffsets(row, maskBytes, rowVar, offsets, trailerStart)
                                          : jet4VarOffsets(row, maskBytes, rowVar, offsets, trailerStart);
        if (!fits || rowVar > rowColumns)
            return damaged();
    }
    const int rowFixed = rowColumns - rowVar;
    int fixedFound = 0;
    places.resize(table.columns.size());
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDefinition &column = table.columns[i];
        FieldPlace &place = places[i];
        place = FieldPlace{};
        const bool bit = column.number < rowColumns && (mask[column.number / 8] & (1u << (column.number % 8)));
        if (column.fixed) {
            if (fixedFound++ >= rowFixed)
                continue; // stored before the column was added: NULL (a Boolean: false)
            place.start = countBytes + column.fixedOffset;
            place.length = column.length;
            if (place.start + place.length > trailerStart)
                return damaged();
            place.present = bit;
        } else {
            if (column.varIndex >= rowVar)
                continue;
            const int start = offsets[static_cast<size_t>(column.varIndex)];
            const int end = offsets[static_cast<size_t>(column.varIndex) + 1];
            if (start < countBytes || end < start || end > trailerStart)
                return damaged();
            place.start = start;
            place.length = end - start;
            place.present = bit;
        }
    }
    return std::nullopt;
}

RowCracker::RowCracker(const TableDefinition &table, const JetFormat &format)
    : m_table(&table), m_format(&format), m_jet4(format.rowCountBytes == 2),
      m_firstVariableNumber(std::numeric_limits<int>::max())
{
    m_fixedEnds.push_back(std::numeric_limits<int>::min());
    int fixedRank = 0;
    for (const ColumnDefinition &column : table.columns) {
        Column c;
        c.number = column.number;
        c.fixed = column.fixed;
        c.varIndex = column.varIndex;
        if (column.fixed) {
            c.fixedRank = fixedRank++;
            c.start = format.rowCountBytes + column.fixedOffset;
            c.length = column.length;
            m_fixedEnds.push_back(std::max(m_fixedEnds.back(), c.start + c.length));
        } else {
            m_firstVariableNumber = std::min(m_firstVariableNumber, column.number);
            m_variableIndexes.push_back(column.varIndex);
        }
        m_columns.push_back(c);
    }
    std::sort(m_variableIndexes.begin(), m_variableIndexes.end());
    m_variableIndexes.erase(std::unique(m_variableIndexes.begin(), m_variableIndexes.end()), m_variableIndexes.end());
}

bool RowCracker::sound(QByteArrayView row, RowParts &parts) const
{
    // crackRow's checks, each once: the fixed columns the row holds against
    // the furthest end among them, the variable ones through their offsets.
    const int length = static_cast<int>(row.size());
    if (length < 3)
        return false;
    const uchar *p = bytesOf(row);
    const int rowColumns = qFromLittleEndian<quint16>(p);
    const int maskBytes = (rowColumns + 7) / 8;
    if (2 + maskBytes > length)
        return false;
    int rowVar = 0;
    int trailerStart = length - maskBytes;
    const uchar *firstOffset = p + length - maskBytes - 4; // offset i lies 2 i bytes before it
    if (m_table->varColumns > 0 && m_firstVariableNumber < rowColumns) {
        if (2 + maskBytes + 2 > length)
            return false;
        rowVar = qFromLittleEndian<quint16>(p + length - maskBytes - 2);
        trailerStart = length - maskBytes - 2 - 2 * (rowVar + 1);
        if (trailerStart < 2 || rowVar > rowColumns)
            return false;
        if (!variableOffsetsSound(firstOffset, m_variableIndexes, rowVar, trailerStart))
            return false;
    }
    const int rowFixed = rowColumns - rowVar;
    if (m_fixedEnds[std::min<size_t>(static_cast<size_t>(rowFixed), m_fixedEnds.size() - 1)] > trailerStart)
        return false;
    parts = RowParts{p, rowColumns, length - maskBytes, rowVar, rowFixed, firstOffset};
    return true;
}

FieldPlace RowCracker::placeOf(size_t column, const RowParts &parts) const
{
    const Column &c = m_columns[column];
    const bool bit =
        c.number < parts.rowColumns && (parts.bytes[parts.maskAt + c.number / 8] & (1u << (c.number % 8)));
    if (c.fixed)
        return c.fixedRank < parts.rowFixed ? FieldPlace{bit, c.start, c.length} : FieldPlace{};
    if (c.varIndex >= parts.rowVar)
        return FieldPlace{};
    const int start = qFromLittleEndian<quint16>(parts.firstOffset - 2 * c.varIndex);
    const int end = qFromLittleEndian<quint16>(parts.firstOffset - 2 * (c.varIndex + 1));
    return FieldPlace{bit, start, end - start};
}

bool RowCracker::check(QByteArrayView row, size_t column, FieldPlace &place) const
{
    if (!m_jet4) {
        // Jet 3's one-byte offsets need the jump table: the whole crack.
        static thread_local std::vector<FieldPlace> places;
        if (crackRow(row, *m_table, *m_format, places))
            return false;
        place = places[column];
        return true;
    }
    RowParts parts;
    if (!sound(row, parts))
        return false;
    place = placeOf(column, parts);
    return true;
}

bool RowCracker::crack(QByteArrayView row, std::vector<FieldPlace> &places) const
{
    if (!m_jet4)
        return !crackRow(row, *m_table, *m_format, places);
    RowParts parts;
    if (!sound(row, parts))
        return false;
    places.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
        places[i] = placeOf(i, parts);
    return true;
}

} // namespace lexivox::jet
