#include "jet/RowLayout.h"

#include <QCoreApplication>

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

} // namespace

Status crackRow(QByteArrayView row, const TableDefinition &table, const JetFormat &format,
                std::vector<FieldPlace> &places)
{
    if (!RowLayout(table, format).crack(row, places))
        return structureError(QCoreApplication::translate("lexivox::jet", "a row's parts do not fit in it"));
    return std::nullopt;
}

RowLayout::RowLayout(const TableDefinition &table, const JetFormat &format)
    : m_table(&table), m_jet4(format.rowCountBytes == 2),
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

bool RowLayout::sound(QByteArrayView row, RowParts &parts) const
{
    // Each check once: the fixed columns the row holds against the furthest
    // end among them, the variable ones through their offsets. A row written
    // before the table had variable-length columns has no trailer: none of
    // the columns it holds (those numbered below its column count) is variable.
    const int length = static_cast<int>(row.size());
    const int countBytes = m_jet4 ? 2 : 1;
    if (length < countBytes + 1)
        return false;
    const uchar *p = bytesOf(row);
    const int rowColumns = m_jet4 ? little<quint16>(p) : p[0];
    const int maskBytes = (rowColumns + 7) / 8;
    if (countBytes + maskBytes > length)
        return false;
    int rowVar = 0;
    int trailerStart = length - maskBytes;
    const uchar *firstOffset = p + length - maskBytes - 4; // Jet 4: offset i lies 2 i bytes before it
    const int *offsets = nullptr;
    if (m_table->varColumns > 0 && m_firstVariableNumber < rowColumns) {
        if (countBytes + maskBytes + countBytes > length)
            return false;
        if (m_jet4) {
            rowVar = little<quint16>(p + length - maskBytes - 2);
            trailerStart = length - maskBytes - 2 - 2 * (rowVar + 1);
            if (trailerStart < 2 || rowVar > rowColumns)
                return false;
            if (!variableOffsetsSound(firstOffset, m_variableIndexes, rowVar, trailerStart))
                return false;
        } else {
            // Jet 3's one-byte offsets need the jump table: worked out into a list.
            static thread_local std::vector<int> jet3Offsets;
            rowVar = p[length - maskBytes - 1];
            if (!jet3VarOffsets(row, maskBytes, rowVar, jet3Offsets, trailerStart) || rowVar > rowColumns)
                return false;
            for (const int index : m_variableIndexes) {
                if (index >= rowVar)
                    break;
                const int start = jet3Offsets[size_t(index)];
                const int end = jet3Offsets[size_t(index) + 1];
                if (start < 1 || end < start || end > trailerStart)
                    return false;
            }
            offsets = jet3Offsets.data();
        }
    }
    const int rowFixed = rowColumns - rowVar;
    if (m_fixedEnds[std::min<size_t>(static_cast<size_t>(rowFixed), m_fixedEnds.size() - 1)] > trailerStart)
        return false;
    parts = RowParts{p, rowColumns, length - maskBytes, rowVar, rowFixed, firstOffset, offsets};
    return true;
}

FieldPlace RowLayout::placeOf(size_t column, const RowParts &parts) const
{
    const Column &c = m_columns[column];
    const bool bit =
        c.number < parts.rowColumns && (parts.bytes[parts.maskAt + c.number / 8] & (1u << (c.number % 8)));
    if (c.fixed)
        return c.fixedRank < parts.rowFixed ? FieldPlace{bit, c.start, c.length} : FieldPlace{};
    if (c.varIndex >= parts.rowVar)
        return FieldPlace{};
    const int start = parts.offset(c.varIndex);
    return FieldPlace{bit, start, parts.offset(c.varIndex + 1) - start};
}

bool RowLayout::check(QByteArrayView row, size_t column, FieldPlace &place) const
{
    RowParts parts;
    if (!sound(row, parts))
        return false;
    place = placeOf(column, parts);
    return true;
}

bool RowLayout::crack(QByteArrayView row, std::vector<FieldPlace> &places) const
{
    RowParts parts;
    if (!sound(row, parts))
        return false;
    places.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
        places[i] = placeOf(i, parts);
    return true;
}

RowShape RowLayout::shape(int rowColumns, int rowVar, size_t column, int width, qint64 value) const
{
    const Column &c = m_columns[column];
    RowShape s;
    s.rowColumns = rowColumns;
    s.maskBytes = (rowColumns + 7) / 8;
    s.trailer = m_table->varColumns > 0 && m_firstVariableNumber < rowColumns;
    s.rowVar = rowVar;
    s.width = width;
    s.value = value;
    s.fixed = c.fixed;
    s.start = c.start;
    s.tooShort = c.fixed && c.length < width;
    s.varIndex = c.varIndex;
    s.bitByte = c.number / 8;
    s.bitMask = 1u << (c.number % 8);
    const int rowFixed = rowColumns - rowVar;
    const int fixedEnd = m_fixedEnds[std::min<size_t>(static_cast<size_t>(rowFixed), m_fixedEnds.size() - 1)];
    s.held = c.number < rowColumns && (c.fixed ? c.fixedRank < rowFixed : c.varIndex < rowVar);
    // The variable columns whose offsets sound() checks; the quick pass
    // takes them when they are 0 .. k - 1 (no column deleted among them).
    int checked = 0;
    bool contiguous = true;
    for (const int index : m_variableIndexes) {
        if (index >= rowVar)
            break;
        contiguous = contiguous && index == checked;
        ++checked;
    }
    s.checkedOffsets = checked;
    // The least length at which every check of sound() on lengths holds for this shape.
    const qint64 trailerBytes = s.trailer ? 4 + 2 * qint64(rowVar) : 0;
    qint64 fast = std::max<qint64>(3, 2 + s.maskBytes);
    if (s.trailer)
        fast = std::max<qint64>(fast, s.maskBytes + trailerBytes + 2);
    fast = std::max<qint64>(fast, qint64(fixedEnd) + s.maskBytes + trailerBytes);
    const bool usable = m_jet4 && contiguous && (!s.trailer || rowVar <= rowColumns);
    s.fastLength = usable && fast <= std::numeric_limits<int>::max() ? static_cast<int>(fast)
                                                                     : std::numeric_limits<int>::max();
    return s;
}

} // namespace lexivox::jet
