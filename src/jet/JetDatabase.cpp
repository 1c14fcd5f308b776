#include "jet/JetDatabaseContents.h"

#include <QCoreApplication>

#include <cmath>

namespace lexivox::jet {

namespace {

ColumnKind kindOf(int type)
{
    switch (type) {
    case kTypeBoolean:
        return ColumnKind::Boolean;
    case kTypeByte:
        return ColumnKind::Byte;
    case kTypeInteger:
        return ColumnKind::Integer;
    case kTypeLongInteger:
        return ColumnKind::LongInteger;
    case kTypeCurrency:
        return ColumnKind::Currency;
    case kTypeSingle:
        return ColumnKind::Single;
    case kTypeDouble:
        return ColumnKind::Double;
    case kTypeDateTime:
        return ColumnKind::DateTime;
    case kTypeBinary:
        return ColumnKind::Binary;
    case kTypeText:
        return ColumnKind::Text;
    case kTypeOle:
        return ColumnKind::OleObject;
    case kTypeMemo:
        return ColumnKind::Memo;
    case kTypeGuid:
        return ColumnKind::Guid;
    case kTypeNumeric:
        return ColumnKind::Numeric;
    default:
        return ColumnKind::Other;
    }
}

bool filterable(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Byte:
    case ColumnKind::Integer:
    case ColumnKind::LongInteger:
    case ColumnKind::Currency:
    case ColumnKind::Single:
    case ColumnKind::Double:
    case ColumnKind::Numeric:
        return true;
    default:
        return false;
    }
}

} // namespace

void JetDatabase::letGoOfFile()
{
    m_contents->pages->detach();
}

void JetDatabase::readFrom(std::unique_ptr<QFile> file)
{
    m_contents->pages->attach(std::move(file));
}

int JetDatabase::jetVersion() const
{
    return m_contents->version == kJet3 ? 3 : 4;
}

bool JetDatabase::encrypted() const
{
    return m_contents->pages->encrypted();
}

int JetDatabase::textCodePage() const
{
    return m_contents->codePage.codePage;
}

QString JetDatabase::textCodePageReason() const
{
    return m_contents->codePage.reason;
}

QStringList JetDatabase::userTables() const
{
    return m_contents->names;
}

Status JetDatabase::checkTable(const QString &name) const
{
    const qsizetype index = tableIndex(name);
    if (index < 0)
        return std::nullopt;
    const auto &checked = m_contents->checkedTable(size_t(index));
    if (!checked)
        return damaged(m_path, QCoreApplication::translate("lexivox::jet", "table %1: %2")
                                   .arg(m_contents->names[index], checked.error().message));
    return std::nullopt;
}

qsizetype JetDatabase::tableIndex(const QString &name) const
{
    // The exact name first; Jet itself ignores ASCII case in names.
    const QStringList &names = m_contents->names;
    qsizetype index = names.indexOf(name);
    for (qsizetype i = 0; index < 0 && i < names.size(); ++i) {
        if (sameNameIgnoringAsciiCase(names[i], name))
            index = i;
    }
    return index;
}

Result<qint64> JetDatabase::definedRowCount(const QString &table) const
{
    const qsizetype index = tableIndex(table);
    if (index < 0)
        return Error{ErrorKind::NoSuchTable,
                     QCoreApplication::translate("lexivox::jet", "There is no table %1 in %2").arg(table, m_path)};
    const auto &checked = m_contents->checkedTable(size_t(index));
    if (!checked)
        return damaged(m_path, QCoreApplication::translate("lexivox::jet", "table %1: %2")
                                   .arg(m_contents->names[index], checked.error().message));
    return checked.value().definition.rowCount;
}

Result<TableData> JetDatabase::read(const ParsedSource &source) const
{
    TableData data;
    const auto keep = [&data](std::vector<QVariant> &row) -> Status {
        data.rows.push_back(std::move(row));
        return std::nullopt;
    };
    if (auto error = scan(
            source, data, [](const TableData &) {}, keep))
        return *error;
    return data;
}

Status JetDatabase::scan(const ParsedSource &source, TableData &data,
                         const std::function<void(const TableData &)> &columnsKnown, const RowSink &sink) const
{
    std::vector<QVariant> values;
    size_t rows = 0;
    return scanInto(source, data, columnsKnown, values, rows, &sink);
}

Status JetDatabase::readValues(const ParsedSource &source, TableData &data, std::vector<QVariant> &values,
                               size_t &rows) const
{
    return scanInto(
        source, data, [](const TableData &) {}, values, rows, nullptr);
}

