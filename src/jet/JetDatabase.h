#pragma once

#include "jet/JetError.h"
#include "jet/Recordset.h"
#include "jet/SourceParser.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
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

// One Jet 3 / Jet 4 (.mdb) file, read page by page by our own reader: from
// the file, through a handle kept as long as the object lives and closed by
// the destructor (keep the object only while reading: the program rewrites
// the file's head in place), or from a whole file in memory. Every structure
// is checked before it is followed; a file that breaks one is "damaged"
// (ErrorKind::NotJetFile): the whole file when its header or catalog is, a
// table when its definition, page list or a row is. Not copyable.
class JetDatabase
{
public:
    // Checks the file and its database password. A file without a password
    // opens with any password. A Jet 3 file's text is read in `jet3CodePage`
    // when it is not 0, else in the code page its text shows.
    // `openFile`, when given, opens the file instead of `path`, which then
    // only names it in messages (see ReadOptions::openFile). A file whose
    // first 72 bytes are stored bit-reversed (`scrambledHead`) is read as if
    // they were not: its pages are read from the file, never the whole file.
    static Result<std::unique_ptr<JetDatabase>>
    open(const QString &path, const QString &password, int jet3CodePage = 0,
         const std::function<Result<std::unique_ptr<QFile>>()> &openFile = {}, bool scrambledHead = false);
    // The same for a whole clear database file in memory; `name` names it in
    // messages. The bytes are shared, never copied (unless encrypted), never written.
    static Result<std::unique_ptr<JetDatabase>> openInMemory(const QByteArray &bytes, const QString &name,
                                                             const QString &password, int jet3CodePage = 0);
    ~JetDatabase();
    JetDatabase(const JetDatabase &) = delete;
    JetDatabase &operator=(const JetDatabase &) = delete;

    // The path the file was opened by, for messages.
    const QString &path() const { return m_path; }

    // A database read from a file: letGoOfFile() closes the file, keeping
    // what was checked at the open (nothing can be read until readFrom());
    // readFrom() takes `file`, open for reading, as the file to read again.
    // The caller makes sure that it is the same file, unchanged.
    void letGoOfFile();
    void readFrom(std::unique_ptr<QFile> file);

    // 3 or 4.
    int jetVersion() const;
    // Pages after the first are RC4-encrypted (and read decrypted).
    bool encrypted() const;
    // The code page a Jet 3 file's text is read in (0 for Jet 4, which holds
    // Unicode), and why that one, in words.
    int textCodePage() const;
    QString textCodePageReason() const;

    // The user tables, in catalog order.
    QStringList userTables() const;
    // Whether the definition and page list of the user table `name` can be
    // read (checked once, when the table is first needed); a name that is no
    // user table is passed over. A damaged table fails only when it is read:
    // the others stay readable.
    Status checkTable(const QString &name) const;
    // The number of rows the definition of the user table `table` (ASCII case
    // ignored) gives, without reading a row: what the file says, which a
    // damaged file may get wrong.
    Result<qint64> definedRowCount(const QString &table) const;

    // Reads the rows of `source` in file order, keeping only those that pass its filter.
    Result<TableData> read(const ParsedSource &source) const;
    // The same without keeping the rows: `data` gets the table's name and
    // columns (and `columnsKnown` is called) before the first row; `sink` gets
    // each row, which it may take. An error of the sink ends the scan.
    using RowSink = std::function<Status(std::vector<QVariant> &row)>;
    Status scan(const ParsedSource &source, TableData &data, const std::function<void(const TableData &)> &columnsKnown,
                const RowSink &sink) const;
    // The same, the values of the rows that pass appended to `values`, row
    // after row, and `rows` counting them (data.rows stays empty).
    Status readValues(const ParsedSource &source, TableData &data, std::vector<QVariant> &values, size_t &rows) const;

private:
    // What the open read and checked (pages, header, catalog, code page) and
    // what is read of each table when it is first needed.
    struct Contents;
    // The index of a user table by its name (the exact name first, then
    // ignoring ASCII case, as Jet does), -1 for none.
    qsizetype tableIndex(const QString &name) const;
    // The user table `source` names (its index), its name and columns into
    // `data`, and the index of the filter's column (-1 without a filter),
    // checked to be one that holds numbers.
    Status prepare(const ParsedSource &source, TableData &data, size_t &index, int &filterIndex) const;
    // What scanInto() does with each row.
    struct RowTaker;
    // scan() with a sink, readValues() without: each row's values go to the
    // end of `values` (emptied before each row when there is a sink).
    Status scanInto(const ParsedSource &source, TableData &data,
                    const std::function<void(const TableData &)> &columnsKnown, std::vector<QVariant> &values,
                    size_t &rows, const RowSink *sink) const;
    JetDatabase(QString path, std::unique_ptr<Contents> contents);
    static Result<std::unique_ptr<JetDatabase>> finishOpen(QString path, std::unique_ptr<Contents> contents,
                                                           const QString &password, int jet3CodePage);

    QString m_path;
    std::unique_ptr<Contents> m_contents;
};

} // namespace lexivox::jet
