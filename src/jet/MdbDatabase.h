#pragma once

#include "JetError.h"
#include "Recordset.h"
#include "SourceParser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace lexivox::jet {

// The rows of one source, read completely.
struct TableData
{
    QString table; // as the file spells it
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<QVariant>> rows; // one value per column, in column order
};

// One Jet 3 / Jet 4 file opened with libmdb. The whole file is read into memory
// at open, so the file on disk is not held while the database object lives.
// Not copyable; the libmdb handle is closed by the destructor.
class MdbDatabase
{
public:
    // Checks the file and its database password (libmdb does not).
    static Result<std::unique_ptr<MdbDatabase>> open(const QString &path, const QString &password);
    ~MdbDatabase();
    MdbDatabase(const MdbDatabase &) = delete;
    MdbDatabase &operator=(const MdbDatabase &) = delete;

    // The user tables, in catalog order.
    QStringList userTables() const;

    // Reads the rows of `source` in file order, keeping only those that pass its filter.
    Result<TableData> read(const ParsedSource &source) const;

private:
    struct Handle;
    MdbDatabase(QString path, QByteArray bytes, int version, int codePage);

    QString m_path;
    QByteArray m_bytes; // libmdb reads from this buffer until it is closed
    std::unique_ptr<Handle> m_handle;
};

} // namespace lexivox::jet
