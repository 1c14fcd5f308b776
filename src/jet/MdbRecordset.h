#pragma once

#include "jet/MdbDatabase.h"
#include "jet/Recordset.h"

namespace lexivox::jet {

// The recordset over our own Jet reader (MdbDatabase). The whole result is read at open (one scan of the
// table, filtered while scanning) and the file is let go at once: an open
// recordset holds no file, so the database file may be rewritten while it is
// open, and every open reads the file as it is then.
class MdbRecordset final : public Recordset
{
public:
    explicit MdbRecordset(ReadOptions options = {}) : m_options(std::move(options)) {}

    Status open(const QString &source, const QString &connectionString) override;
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
    ReadOptions m_options;
    bool m_open = false;
    QString m_fileName;
    QString m_table;
    std::vector<ColumnInfo> m_columns;
    std::vector<QVariant> m_values; // row after row, one value per column
    size_t m_rowCount = 0;
    size_t m_position = 0;
};

} // namespace lexivox::jet
