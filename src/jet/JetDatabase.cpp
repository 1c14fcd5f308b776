#include "jet/JetDatabase.h"

#include "core/FileKind.h"

#include "jet/JetHeader.h"
#include "jet/JetPages.h"
#include "jet/Catalog.h"
#include "jet/RowLayout.h"
#include "jet/TableDefinition.h"
#include "jet/TableScan.h"
#include "jet/UsageMap.h"
#include "jet/JetValues.h"
#include "jet/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

namespace lexivox::jet {
namespace {

constexpr int kJet3 = 0;
constexpr int kJet4 = 1;
constexpr int kMaxLongValueRows = 100000;
// How much of a Jet 3 file's text is looked at to choose its code page (it is
// chosen at every open): at most this many bytes, and no more once this many
// high bytes or GB2312 pairs were seen.
constexpr qint64 kCodePageSampleBytes = 1 << 18;
constexpr qint64 kCodePageEnoughSequences = 512;

Error damaged(const QString &path, const QString &what)
{
    return Error{ErrorKind::NotJetFile, QStringLiteral("The database file %1 is damaged: %2").arg(path, what)};
}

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

struct JetDatabase::Contents
{
    std::unique_ptr<PageReader> pages;
    int version = kJet4;
    JetHeaderInfo header;
    CodePageChoice codePage{0, QStringLiteral("Unicode (a Jet 4 file)")};
    mutable QStringDecoder decoder;
    std::vector<CatalogEntry> tables; // user tables, in catalog order
    QStringList names;
    // Each user table's definition and page list, read and checked when the
    // table is first needed: a damaged table costs that table only.
    struct CheckedTable
    {
        TableDefinition definition;
        std::vector<qint64> pages;
    };
    mutable std::vector<std::optional<Result<CheckedTable>>> checked;

    const Result<CheckedTable> &checkedTable(size_t index) const
    {
        std::optional<Result<CheckedTable>> &slot = checked[index];
        if (!slot) {
            auto table = readTableDefinition(*pages, tables[index].tablePage);
            auto map = table ? rowAt(*pages, table.value().usageMap) : Result<QByteArray>(table.error());
            auto listed = map ? usageMapPages(map.value(), *pages) : Result<std::vector<qint64>>(map.error());
            if (listed)
                slot.emplace(CheckedTable{std::move(table).value(), std::move(listed).value()});
            else
                slot.emplace(listed.error());
        }
        return *slot;
    }

    QString text(QByteArrayView bytes) const
    {
        if (version != kJet3)
            return jet4Text(bytes);
        if (bytes.isEmpty())
            return QStringLiteral("");
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && static_cast<uchar>(c) < 0x80;
        if (ascii)
            return QString::fromLatin1(bytes);
        decoder.resetState();
        QString decoded = decoder.decode(bytes);
        return decoded.isNull() ? QStringLiteral("") : decoded;
    }

    // Memo and OLE: inline after the 12-byte head, in one long-value row, or
    // in a chain of rows each starting with the next row's pointer.
    std::optional<QByteArray> longValue(QByteArrayView field) const
    {
        const auto head = longValueHead(field);
        if (!head)
            return std::nullopt;
        if (head->where == LongValueHead::Where::Inline)
            return field.sliced(kLongValueHeadBytes, head->length).toByteArray();
        if (head->where == LongValueHead::Where::OneRow) {
            auto row = rowAt(*pages, head->pageRow);
            if (!row || row.value().size() < head->length)
                return std::nullopt;
            QByteArray bytes = std::move(row).value();
            bytes.truncate(head->length);
            return bytes;
        }
        QByteArray value;
        quint32 pageRow = head->pageRow;
        for (int hops = 0; value.size() < head->length; ++hops) {
            if (pageRow == 0 || hops > kMaxLongValueRows)
                return std::nullopt;
            const auto row = rowAt(*pages, pageRow);
            if (!row || row.value().size() < 4)
                return std::nullopt;
            pageRow = qFromLittleEndian<quint32>(row.value().constData());
            value.append(row.value().constData() + 4,
                         std::min<qsizetype>(row.value().size() - 4, head->length - value.size()));
        }
        return value;
    }

