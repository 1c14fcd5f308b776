#pragma once

// Where a row holds each column's value, and whether a row is sound: the
// fixed columns at their offsets, the variable ones through the row's own
// table of offsets (as many as the row says), NULL by the null mask.

#include "jet/JetError.h"
#include "jet/JetFormat.h"
#include "jet/TableDefinition.h"

#include <QByteArrayView>

#include <limits>
#include <vector>

namespace lexivox::jet {

// Where one column's value lies in a row; `present` false is NULL. A Boolean
// has no bytes: `present` is its value.
struct FieldPlace
{
    bool present = false;
    int start = 0;
    int length = 0;
};

// The places of every column (in the definition's order) in one row, or an
// error when the row's parts do not fit in it. A column added after the row
// was written is NULL there.
Status crackRow(QByteArrayView row, const TableDefinition &table, const JetFormat &format,
                std::vector<FieldPlace> &places);

// The rows of one shape (their column count and number of variable columns,
// the same from row to row in a table that was never altered) as the row
// layout works them out for the filter's quick pass: what must hold of a row
// of the shape for it to be sound, and where the filter column lies in it.
struct RowShape
{
    int fastLength = std::numeric_limits<int>::max(); // shorter rows (and rows of another shape) take the long way
    int rowColumns = -1;
    int maskBytes = 0;
    bool trailer = false; // the rows have variable columns
    int rowVar = -1;
    int checkedOffsets = 0; // offsets 0 .. checkedOffsets must be in order within the row
    bool held = false;      // the rows hold the filter column
    bool fixed = false;     // the filter column is fixed
    int bitByte = 0;        // its null-mask bit, from the start of the mask
    uint bitMask = 0;
    int start = 0; // fixed: where it lies
    bool tooShort = false;
    int varIndex = 0; // variable: its offsets
    int width = 0;
    qint64 value = 0;
};

// The row layout of a table, worked out once from its definition: the one
// place that says whether a row is sound and where each column's value lies
// (crackRow is its crack() for a single row). check() finds one column
// without the places of the others.
class RowLayout
{
public:
    RowLayout(const TableDefinition &table, const JetFormat &format);

    // False exactly when crackRow refuses the row; otherwise `place` is what
    // crackRow gives column `column` (an index into the definition's columns).
    bool check(QByteArrayView row, size_t column, FieldPlace &place) const;
    // False exactly when crackRow refuses the row; otherwise `places` are
    // crackRow's places of every column.
    bool crack(QByteArrayView row, std::vector<FieldPlace> &places) const;

    // Where the parts of a sound row lie.
    struct RowParts
    {
        const uchar *bytes = nullptr;
        int rowColumns = 0;
        int maskAt = 0;
        int rowVar = 0;
        int rowFixed = 0;
        const uchar *firstOffset = nullptr; // Jet 4: variable offset i lies 2 i bytes before it
        const int *jet3Offsets = nullptr;   // Jet 3: the offsets, worked out with the jump table
        int offset(int i) const { return jet3Offsets ? jet3Offsets[i] : little<quint16>(firstOffset - 2 * i); }
    };
    // Whether the row is sound (crackRow takes it), and where its parts lie.
    bool sound(QByteArrayView row, RowParts &parts) const;
    // Where column `column` lies in a sound row.
    FieldPlace placeOf(size_t column, const RowParts &parts) const;
    // The rows with `rowColumns` columns and `rowVar` variable offsets, for
    // a filter on column `column` that compares `width` bytes with `value`.
    RowShape shape(int rowColumns, int rowVar, size_t column, int width, qint64 value) const;

private:

