#include "jet/JetRecordset.h"

#include "jet/ConnectionString.h"
#include "jet/SourceParser.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace lexivox::jet {

namespace {

// The file a connection string names, opened with its password.
Result<std::unique_ptr<JetDatabase>> openConnection(const QString &connectionString, const ReadOptions &options)
{
    const auto parts = parseConnectionString(connectionString);
    if (!parts)
        return parts.error();
    if (!options.fileInMemory.isNull())
        return JetDatabase::openInMemory(options.fileInMemory, parts.value().dataSource, parts.value().password,
                                         options.jet3CodePage);
    return JetDatabase::open(parts.value().dataSource, parts.value().password, options.jet3CodePage, options.openFile,
                             options.scrambledHead);
}

} // namespace

std::optional<JetRecordset::FileStamp> JetRecordset::stampOf(const struct stat &info)
{
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                     qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

Status JetRecordset::attach(const QString &connectionString)
{
    const bool inMemory = !m_options.fileInMemory.isNull();
    // The file as it is now (a file in memory never changes).
    std::optional<FileStamp> stamp = FileStamp{};
    QString path;
    // A file reached through an opener is looked at through what it opens.
    std::unique_ptr<QFile> opened;
    if (!inMemory && m_options.openFile) {
        Result<std::unique_ptr<QFile>> file = m_options.openFile();
        if (file)
            opened = std::move(file).value();
        struct stat info;
        stamp = opened && ::fstat(opened->handle(), &info) == 0 ? stampOf(info) : std::optional<FileStamp>();
    } else if (!inMemory) {
        const auto parts = parseConnectionString(connectionString);
        if (parts)
            path = parts.value().dataSource;
        struct stat info;
        stamp = parts && ::stat(QFile::encodeName(path).constData(), &info) == 0 ? stampOf(info)
                                                                                 : std::optional<FileStamp>();
    }
    bool known = m_database && connectionString == m_databaseConnection && stamp && stamp == m_databaseStamp;
    if (known && !inMemory) {
        // The same file still: its handle must show the stamp too.
        auto file = opened ? std::move(opened) : std::make_unique<QFile>(path);
        struct stat info;
        known = (file->isOpen() || file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) &&
                ::fstat(file->handle(), &info) == 0 && stampOf(info) == m_databaseStamp;
        if (known)
            m_database->readFrom(std::move(file));
    }
    if (!known) {
        m_database.reset();
        m_databaseStamp.reset();
        auto database = openConnection(connectionString, m_options);
        if (!database)
            return database.error();
        m_database = std::move(database).value();
        m_databaseConnection = connectionString;
        m_databaseStamp = stamp;
    }
    return std::nullopt;
}

void JetRecordset::letGo()
{
    if (m_database && m_options.fileInMemory.isNull())
        m_database->letGoOfFile();
}

Status JetRecordset::checkTables(const QStringList &tables, const QString &connectionString)
{
    if (auto error = attach(connectionString))
        return error;
    Status damaged;
    for (const QString &table : tables) {
        damaged = m_database->checkTable(table);
        if (damaged)
            break;
    }
    letGo();
    return damaged;
}

Status JetRecordset::open(const QString &source, const QString &connectionString)
{
    clearResult();
    if (auto error = attach(connectionString))
        return error;
    TableData data;
    const Status error = m_database->readValues(parseSource(source), data, m_values, m_rowCount);
    letGo();
    if (error) {
        clearResult();
        return error;
    }
    m_table = std::move(data.table);
    m_columns = std::move(data.columns);
    m_fileName = m_database->path();
    m_position = 0;
    m_open = true;
    return std::nullopt;
}

bool JetRecordset::isOpen() const
{
    return m_open;
}

void JetRecordset::close()
{
    clearResult();
    m_database.reset();
    m_databaseConnection.clear();
    m_databaseStamp.reset();
}

void JetRecordset::clearResult()
{
    m_open = false;
    m_table.clear();
    m_columns.clear();
    // The room stays for the next open (the unit's results come in turn).
    m_values.clear();
    m_rowCount = 0;
    m_fileName.clear();
    m_position = 0;
}

int JetRecordset::recordCount() const
{
    return m_open ? static_cast<int>(m_rowCount) : 0;
}

void JetRecordset::moveFirst()
{
    m_position = 0;
}

void JetRecordset::moveNext()
{
    if (m_position < m_rowCount)
        ++m_position;
}

bool JetRecordset::atEnd() const
{
    return !m_open || m_position >= m_rowCount;
}

std::vector<ColumnInfo> JetRecordset::columns() const
{
    return m_open ? m_columns : std::vector<ColumnInfo>{};
}

Result<QVariant> JetRecordset::value(const QString &column) const
{
    if (!m_open)
        return Error{
            ErrorKind::NotOpen,
            QCoreApplication::translate("lexivox::jet", "Column %1 was read from a closed recordset").arg(column)};
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!sameNameIgnoringAsciiCase(m_columns[i].name, column))
            continue;
        if (m_position >= m_rowCount)
            return Error{
                ErrorKind::NotOpen,
                QCoreApplication::translate("lexivox::jet", "Column %1 of table %2 in %3 was read past the last row")
                    .arg(column, m_table, m_fileName)};
        return m_values[m_position * m_columns.size() + i];
    }
    return Error{ErrorKind::NoSuchColumn, QCoreApplication::translate("lexivox::jet", "Table %1 of %2 has no column %3")
                                              .arg(m_table, m_fileName, column)};
}