    // The value of one column of a cracked row; nullopt when the row is damaged.
    std::optional<QVariant> value(const ColumnDefinition &column, const FieldPlace &place, QByteArrayView row) const
    {
        // A Boolean lives in the null mask itself: a clear bit is false, never NULL.
        if (column.type == kTypeBoolean)
            return QVariant(qint64(place.present ? 1 : 0));
        if (!place.present)
            return QVariant();
        const QByteArrayView bytes = row.sliced(place.start, place.length);
        auto needs = [&bytes](qsizetype size) { return bytes.size() >= size; };
        switch (column.type) {
        case kTypeByte:
            return needs(1) ? std::optional<QVariant>(qint64(static_cast<uchar>(bytes[0]))) : std::nullopt;
        case kTypeInteger:
            return needs(2) ? std::optional<QVariant>(qint64(little<qint16>(bytes))) : std::nullopt;
        case kTypeLongInteger:
            return needs(4) ? std::optional<QVariant>(qint64(little<qint32>(bytes))) : std::nullopt;
        case kTypeCurrency:
            return needs(8) ? std::optional<QVariant>(currencyText(little<qint64>(bytes))) : std::nullopt;
        case kTypeSingle:
            return needs(4) ? std::optional<QVariant>(double(little<float>(bytes))) : std::nullopt;
        case kTypeDouble:
            return needs(8) ? std::optional<QVariant>(little<double>(bytes)) : std::nullopt;
        case kTypeDateTime:
            return needs(8) ? std::optional<QVariant>(dateTimeOf(little<double>(bytes))) : std::nullopt;
        case kTypeGuid: {
            const auto text = guidText(bytes);
            return text ? std::optional<QVariant>(*text) : std::nullopt;
        }
        case kTypeNumeric: {
            const auto text = numericText(bytes, column.scale);
            return text ? std::optional<QVariant>(*text) : std::nullopt;
        }
        case kTypeText:
            return QVariant(text(bytes));
        case kTypeMemo: {
            const auto data = longValue(bytes);
            if (!data)
                return std::nullopt;
            return QVariant(text(*data));
        }
        case kTypeOle: {
            auto data = longValue(bytes);
            if (!data)
                return std::nullopt;
            return QVariant(data->isNull() ? QByteArray("", 0) : *data);
        }
        default: // Binary, and anything newer than Jet 4: the bytes as stored
            return QVariant(bytes.toByteArray());
        }
    }

    // What the text of a Jet 3 file says about its code page: the catalog's
    // names, then each user table's column names and text values, up to a limit.
    HighByteCount sampleText() const
    {
        HighByteCount count;
        qint64 budget = kCodePageSampleBytes;
        auto add = [&count, &budget](QByteArrayView bytes) {
            count.add(bytes);
            budget -= bytes.size();
            if (count.gbPairs + count.otherHighBytes >= kCodePageEnoughSequences)
                budget = 0;
        };
        for (const CatalogEntry &entry : catalog)
            add(entry.rawName);
        std::vector<FieldPlace> places;
        for (const CatalogEntry &entry : tables) {
            if (budget <= 0)
                break;
            const auto table = readTableDefinition(*pages, entry.tablePage);
            if (!table)
                continue; // reported when the table is read
            std::vector<size_t> textColumns;
            for (size_t i = 0; i < table.value().columns.size(); ++i) {
                add(table.value().columns[i].rawName);
                const int type = table.value().columns[i].type;
                if (type == kTypeText || type == kTypeMemo)
                    textColumns.push_back(i);
            }
            if (textColumns.empty())
                continue;
            const RowCracker cracker(table.value(), pages->format());
            const Status stopped = scanRows(*pages, table.value(), [&](QByteArrayView row) -> Status {
                if (budget <= 0)
                    return Error{ErrorKind::InvalidValue, QString()}; // enough seen
                if (!cracker.crack(row, places))
                    return std::nullopt;
                for (const size_t i : textColumns) {
                    if (!places[i].present)
                        continue;
                    const QByteArrayView field = row.sliced(places[i].start, places[i].length);
                    if (table.value().columns[i].type == kTypeText) {
                        add(field);
                    } else if (const auto memo = longValue(field)) {
                        add(*memo);
                    }
                }
                return std::nullopt;
            });
            ignoreError(stopped, "a damaged table is reported when it is read; what was seen still counts");
        }
        return count;
    }

