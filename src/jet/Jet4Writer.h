#pragma once

#include "jet/JetError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace lexivox::jet {

enum class WriteType
{
    Integer,     // 16-bit signed
    LongInteger, // 32-bit signed
    Text,        // Unicode, 1..255 characters
};

struct ColumnSpec
{
    QString name;
    WriteType type = WriteType::Text;
    int maxLength = 255; // Text only: characters
};

// A user table to write. Each row holds one value per column, in column order:
// a null QVariant for NULL, an integer for Integer / Long Integer, a QString for
// Text. Rows are kept in the order given. Each column named in `indexes` (an
// Integer or Long Integer column) gets an index of its own, ascending and not
// unique, named after it: a reader finds the rows of one value through it.
struct TableSpec
{
    QString name;
    std::vector<ColumnSpec> columns;
    std::vector<std::vector<QVariant>> rows;
    QStringList indexes = {};
};

// Writes a Jet 4 database with a database password and user tables (with
// indexes on whole-number columns, no relationships), readable by libmdb, the
// mdbtools tools and mdb-reader.
class Jet4Writer
{
public:
    Jet4Writer();
    ~Jet4Writer();
    Jet4Writer(Jet4Writer &&) noexcept;
    Jet4Writer &operator=(Jet4Writer &&) noexcept;

    // At most 20 characters; empty means no password.
    void setPassword(const QString &password);
    // The table is laid out and its rows encoded at once, so that only their
    // bytes are kept: a large database is written from one table's values at
    // a time. A table or value that does not fit is reported by build().
    void addTable(const TableSpec &table);

    // The whole file. Errors name the table, column and row of a value that
    // does not fit (out of range, too long, wrong type, outside the BMP).
    Result<QByteArray> build() const;
    // Writes build() to `path` (replacing it).
    Status writeFile(const QString &path) const;

private:
    struct Tables;
    QString m_password;
    std::unique_ptr<Tables> m_tables;
};

} // namespace lexivox::jet
