#pragma once

#include <QString>

#include <optional>

namespace lexivox::bench {

struct ScanResult
{
    long rows = 0;
    long textBytes = 0; // of the bound values, so the scan can't be optimised away
};

// Reads every row of `table` in the clear Jet file at `path` the plain way of
// libmdb's own tools: open, catalog, table definition, every column bound,
// fetch row after row. The error names the file or the table.
std::optional<ScanResult> plainScan(const QString &path, const QString &table, QString *error);

} // namespace lexivox::bench