    std::vector<CatalogEntry> catalog;
};

JetDatabase::JetDatabase(QString path, std::unique_ptr<Contents> contents)
    : m_path(std::move(path)), m_contents(std::move(contents))
{
}

JetDatabase::~JetDatabase() = default;

namespace {

// The header of a file of `size` bytes that starts with `head`.
Result<JetHeaderInfo> checkedHeader(const QString &path, const QByteArray &head, qint64 size)
{
    auto header = decodeJetHeader(head, path);
    if (!header)
        return header.error();
    const int version = header.value().version;
    if (version != kJet3 && version != kJet4)
        return Error{ErrorKind::NotJetFile,
                     QStringLiteral("The database file %1 is an Access 2007 or later database, not a Jet 3 or "
                                    "Jet 4 database")
                         .arg(path)};
    const qint64 page = (version == kJet3 ? JetFormat::jet3Format() : JetFormat::jet4()).pageSize;
    const int jet = version == kJet3 ? 3 : 4;
    const qint64 least = (kCatalogPage + 1) * page; // the header, one page, the catalog
    if (size < least)
        return damaged(path, QStringLiteral("it is %1 bytes long, shorter than the %2 bytes (%3 pages of %4 bytes) of "
                                            "the smallest Jet %5 file: it is cut short")
                                 .arg(size)
                                 .arg(least)
                                 .arg(kCatalogPage + 1)
                                 .arg(page)
                                 .arg(jet));
    if (size % page != 0)
        return damaged(path, QStringLiteral("it is %1 bytes long, but a Jet %2 file is a whole number of pages of %3 "
                                            "bytes (here %4 or %5 bytes): it is cut short, or %6 too long")
                                 .arg(size)
                                 .arg(jet)
                                 .arg(page)
                                 .arg(size / page * page)
                                 .arg(size / page * page + page)
                                 .arg(size % page == 1 ? QStringLiteral("1 byte")
                                                       : QStringLiteral("%1 bytes").arg(size % page)));
    return header;
}

Error wrongPassword(const QString &path)
{
    return Error{ErrorKind::WrongPassword, QStringLiteral("wrong library password for %1").arg(path)};
}

} // namespace

Result<std::unique_ptr<JetDatabase>> JetDatabase::open(const QString &path, const QString &password, int jet3CodePage)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Error{ErrorKind::MissingFile, QStringLiteral("The database file %1 does not exist").arg(path)};
    // Never opened when it is no file: a FIFO or a device would be read forever.
    if (const QString what = whatIsNotAFile(path); !what.isEmpty())
        return Error{ErrorKind::Unreadable, QStringLiteral("The database file %1 is %2, not a file").arg(path, what)};
    // Pages are read on demand through this handle, kept until the database is closed.
    auto file = std::make_unique<QFile>(path);
    auto unreadable = [&path, &file] {
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("Cannot read the database file %1: %2").arg(path, file->errorString())};
    };
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return unreadable();
    const qint64 size = file->size();
    const QByteArray head = file->read(kJetHeaderBytes);
    if (file->error() != QFileDevice::NoError)
        return unreadable();
    auto header = checkedHeader(path, head, size);
    if (!header)
        return header.error();
    auto contents = std::make_unique<Contents>();
    contents->version = header.value().version;
    const JetFormat &format = contents->version == kJet3 ? JetFormat::jet3Format() : JetFormat::jet4();
    contents->pages = std::make_unique<PageReader>(std::move(file), size, format, header.value().databaseKey);
    contents->header = std::move(header).value();
    return finishOpen(path, std::move(contents), password, jet3CodePage);
}

Result<std::unique_ptr<JetDatabase>> JetDatabase::openInMemory(const QByteArray &bytes, const QString &name,
                                                               const QString &password, int jet3CodePage)
{
    auto header = checkedHeader(name, bytes.left(kJetHeaderBytes), bytes.size());
    if (!header)
        return header.error();
    auto contents = std::make_unique<Contents>();
    contents->version = header.value().version;
    const JetFormat &format = contents->version == kJet3 ? JetFormat::jet3Format() : JetFormat::jet4();
    contents->pages = std::make_unique<PageReader>(bytes, format, header.value().databaseKey);
    contents->header = std::move(header).value();
    return finishOpen(name, std::move(contents), password, jet3CodePage);
}

