#pragma once

// One table's rows, page after page as its usage map lists them, with an
// optional filter on a whole-number column that passes over the rows that
// cannot hold its value without decoding them.

#include "jet/JetError.h"
#include "jet/JetPages.h"
#include "jet/TableDefinition.h"

#include <QByteArrayView>

#include <functional>
#include <optional>
#include <vector>

namespace lexivox::jet {

// Every live row of a table in file order: the pages of its usage map (each
// a data page of this table), their slots in order, deleted slots skipped and
// overflow slots followed. `row` gets each row's bytes (valid during the call).
Status scanRows(const PageReader &pages, const TableDefinition &table,
                const std::function<Status(QByteArrayView row)> &row);

// The pages a table's usage map lists, checked as scanRows checks them before
// its first row (its map row found, every listed page in the file).
Result<std::vector<qint64>> tablePages(const PageReader &pages, const TableDefinition &table);

// The same scan over the pages tablePages() gave for this table. Pages that
// follow one another in the file are read together, PageReader::kMaxRunPages
// at most at a time.
Status scanRows(const PageReader &pages, const TableDefinition &table, const std::vector<qint64> &listed,
                const std::function<Status(QByteArrayView row)> &row);

// The rows `pointers` (pg_row, in ascending order) name, as the scan would
// hand them on: each in a live slot of one of the pages `listed` (ascending,
// as tablePages() gives them) that passes the scan's slot checks, an
// overflow row followed to where it is. nullopt when one is not: then only a
// scan can say what is wrong.
std::optional<std::vector<QByteArray>> rowsAt(const PageReader &pages, const TableDefinition &table,
                                              const std::vector<qint64> &listed, const std::vector<quint32> &pointers);

// A whole-number column (an index into the definition's columns) compared on
// a row's bytes: `width` little-endian bytes (1: a Byte, unsigned; 2 or 4:
// signed) that must hold `value`.
struct RawEquals
{
    size_t column = 0;
    int width = 0;
    qint64 value = 0;
};

// The same scan, handing on only the rows that may hold the value: a row that
// crackRow takes, whose column is NULL or holds another value in its first
// `width` bytes, is passed over; every other row (a damaged one too) is
// handed on with its number among all the live rows, from 1.
Status scanRows(const PageReader &pages, const TableDefinition &table, const std::vector<qint64> &listed,
                const RawEquals &filter, const std::function<Status(QByteArrayView row, qint64 number)> &row);

} // namespace lexivox::jet
