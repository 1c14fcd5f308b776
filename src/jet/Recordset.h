#pragma once

#include "jet/JetError.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lexivox::jet {

// Column types as a Jet file declares them.
enum class ColumnKind
{
    Boolean,
    Byte,
    Integer,     // 16-bit
    LongInteger, // 32-bit
    Currency,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    OleObject,
    Memo,
    Guid,
    Numeric,
    Other,
};

struct ColumnInfo
{
    QString name;
    ColumnKind kind = ColumnKind::Other;
};

// A read-only, forward-reading result of one source on one database file.
//
// The source is either exactly the name of a user table of the file, or
//   select * from NAME where COLUMN = INTEGER
// (keywords in any letter case, single spaces or more, an optional minus sign),
// where NAME is a user table and COLUMN one of its columns. Nothing else is
// accepted, and nothing from the file is ever run as SQL. Rows come in the
// order the file holds them.
//
// Values: a null QVariant for NULL; qint64 for Boolean, Byte, Integer and Long
// Integer; double for Single and Double; QString for Text and Memo; QDateTime
// for dates; QString (decimal) for Currency and Numeric; QByteArray for Binary
// and OLE. A NULL is told apart from an empty text and from any number.
class Recordset
{
public:
    virtual ~Recordset() = default;

    // Opens `source` on the file named by `connectionString` and stands on the
    // first row. Opening an open recordset closes it first.
    virtual Status open(const QString &source, const QString &connectionString) = 0;
    // Checks that each named user table of the file can be read as far as
    // its definition and page list, leaving an open result as it is; a name
    // that is no table of the file is passed over. The first damaged one is
    // the error. A recordset over no file structure has nothing to check.
    virtual Status checkTables(const QStringList &tables, const QString &connectionString)
    {
        (void)tables;
        (void)connectionString;
        return std::nullopt;
    }
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    virtual int recordCount() const = 0; // the exact number of rows of the result
    virtual void moveFirst() = 0;
    virtual void moveNext() = 0;
    virtual bool atEnd() const = 0; // past the last row (or no rows)

    virtual std::vector<ColumnInfo> columns() const = 0;
    // The value of a column of the current row, by name (ASCII case ignored).
    virtual Result<QVariant> value(const QString &column) const = 0;
    // The same by the column's place in columns(), for readers of every column.
    virtual Result<QVariant> valueAt(size_t column) const
    {
        const std::vector<ColumnInfo> all = columns();
        if (column >= all.size())
            return Error{ErrorKind::NoSuchColumn,
                         QCoreApplication::translate("lexivox::jet", "There is no column %1").arg(column + 1)};
        return value(all[column].name);
    }
};

// How a recordset or a table list reaches its database.
struct ReadOptions
{
    // When not null: the whole database file in its clear form, read from here
    // instead of from the file the connection string's Data Source names (that
    // path then only names the database in messages). The password is checked
    // as for a file. The bytes are shared with the caller, never copied.
    QByteArray fileInMemory;
    // When given (and no file in memory): opens the database file, which is
    // then read through the QFile it returns, never by the path the
    // connection string's Data Source names (that path then only names the
    // database in messages). Its error says why it cannot (MissingFile: there
    // is no such file). The program reaches its library's file through the
    // folder's handle so.
    std::function<Result<std::unique_ptr<QFile>>()> openFile;
    // The file's first 72 bytes are stored bit-reversed (the library's
    // scrambled form): the reader makes them clear as it reads them, and
    // reads the file page by page (positioned reads; no mapping, so a medium
    // pulled out gives an error). For a file read from disk only.
    bool scrambledHead = false;
    // The code page of a Jet 3 file's text: 0 decides it from the file itself,
    // any other value forces that code page. Jet 4 files hold Unicode.
    int jet3CodePage = 0;
};

// The recordset over the Jet files on disk.
std::unique_ptr<Recordset> createRecordset();
// The recordset that reads its database as `options` say (from memory, in a
// forced code page).
std::unique_ptr<Recordset> createRecordsetWith(ReadOptions options);

// Reads `source` (a table name or the select form above) row by row without
// keeping the rows, for readers of a whole table: `columns` is called once,
// before the first row, then `row` for each row with its values in column
// order (valid during the call only). An error of `row` ends the read and is
// returned.
Status forEachRow(const QString &source, const QString &connectionString, const ReadOptions &options,
                  const std::function<void(const std::vector<ColumnInfo> &columns)> &columns,
                  const std::function<Status(const std::vector<QVariant> &row)> &row);

// The user tables of a file, in the file's catalog order.
Result<QStringList> listTables(const QString &connectionString, const ReadOptions &options = {});

// The user tables of a file that cannot be read whole (the definition, the
// page list or a row damaged), in catalog order, each with why, for the
// tools; the tables named in `passOver` (ASCII case ignored) are not read.
struct DamagedTable
{
    QString table;
    QString why;
};
Result<std::vector<DamagedTable>> findDamagedTables(const QString &connectionString, const ReadOptions &options = {},
                                                    const QStringList &passOver = {});

// What a database file is and how its text is read: for --verbose and the
// check report ("code page 936 (the header says 1252, but 120 of 121 ...)").
struct DatabaseDescription
{
    int jetVersion = 4;     // 3 or 4
    bool encrypted = false; // pages RC4-encrypted with the header's database key
    int codePage = 0;       // Jet 3: the code page of its text; 0 for Jet 4 (Unicode)
    QString codePageReason; // which code page and why, in words
    QStringList tables;     // the user tables, in catalog order
};
Result<DatabaseDescription> describeDatabase(const QString &connectionString, const ReadOptions &options = {});

} // namespace lexivox::jet