Result<std::unique_ptr<JetDatabase>> JetDatabase::finishOpen(QString path, std::unique_ptr<Contents> contents,
                                                             const QString &password, int jet3CodePage)
{
    // Like the database engine: a file without a password opens whatever password is given.
    const JetHeaderInfo &header = contents->header;
    const bool jet3 = contents->version == kJet3;
    const QByteArray &jet3Password = header.jet3PasswordBytes;
    bool jet3PasswordAscii = true;
    for (const char c : jet3Password)
        jet3PasswordAscii = jet3PasswordAscii && static_cast<uchar>(c) < 0x80;
    if (!jet3 && !header.password.isEmpty() && header.password != password)
        return wrongPassword(path);
    if (jet3 && jet3PasswordAscii && !jet3Password.isEmpty() && QString::fromLatin1(jet3Password) != password)
        return wrongPassword(path);

    auto catalog = readCatalog(*contents->pages);
    if (!catalog)
        return damaged(path, catalog.error().message);
    contents->catalog = std::move(catalog).value();
    for (const CatalogEntry &entry : contents->catalog) {
        if (entry.isUserTable())
            contents->tables.push_back(entry);
    }

    if (jet3) {
        contents->codePage = chooseJet3CodePage(header.codePage, contents->sampleText(), jet3CodePage);
        QByteArray codec = codecNameForCodePage(contents->codePage.codePage);
        if (codec.isEmpty())
            return Error{ErrorKind::InvalidValue, QStringLiteral("Code page %1 for %2 is not one this program knows")
                                                      .arg(contents->codePage.codePage)
                                                      .arg(path)};
        contents->decoder = QStringDecoder(codec.constData());
        if (!contents->decoder.isValid())
            return Error{
                ErrorKind::InvalidValue,
                QStringLiteral("Code page %1 for %2 cannot be read here").arg(contents->codePage.codePage).arg(path)};
        qCDebug(lcJet) << "Jet 3 file" << path << "read in" << contents->codePage.reason;
        if (!jet3PasswordAscii && contents->text(jet3Password) != password)
            return wrongPassword(path);
    }
    for (const CatalogEntry &entry : contents->tables)
        contents->names.append(contents->text(entry.rawName));
    contents->checked.resize(contents->tables.size());
    qCDebug(lcJet) << "opened" << path << (jet3 ? "(Jet 3)" : "(Jet 4)") << contents->pages->pageCount() << "pages"
                   << (contents->pages->encrypted() ? "encrypted" : "") << contents->names.size() << "user tables";
    return std::unique_ptr<JetDatabase>(new JetDatabase(std::move(path), std::move(contents)));
}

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
        return damaged(m_path,
                       QStringLiteral("table %1: %2").arg(m_contents->names[index], checked.error().message));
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
        return Error{ErrorKind::NoSuchTable, QStringLiteral("There is no table %1 in %2").arg(table, m_path)};
    const auto &checked = m_contents->checkedTable(size_t(index));
    if (!checked)
        return damaged(m_path, QStringLiteral("table %1: %2").arg(m_contents->names[index], checked.error().message));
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

// The bytes of a whole-number column compared on the row itself (0: the
// column is compared as decoded).
int rawWidth(int type)
{
    switch (type) {
    case kTypeByte:
        return 1;
    case kTypeInteger:
        return 2;
    case kTypeLongInteger:
        return 4;
    default:
        return 0;
    }
}

// Why row `number` cannot be read, in crackRow's words.
Error rowError(QByteArrayView row, const TableDefinition &table, const JetFormat &format, qint64 number)
{
    std::vector<FieldPlace> places;
    const Status why = crackRow(row, table, format, places);
    return Error{ErrorKind::NotJetFile,
                 QStringLiteral("row %1 cannot be read (%2)").arg(number).arg(why ? why->message : QString())};
}

Error cellError(const QString &column, qint64 row)
{
    return Error{ErrorKind::NotJetFile, QStringLiteral("column %1 of row %2 cannot be read").arg(column).arg(row)};
}

} // namespace

