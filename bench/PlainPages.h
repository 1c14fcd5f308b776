#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace lexivox::bench {

// The data pages of the largest user table (by its definition's row count) of
// the clear Jet 4 file at `path`, in the order its usage map lists them. The
// error names the file.
struct TablePages
{
    QString table;
    std::vector<qint64> pages;
    int pageSize = 4096;
};
std::optional<TablePages> largestTablePages(const QString &path, QString *error);

// The pages a read of the rows holding `value` in the column `column` of
// `table` takes through an index on that column, in the clear Jet 4 file at
// `path`: the index pages from its root to and along the leaves with the
// value's entries, and the data pages of those rows. nullopt (and *error)
// when the table has no index on it that can be followed.
std::optional<TablePages> indexedReadPages(const QString &path, const QString &table, const QString &column,
                                           qint64 value, QString *error);

// The least work that loads a table: each of its data pages read once from the
// file, nothing decoded, one pread for each run of neighbouring pages (in file
// order). Returns the bytes read, -1 if the file cannot be read.
qint64 readPlainPages(const QString &path, const TablePages &table);

// How many reads readPlainPages makes: the runs of neighbouring pages.
std::size_t pageRuns(const TablePages &table);

} // namespace lexivox::bench