    const TableDefinition *m_table;
    bool m_jet4 = true;
    int m_firstVariableNumber = 0;     // no row below it in columns has a trailer
    std::vector<int> m_fixedEnds;      // [k]: the end of the first k fixed columns, the furthest
    std::vector<int> m_variableIndexes; // of the variable columns, ascending, each once
    struct Column
    {
        int number = 0;
        bool fixed = false;
        int fixedRank = 0; // among the fixed columns
        int start = 0;     // fixed: where it lies
        int length = 0;
        int varIndex = 0;
    };
    std::vector<Column> m_columns;
};

// Whether the offsets of the variable columns `indexes` (ascending) that a
// row holds (`rowVar` of them, the first at `firstOffset`, each next one 2
// bytes before it) lie in order between the row's head and `trailerStart`.
inline bool variableOffsetsSound(const uchar *firstOffset, const std::vector<int> &indexes, int rowVar,
                                 int trailerStart)
{
    for (const int index : indexes) {
        if (index >= rowVar)
            break;
        const int start = little<quint16>(firstOffset - 2 * index);
        const int end = little<quint16>(firstOffset - 2 * (index + 1));
        if (start < 2 || end < start || end > trailerStart)
            return false;
    }
    return true;
}

// A whole number of `width` bytes (1: a Byte, unsigned; 2 or 4: signed) as a row stores it.
inline qint64 wholeNumberAt(const uchar *value, int width)
{
    return width == 1   ? qint64(*value)
           : width == 2 ? qint64(little<qint16>(value))
                        : qint64(little<qint32>(value));
}

// The quick test's shape as the walk over a page's slots uses it: the
// trailer's parts counted back from the row's end, the value's kind in one
// number.
struct WalkShape
{
    enum Value
    {
        NotHeld,    // every sound row is passed over
        FixedByte,  // at `start`, 1, 2 or 4 bytes
        FixedShort,
        FixedLong,
        Variable,   // through its offsets
        HandedOn,   // a fixed column shorter than the width: a row that holds it is handed on
    };
    int fastLength = 0;
    int rowColumns = 0;
    bool trailer = false;
    int rowVar = 0;
    int rowVarBack = 0;      // the variable count lies this far before the row's end
    int firstOffsetBack = 0; // offset 0 too; offset i 2 i bytes before it
    int trailerBytes = 0;    // the offsets may reach up to this far before the end
    int bitBack = 1;         // the filter column's null-mask byte
    uint bitMask = 0;        // 0 when the rows do not hold it
    Value value = NotHeld;
    int start = 0;
    int varIndex = 0;
    int width = 0;
    qint64 wanted = 0;

    explicit WalkShape(const RowShape &s)
        : fastLength(s.fastLength), rowColumns(s.rowColumns), trailer(s.trailer), rowVar(s.rowVar),
          rowVarBack(s.maskBytes + 2), firstOffsetBack(s.maskBytes + 4), trailerBytes(s.maskBytes + 4 + 2 * s.rowVar),
          start(s.start), varIndex(s.varIndex), width(s.width), wanted(s.value)
    {
        if (!s.held)
            return;
        bitBack = s.maskBytes - s.bitByte;
        bitMask = s.bitMask;
        if (!s.fixed)
            value = Variable;
        else if (s.tooShort)
            value = HandedOn;
        else
            value = s.width == 1 ? FixedByte : s.width == 2 ? FixedShort : FixedLong;
    }
};

// True exactly for a row of the shape `w` was made from that the row layout
// finds sound and whose filter column is NULL or holds another value; false
// for every other row (another shape, too short, damaged, or one to hand on).
// K: the offsets checked after the first (0 without a trailer); V: the
// filter column's kind (w.value).
template <int K, WalkShape::Value V> inline bool walkSkips(const WalkShape &w, const uchar *p, int length)
{
    if (length < w.fastLength || little<quint16>(p) != w.rowColumns)
        return false;
    const uchar *end = p + length;
    const uchar *firstOffset = end - w.firstOffsetBack;
    if (w.trailer) {
        if (little<quint16>(end - w.rowVarBack) != w.rowVar)
            return false;
        if constexpr (K > 0) {
            // Offsets 0 .. K in order within the row.
            int previous = little<quint16>(firstOffset);
            if (previous < 2)
                return false;
            for (int i = 1; i <= K; ++i) {
                const int next = little<quint16>(firstOffset - 2 * i);
                if (next < previous)
                    return false;
                previous = next;
            }
            if (previous > length - w.trailerBytes)
                return false;
        }
    }
    if constexpr (V == WalkShape::NotHeld) {
        return true;
    } else {
        if (!(end[-w.bitBack] & w.bitMask))
            return true; // NULL
        if constexpr (V == WalkShape::FixedByte)
            return qint64(p[w.start]) != w.wanted;
        if constexpr (V == WalkShape::FixedShort)
            return qint64(little<qint16>(p + w.start)) != w.wanted;
        if constexpr (V == WalkShape::FixedLong)
            return qint64(little<qint32>(p + w.start)) != w.wanted;
        if constexpr (V == WalkShape::HandedOn)
            return false;
        if constexpr (V == WalkShape::Variable) {
            const int start = little<quint16>(firstOffset - 2 * w.varIndex);
            const int stop = little<quint16>(firstOffset - 2 * (w.varIndex + 1));
            if (stop - start < w.width)
                return false;
            const uchar *value = p + start;
            const qint64 stored = w.width == 1   ? qint64(*value)
                                  : w.width == 2 ? qint64(little<qint16>(value))
                                                 : qint64(little<qint32>(value));
            return stored != w.wanted;
        }
    }
}

} // namespace lexivox::jet