Result<QVariant> JetRecordset::valueAt(size_t column) const
{
    if (!m_open)
        return Error{
            ErrorKind::NotOpen,
            QCoreApplication::translate("lexivox::jet", "Column %1 was read from a closed recordset").arg(column + 1)};
    if (column >= m_columns.size())
        return Error{ErrorKind::NoSuchColumn,
                     QCoreApplication::translate("lexivox::jet", "Table %1 of %2 has no column %3")
                         .arg(m_table, m_fileName)
                         .arg(column + 1)};
    if (m_position >= m_rowCount)
        return Error{ErrorKind::NotOpen, QCoreApplication::translate(
                                             "lexivox::jet", "Column %1 of table %2 in %3 was read past the last row")
                                             .arg(m_columns[column].name, m_table, m_fileName)};
    return m_values[m_position * m_columns.size() + column];
}

std::unique_ptr<Recordset> createRecordset()
{
    return std::make_unique<JetRecordset>();
}

std::unique_ptr<Recordset> createRecordsetWith(ReadOptions options)
{
    return std::make_unique<JetRecordset>(std::move(options));
}

Status forEachRow(const QString &source, const QString &connectionString, const ReadOptions &options,
                  const std::function<void(const std::vector<ColumnInfo> &columns)> &columns,
                  const std::function<Status(const std::vector<QVariant> &row)> &row)
{
    const auto database = openConnection(connectionString, options);
    if (!database)
        return database.error();
    TableData data;
    return database.value()->scan(
        parseSource(source), data, [&columns](const TableData &known) { columns(known.columns); },
        [&row](std::vector<QVariant> &values) { return row(values); });
}

Result<QStringList> listTables(const QString &connectionString, const ReadOptions &options)
{
    const auto database = openConnection(connectionString, options);
    if (!database)
        return database.error();
    return database.value()->userTables();
}

Result<std::vector<DamagedTable>> findDamagedTables(const QString &connectionString, const ReadOptions &options,
                                                    const QStringList &passOver)
{
    const auto database = openConnection(connectionString, options);
    if (!database)
        return database.error();
    std::vector<DamagedTable> damaged;
    for (const QString &table : database.value()->userTables()) {
        if (std::any_of(passOver.begin(), passOver.end(),
                        [&table](const QString &name) { return sameNameIgnoringAsciiCase(name, table); }))
            continue;
        TableData data;
        const Status error = database.value()->scan(
            ParsedSource{table, true, std::nullopt}, data, [](const TableData &) {},
            [](std::vector<QVariant> &) -> Status { return std::nullopt; });
        if (error)
            damaged.push_back(DamagedTable{table, error->message});
    }
    return damaged;
}

Result<DatabaseDescription> describeDatabase(const QString &connectionString, const ReadOptions &options)
{
    const auto database = openConnection(connectionString, options);
    if (!database)
        return database.error();
    DatabaseDescription description;
    description.jetVersion = database.value()->jetVersion();
    description.encrypted = database.value()->encrypted();
    description.codePage = database.value()->textCodePage();
    description.codePageReason = database.value()->textCodePageReason();
    description.tables = database.value()->userTables();
    return description;
}

} // namespace lexivox::jet