namespace {

// Whether a decoded filter column holds the whole number `wanted`.
bool decodedEquals(const QVariant &value, ColumnKind kind, int scale, qint64 wanted)
{
    if (!value.isValid())
        return false; // NULL equals nothing
    switch (kind) {
    case ColumnKind::Single:
    case ColumnKind::Double: {
        const double d = value.toDouble();
        return d == std::trunc(d) && std::fabs(d) < 9.0e18 && static_cast<qint64>(d) == wanted;
    }
    case ColumnKind::Currency:
        return value.toString() == decimalText(wanted < 0, QString::number(wanted).remove(u'-'), 4);
    case ColumnKind::Numeric:
        return value.toString() == decimalText(wanted < 0, QString::number(wanted).remove(u'-'), scale);
    default:
        return value.toLongLong() == wanted;
    }
}

// Why row `number` cannot be read, in crackRow's words.
Error rowError(QByteArrayView row, const TableDefinition &table, const JetFormat &format, qint64 number)
{
    std::vector<FieldPlace> places;
    const Status why = crackRow(row, table, format, places);
    return Error{ErrorKind::NotJetFile, QCoreApplication::translate("lexivox::jet", "row %1 cannot be read (%2)")
                                            .arg(number)
                                            .arg(why ? why->message : QString())};
}

Error cellError(const QString &column, qint64 row)
{
    return Error{
        ErrorKind::NotJetFile,
        QCoreApplication::translate("lexivox::jet", "column %1 of row %2 cannot be read").arg(column).arg(row)};
}

} // namespace

Status JetDatabase::prepare(const ParsedSource &source, TableData &data, size_t &index, int &filterIndex) const
{
    const qsizetype found = tableIndex(source.table);
    if (found < 0) {
        if (!source.plainName)
            return Error{ErrorKind::MalformedSource,
                         QCoreApplication::translate("lexivox::jet",
                                                     "The recordset source \"%1\" for %2 is neither a table name nor "
                                                     "\"select * from TABLE where COLUMN = INTEGER\"")
                             .arg(source.table, m_path)};
        return Error{
            ErrorKind::NoSuchTable,
            QCoreApplication::translate("lexivox::jet", "There is no table %1 in %2").arg(source.table, m_path)};
    }
    index = size_t(found);
    data.table = m_contents->names[found];
    const auto &checked = m_contents->checkedTable(index);
    if (!checked)
        return damaged(
            m_path,
            QCoreApplication::translate("lexivox::jet", "table %1: %2").arg(data.table, checked.error().message));
    const TableDefinition &table = checked.value().definition;
    filterIndex = -1;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        data.columns.push_back(ColumnInfo{m_contents->text(table.columns[i].rawName), kindOf(table.columns[i].type)});
        if (source.filter && filterIndex < 0 &&
            sameNameIgnoringAsciiCase(data.columns.back().name, source.filter->column))
            filterIndex = static_cast<int>(i);
    }
    if (!source.filter)
        return std::nullopt;
    if (filterIndex < 0)
        return Error{ErrorKind::NoSuchColumn,
                     QCoreApplication::translate("lexivox::jet", "Table %1 of %2 has no column %3")
                         .arg(data.table, m_path, source.filter->column)};
    if (!filterable(data.columns[static_cast<size_t>(filterIndex)].kind))
        return Error{ErrorKind::MalformedSource,
                     QCoreApplication::translate(
                         "lexivox::jet", "Column %1 of table %2 in %3 holds no numbers and cannot be compared with %4")
                         .arg(data.columns[static_cast<size_t>(filterIndex)].name, data.table, m_path)
                         .arg(source.filter->value)};
    return std::nullopt;
}

// What scanInto does with each row of its table: the filter compared, the
// row cracked, its values decoded and handed on.
struct JetDatabase::RowTaker
{
    const Contents &contents;
    const TableDefinition &table;
    const TableData &data;
    const RowLayout layout;
    const int filterIndex; // -1 without a filter
    const size_t f;        // the filter's column, when there is one
    const int filterWidth; // its bytes when compared on the row, else 0
    const qint64 wanted;
    std::vector<QVariant> &values;
    size_t &rows;
    const RowSink *sink;
    qint64 rowNumber = 0; // among all the live rows, for messages
    std::vector<FieldPlace> places;

    const JetFormat &format() const { return contents.pages->format(); }

    // A filter compared on the decoded value: the row is checked whole, but
    // only the filter column is found and decoded before the row is known
    // to pass.
    Status decodedFilter(QByteArrayView row, std::optional<QVariant> &filterValue, bool &passes) const
    {
        FieldPlace place;
        if (!layout.check(row, f, place))
            return rowError(row, table, format(), rowNumber);
        filterValue = contents.value(table.columns[f], place, row);
        if (!filterValue)
            return cellError(data.columns[f].name, rowNumber);
        passes = decodedEquals(*filterValue, data.columns[f].kind, table.columns[f].scale, wanted);
        return std::nullopt;
    }

    // A whole-number column is compared on the cracked row's bytes; NULL equals nothing.
    Status rawFilter(QByteArrayView row, bool &passes) const
    {
        passes = places[f].present;
        if (!passes)
            return std::nullopt;
        if (places[f].length < filterWidth)
            return cellError(data.columns[f].name, rowNumber);
        passes = wholeNumberAt(bytesOf(row) + places[f].start, filterWidth) == wanted;
        return std::nullopt;
    }

