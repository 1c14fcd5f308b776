#pragma once

// Where a row holds each column's value, and whether a row is sound: the
// fixed columns at their offsets, the variable ones through the row's own
// table of offsets (as many as the row says), NULL by the null mask.

#include "jet/JetError.h"
#include "jet/JetFormat.h"
#include "jet/TableDefinition.h"

#include <QByteArrayView>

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

// What crackRow works out for every row of a table, worked out once: the
// cracker tells whether crackRow takes a row, and where one column lies in it,
// without the places of the others.
class RowCracker
{
public:
    RowCracker(const TableDefinition &table, const JetFormat &format);

    // False exactly when crackRow refuses the row; otherwise `place` is what
    // crackRow gives column `column` (an index into the definition's columns).
    bool check(QByteArrayView row, size_t column, FieldPlace &place) const;
    // False exactly when crackRow refuses the row; otherwise `places` are
    // crackRow's places of every column.
    bool crack(QByteArrayView row, std::vector<FieldPlace> &places) const;

private:
    // Where the parts of a sound Jet 4 row lie.
    struct RowParts
    {
        const uchar *bytes = nullptr;
        int rowColumns = 0;
        int maskAt = 0;
        int rowVar = 0;
        int rowFixed = 0;
        const uchar *firstOffset = nullptr; // variable offset i lies 2 i bytes before it
    };
    bool sound(QByteArrayView row, RowParts &parts) const;
    FieldPlace placeOf(size_t column, const RowParts &parts) const;

    const TableDefinition *m_table;
    const JetFormat *m_format;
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
        const int start = qFromLittleEndian<quint16>(firstOffset - 2 * index);
        const int end = qFromLittleEndian<quint16>(firstOffset - 2 * (index + 1));
        if (start < 2 || end < start || end > trailerStart)
            return false;
    }
    return true;
}

} // namespace lexivox::jet
