#pragma once

#include "core/Result.h"
#include "jet/Recordset.h"

#include <QString>

#include <vector>

// The rows of the word library's tables as records: every value read turns
// any surprise into an error that names the database file, the table, the row
// and the column.
namespace lexivox::library {

// A library's content that breaks a rule.
Error badData(const QString &message);

// Where a value was read, for messages: "BookTable, row 2, column BookName".
QString place(const QString &source, int row, const QString &column);

// The place in `columns` of the column a recordset's value() finds by this
// name, or -1 (value() then says what is wrong).
int columnAt(const std::vector<jet::ColumnInfo> &columns, const QString &name);

// The row count of an open result as a 16-bit count; `what` names the result.
Result<qint16> rowCount(const jet::Recordset &recordset, const QString &what);

// Reads the values of the current row of one result. `columns` are the
// result's, asked for once per result; `table` names it in messages.
class RowReader
{
public:
    RowReader(const jet::Recordset &recordset, const std::vector<jet::ColumnInfo> &columns, const QString &table,
              int row)
        : m_recordset(recordset), m_columns(columns), m_table(table), m_row(row)
    {
    }

    // `at`: the column's place in the result when the caller found it
    // (columnAt), else -1 and the column is looked up by name.
    Status number(const QString &column, qint16 &out, int at = -1) const;
    Status text(const QString &column, QString &out, int at = -1) const;

private:
    jet::ColumnKind kindOf(const QString &column) const;
    QString where(const QString &column) const;
    Status fetch(const QString &column, int at, QVariant &out) const;

    const jet::Recordset &m_recordset;
    const std::vector<jet::ColumnInfo> &m_columns;
    const QString &m_table;
    int m_row;
};

} // namespace lexivox::library
