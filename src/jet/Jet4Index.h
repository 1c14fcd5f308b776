#pragma once

// The writer's indexes: for one whole-number column of a table, the B-tree of
// index pages Jet 4 keeps: leaves holding an entry for every row in key
// order (NULL first, then by row), then levels of nodes, each entry of a
// node the last entry of its child, up to one root page.

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace lexivox::jet::writer {

struct IndexToWrite
{
    int column = 0; // into the table's columns
    int width = 2;  // the key's bytes: 2 for Integer, 4 for Long Integer
    std::vector<std::optional<qint64>> values; // each row's, in row order; nullopt for NULL
};

// How many pages writeIndexPages() writes for `index`.
int indexPageCount(const IndexToWrite &index);

// How many different keys `index` has (NULL one of them), for the
// definition's statistics.
int distinctKeys(const IndexToWrite &index);

// The pages of `index` written into `file` from page `first` on,
// indexPageCount() of them, the leaves first and the root last, for the
// table whose definition is on `tdefPage` and whose row r lies at
// rowPointers[r] (pg_row). Returns the root's page.
int writeIndexPages(const IndexToWrite &index, const std::vector<std::uint32_t> &rowPointers, std::uint32_t tdefPage,
                    int first, QByteArray &file);

} // namespace lexivox::jet::writer
