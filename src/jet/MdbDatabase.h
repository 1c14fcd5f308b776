#pragma once

#include "jet/JetError.h"
#include "jet/Recordset.h"
#include "jet/SourceParser.h"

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

// One Jet 3 / Jet 4 file opened with libmdb, which reads the pages it needs from
// its own handle on the file. That handle stays open as long as the object
// lives and is closed by the destructor: keep the object only while reading
// (the program rewrites the file's head in place). Not copyable.
class MdbDatabase
{
public:
    // Checks the file and its database password (libmdb does not). A Jet 3
    // file's text is read in `jet3CodePage` when it is not 0.
    static Result<std::unique_ptr<MdbDatabase>> open(const QString &path, const QString &password,
                                                     int jet3CodePage = 0);
    // The same for a whole clear database file in memory; `name` names it in
    // messages. The bytes are shared, never copied, and never written.
    static Result<std::unique_ptr<MdbDatabase>> openInMemory(const QByteArray &bytes, const QString &name,
                                                             const QString &password, int jet3CodePage = 0);
    ~MdbDatabase();
    MdbDatabase(const MdbDatabase &) = delete;
    MdbDatabase &operator=(const MdbDatabase &) = delete;

    // The path the file was opened by, for messages.
    const QString &path() const { return m_path; }

    // The user tables, in catalog order.
    QStringList userTables() const;

    // Reads the rows of `source` in file order, keeping only those that pass its filter.
    Result<TableData> read(const ParsedSource &source) const;

private:
    struct Handle;
    MdbDatabase(QString path, qint64 pageCount, int version, int codePage, QByteArray memory);
    static Result<std::unique_ptr<MdbDatabase>> finishOpen(std::unique_ptr<MdbDatabase> database);

    QString m_path;
    std::unique_ptr<Handle> m_handle;
};

} // namespace lexivox::jet
