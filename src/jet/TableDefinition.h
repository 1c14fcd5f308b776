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

struct TableDefinition
{
    qint64 page = 0;
    qint64 rowCount = 0; // as the definition says
    int varColumns = 0;
    std::vector<ColumnDefinition> columns; // in column-number order
    quint32 usageMap = 0;                  // pg_row of the owned-pages map
};

// The definition that starts on `page` (continuation pages followed and checked).
Result<TableDefinition> readTableDefinition(const PageReader &pages, qint64 page);

} // namespace lexivox::jet