Status JetDatabase::prepare(const ParsedSource &source, TableData &data, size_t &index, int &filterIndex) const
{
    const qsizetype found = tableIndex(source.table);
    if (found < 0) {
        if (!source.plainName)
            return Error{ErrorKind::MalformedSource,
                         QStringLiteral("The recordset source \"%1\" for %2 is neither a table name nor "
                                        "\"select * from TABLE where COLUMN = INTEGER\"")
                             .arg(source.table, m_path)};
        return Error{ErrorKind::NoSuchTable, QStringLiteral("There is no table %1 in %2").arg(source.table, m_path)};
    }
    index = size_t(found);
    data.table = m_contents->names[found];
    const auto &checked = m_contents->checkedTable(index);
    if (!checked)
        return damaged(m_path, QStringLiteral("table %1: %2").arg(data.table, checked.error().message));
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
                     QStringLiteral("Table %1 of %2 has no column %3").arg(data.table, m_path, source.filter->column)};
    if (!filterable(data.columns[static_cast<size_t>(filterIndex)].kind))
        return Error{ErrorKind::MalformedSource,
                     QStringLiteral("Column %1 of table %2 in %3 holds no numbers and cannot be compared with %4")
                         .arg(data.columns[static_cast<size_t>(filterIndex)].name, data.table, m_path)
                         .arg(source.filter->value)};
    return std::nullopt;
}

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
    const int filterWidth = filterIndex >= 0 ? rawWidth(table.columns[f].type) : 0;
    const qint64 wanted = source.filter ? source.filter->value : 0;

    columnsKnown(data);
    const JetFormat &format = m_contents->pages->format();
    const RowCracker cracker(table, format);
    qint64 rowNumber = 0;
    std::vector<FieldPlace> places;
    const size_t columnCount = table.columns.size();
    const auto take = [&](QByteArrayView row) -> Status {
        if (sink)
            values.clear();
        std::optional<QVariant> filterValue;
        if (filterIndex >= 0 && filterWidth == 0) {
            // A filter compared on the decoded value: the row is checked
            // whole, but only the filter column is found and decoded before
            // the row is known to pass.
            FieldPlace place;
            if (!cracker.check(row, f, place))
                return rowError(row, table, format, rowNumber);
            filterValue = m_contents->value(table.columns[f], place, row);
            if (!filterValue)
                return cellError(data.columns[f].name, rowNumber);
            if (!decodedEquals(*filterValue, data.columns[f].kind, table.columns[f].scale, wanted))
                return std::nullopt;
        }
        if (!cracker.crack(row, places))
            return rowError(row, table, format, rowNumber);
        if (filterWidth > 0) {
            // A whole-number column is compared on the row's bytes; NULL equals nothing.
            if (!places[f].present)
                return std::nullopt;
            if (places[f].length < filterWidth)
                return cellError(data.columns[f].name, rowNumber);
            if (wholeNumberAt(bytesOf(row) + places[f].start, filterWidth) != wanted)
                return std::nullopt;
        }
        if (sink)
            values.reserve(columnCount); // kept from row to row
        for (size_t i = 0; i < columnCount; ++i) {
            if (filterValue && i == f) {
                values.push_back(std::move(*filterValue));
                continue;
            }
            auto value = m_contents->value(table.columns[i], places[i], row);
            if (!value)
                return cellError(data.columns[i].name, rowNumber);
            values.push_back(std::move(*value));
        }
        ++rows;
        return sink ? (*sink)(values) : Status{};
    };
    // With a whole-number filter the scanner passes over the sound rows of
    // other values itself; only the others come here.
    const Status status =
        filterWidth > 0 ? scanRows(*m_contents->pages, table, checked.pages, RawEquals{f, filterWidth, wanted},
                                   [&](QByteArrayView row, qint64 number) {
                                       rowNumber = number;
                                       return take(row);
                                   })
                        : scanRows(*m_contents->pages, table, checked.pages, [&](QByteArrayView row) {
                              ++rowNumber;
                              return take(row);
                          });
    if (status) {
        qCDebug(lcJet) << "table" << data.table << "of" << m_path << "is damaged:" << status->message;
        return damaged(m_path, QStringLiteral("table %1: %2").arg(data.table, status->message));
    }
    return std::nullopt;
}

} // namespace lexivox::jet