    Status appendValues(QByteArrayView row, std::optional<QVariant> &filterValue)
    {
        if (sink)
            values.reserve(table.columns.size()); // kept from row to row
        for (size_t i = 0; i < table.columns.size(); ++i) {
            if (filterValue && i == f) {
                values.push_back(std::move(*filterValue));
                continue;
            }
            auto value = contents.value(table.columns[i], places[i], row);
            if (!value)
                return cellError(data.columns[i].name, rowNumber);
            values.push_back(std::move(*value));
        }
        return std::nullopt;
    }

    Status take(QByteArrayView row)
    {
        if (sink)
            values.clear();
        std::optional<QVariant> filterValue;
        bool passes = true;
        if (filterIndex >= 0 && filterWidth == 0) {
            if (auto error = decodedFilter(row, filterValue, passes))
                return error;
            if (!passes)
                return std::nullopt;
        }
        if (!layout.crack(row, places))
            return rowError(row, table, format(), rowNumber);
        if (filterWidth > 0) {
            if (auto error = rawFilter(row, passes))
                return error;
            if (!passes)
                return std::nullopt;
        }
        if (auto error = appendValues(row, filterValue))
            return error;
        ++rows;
        return sink ? (*sink)(values) : Status{};
    }

    // Whether take() hands `row` on without an error before the sink's.
    bool readsWhole(QByteArrayView row)
    {
        bool passes = false;
        if (!layout.crack(row, places) || rawFilter(row, passes) || !passes)
            return false;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            if (!contents.value(table.columns[i], places[i], row))
                return false;
        }
        return true;
    }

    // The rows of a whole-number filter's value, in file order, through an
    // index on its column: when the table has one that can be followed
    // soundly and every row it leads to holds the value and reads whole.
    // Otherwise nullopt, and only a scan of every row gives the same rows
    // (or says which one is damaged).
    std::optional<std::vector<QByteArray>> indexedRows(const std::vector<qint64> &listed)
    {
        if (filterWidth == 0 || format().jet3)
            return std::nullopt;
        const IndexDefinition *index = indexOn(table, f);
        if (!index || indexKeyWidth(table.columns[f].type) != filterWidth)
            return std::nullopt;
        const auto pointers = indexEntries(*contents.pages, table, *index, filterWidth, wanted);
        if (!pointers)
            return std::nullopt;
        auto found = rowsAt(*contents.pages, table, listed, *pointers);
        if (!found)
            return std::nullopt;
        for (const QByteArray &row : *found) {
            if (!readsWhole(row))
                return std::nullopt;
        }
        return found;
    }

    // Every row of the table in turn. With a whole-number filter the scanner
    // passes over the sound rows of other values itself; only the others come here.
    Status scan(const std::vector<qint64> &listed)
    {
        if (filterWidth > 0)
            return scanRows(*contents.pages, table, listed, RawEquals{f, filterWidth, wanted},
                            [this](QByteArrayView row, qint64 number) {
                                rowNumber = number;
                                return take(row);
                            });
        return scanRows(*contents.pages, table, listed, [this](QByteArrayView row) {
            ++rowNumber;
            return take(row);
        });
    }
};

Status JetDatabase::scanInto(const ParsedSource &source, TableData &data,
                             const std::function<void(const TableData &)> &columnsKnown, std::vector<QVariant> &values,
                             size_t &rows, const RowSink *sink) const
{
    size_t index = 0;
    int filterIndex = -1;
    if (auto error = prepare(source, data, index, filterIndex))
        return error;
    const Contents::CheckedTable &checked = m_contents->checkedTable(index).value();
    const TableDefinition &table = checked.definition;
    const auto f = static_cast<size_t>(filterIndex);
    // A whole-number filter compares the value's bytes on the row itself;
    // any other column is compared as decoded (width 0).
    const int filterWidth = filterIndex >= 0 ? wholeNumberBytes(table.columns[f].type) : 0;
    const qint64 wanted = source.filter ? source.filter->value : 0;

    columnsKnown(data);
    RowTaker taker{*m_contents, table, data, RowLayout(table, m_contents->pages->format()),
                   filterIndex, f, filterWidth, wanted, values, rows, sink, 0, {}};
    Status status;
    if (const auto indexed = taker.indexedRows(checked.pages)) {
        for (const QByteArray &row : *indexed) {
            if ((status = taker.take(row)))
                break;
        }
    } else {
        status = taker.scan(checked.pages);
    }
    if (status) {
        qCDebug(lcJet) << "table" << data.table << "of" << m_path << "is damaged:" << status->message;
        return damaged(m_path,
                       QCoreApplication::translate("lexivox::jet", "table %1: %2").arg(data.table, status->message));
    }
    return std::nullopt;
}

} // namespace lexivox::jet
