#pragma once

// A table's definition: its counts, its columns and where its pages are
// listed. The variable-column count and the maximum column count are
// high-water marks Access keeps after columns are deleted; only the column
// count says how many column entries follow.

#include "jet/JetError.h"
#include "jet/JetPages.h"

#include <QByteArray>

#include <vector>

namespace lexivox::jet {

struct ColumnDefinition
{
    QByteArray rawName; // as stored: UTF-16 / compressed (Jet 4) or code-page bytes (Jet 3)
    int type = 0;
    int number = 0;   // gives the column order and the null-mask bit
    int varIndex = 0; // variable-length columns
    int fixedOffset = 0;
    int length = 0;
    bool fixed = false;
    int precision = 0; // Numeric
    int scale = 0;     // Numeric
};

// One real index of a Jet 4 table (the entries Jet keeps a B-tree for; a
// logical index, what Access shows, stands on one of them).
struct IndexDefinition
{
    struct Column
    {
        int number = 0; // a column number, as ColumnDefinition::number
        bool ascending = true;
    };
    std::vector<Column> columns; // the key's columns, in key order
    quint32 usageMap = 0;        // pg_row of the map of its pages
    quint32 rootPage = 0;        // the page its tree starts on
    uchar flags = 0;             // kIndexUnique, ...
};

struct TableDefinition
{
    qint64 page = 0;
    qint64 rowCount = 0; // as the definition says
    int varColumns = 0;
    std::vector<ColumnDefinition> columns; // in column-number order
    quint32 usageMap = 0;                  // pg_row of the owned-pages map
    std::vector<IndexDefinition> indexes;  // Jet 4 only; what they say is checked when one is followed
};

// The definition that starts on `page` (continuation pages followed and checked).
Result<TableDefinition> readTableDefinition(const PageReader &pages, qint64 page);

} // namespace lexivox::jet
