#pragma once

#include "jet/JetDatabase.h"
#include "jet/Recordset.h"

#include <memory>
#include <optional>

struct stat;

namespace lexivox::jet {

// The recordset over our own Jet reader (JetDatabase). The whole result is read at open (one scan of the
// table, filtered while scanning) and the file is let go at once: an open
// recordset holds no file, so the database file may be rewritten while it is
// open, and every open reads the file as it is then. What the open checked
// of the file (header, catalog, table definitions and page lists) serves the
// next open of the same connection while the file is unchanged on disk (its
// device, inode, size, modification and change times); close() drops it.
class JetRecordset final : public Recordset
{
public:
    explicit JetRecordset(ReadOptions options = {}) : m_options(std::move(options)) {}

    Status open(const QString &source, const QString &connectionString) override;
    Status checkTables(const QStringList &tables, const QString &connectionString) override;
    bool isOpen() const override;
    void close() override;

    int recordCount() const override;
    void moveFirst() override;
    void moveNext() override;
    bool atEnd() const override;

    std::vector<ColumnInfo> columns() const override;
    Result<QVariant> value(const QString &column) const override;
    Result<QVariant> valueAt(size_t column) const override;

private:
    // What tells whether the database file changed on disk.
    struct FileStamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp &) const = default;
    };
    // The stamp of a regular file, nothing for anything else.
    static std::optional<FileStamp> stampOf(const struct stat &info);
    // m_database over the file of `connectionString` as it is now: the one
    // of the last open when the file is unchanged, else opened again.
    Status attach(const QString &connectionString);
    // Lets go of the database's file (a database in memory has none).
    void letGo();
    void clearResult();

    ReadOptions m_options;
    // The database of the last open, its connection and its file's stamp
    // taken just before it was opened (nothing: not to be used again).
    std::unique_ptr<JetDatabase> m_database;
    QString m_databaseConnection;
    std::optional<FileStamp> m_databaseStamp;
    bool m_open = false;
    QString m_fileName;
    QString m_table;
    std::vector<ColumnInfo> m_columns;
    std::vector<QVariant> m_values; // row after row, one value per column
    size_t m_rowCount = 0;
    size_t m_position = 0;
};

} // namespace lexivox::jet
