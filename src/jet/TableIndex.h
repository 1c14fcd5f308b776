#pragma once

// Following a Jet 4 index to the rows that hold one whole number, for a read
// that would otherwise pass over every row of its table. An index only ever
// speeds a read up: whatever in it cannot be followed soundly makes it
// unusable, and the read scans the table instead.

#include "jet/JetPages.h"
#include "jet/TableDefinition.h"

#include <optional>
#include <vector>

namespace lexivox::jet {

// The real index of `table` whose key is the column `column` (an index into
// table.columns) alone, in ascending order; nullptr when it has none (or the
// file is a Jet 3 one, whose indexes are not read).
const IndexDefinition *indexOn(const TableDefinition &table, size_t column);

// The byte width of the whole numbers an index key of this column type holds
// as the reader follows it (2: Integer, 4: Long Integer), 0 for any other type.
int indexKeyWidth(int type);

// The pointers (pg_row) of the entries of `index` whose key is `value`, a
// whole number `width` bytes wide (as indexKeyWidth() gives), in ascending
// order, each once. nullopt when the index cannot be followed soundly: a page
// that is no index page of this table, an entry of another form (a NULL key
// is of this form), keys out of order, a page met twice. `visited`, when
// given, gets the number of each index page read, in the order read.
std::optional<std::vector<quint32>> indexEntries(const PageReader &pages, const TableDefinition &table,
                                                 const IndexDefinition &index, int width, qint64 value,
                                                 std::vector<quint32> *visited = nullptr);

// The key bytes of an ascending index entry for `value`, `width` bytes wide:
// the flag of a present value, then the number big-endian with its sign bit
// flipped, so that the bytes sort as the numbers do.
QByteArray indexKey(qint64 value, int width);

} // namespace lexivox::jet
