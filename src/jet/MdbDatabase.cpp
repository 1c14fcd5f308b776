#include "jet/MdbDatabase.h"

#include "core/FileKind.h"

#include "jet/JetHeader.h"
#include "jet/MdbApi.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace lexivox::jet {
namespace {

constexpr int kJet3 = 0;
constexpr int kJet4 = 1;
constexpr int kCatalogPage = 2; // MSysObjects' table definition, in every Jet file
constexpr int kSlotOffsetMask = 0x1FFF;
constexpr int kSlotDeleted = 0x4000;
constexpr int kMaxRowSlot = 1000;    // libmdb reads no slot beyond this one either
constexpr int kLongValueHeader = 12; // memo / OLE: length, flags, first pg_row, 0
constexpr int kMaxLongValueRows = 100000;

int pageSize(int version)
{
    return version == kJet3 ? 2048 : 4096;
}

quint16 le16(const unsigned char *p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

quint32 le32(const unsigned char *p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16) |
           (static_cast<quint32>(p[3]) << 24);
}

template <typename T> T readRaw(const unsigned char *p)
{
    T value;
    std::memcpy(&value, p, sizeof value); // little-endian, like every platform we build for
    return value;
}

Error damaged(const QString &path, const QString &what)
{
    return Error{ErrorKind::NotJetFile, QStringLiteral("The database file %1 is damaged: %2").arg(path, what)};
}

// Jet 3 stores text in a code page. Access writes 1252 (Western) into the header
// of Chinese files as well, so a Western or unknown code page is read as 936
// (GBK); a header that names another code page (Japanese, Korean, Big5, Thai,
// Cyrillic, ...) is believed.
QByteArray jet3Charset(int codePage)
{
    return "CP" + QByteArray::number(codePage);
}

ColumnKind kindOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return ColumnKind::Boolean;
    case MDB_BYTE:
        return ColumnKind::Byte;
    case MDB_INT:
        return ColumnKind::Integer;
    case MDB_LONGINT:
        return ColumnKind::LongInteger;
    case MDB_MONEY:
        return ColumnKind::Currency;
    case MDB_FLOAT:
        return ColumnKind::Single;
    case MDB_DOUBLE:
        return ColumnKind::Double;
    case MDB_DATETIME:
        return ColumnKind::DateTime;
    case MDB_BINARY:
        return ColumnKind::Binary;
    case MDB_TEXT:
        return ColumnKind::Text;
    case MDB_OLE:
        return ColumnKind::OleObject;
    case MDB_MEMO:
        return ColumnKind::Memo;
    case MDB_REPID:
        return ColumnKind::Guid;
    case MDB_NUMERIC:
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

// The pages a table's usage map lists, in the order libmdb's mdb_map_find_next
// gives them, read once rather than once a page. Type 0 is a bitmap inline
// after the first page's number; type 1 lists bitmap pages, each covering
// (page size - 4) * 8 pages from its place in the list. Like that walk the list
// ends at page 0. A page outside the file, a bitmap page that cannot be read or
// a map of another type ends the list as well, with that page or -1 last.
std::vector<qint64> listedPages(MdbHandle *mdb, const unsigned char *map, size_t mapBytes, qint64 pageCount)
{
    std::vector<qint64> pages;
    auto add = [&pages, pageCount](qint64 page) {
        if (page == 0)
            return false;
        pages.push_back(page);
        return page < pageCount;
    };
    if (!map || mapBytes < 1)
        return {-1};
    if (map[0] == 0) {
        if (mapBytes < 5)
            return pages;
        const qint64 first = le32(map + 1);
        for (size_t bit = 0; bit < (mapBytes - 5) * 8; ++bit) {
            if ((map[5 + bit / 8] & (1u << (bit % 8))) && !add(first + static_cast<qint64>(bit)))
                return pages;
        }
        return pages;
    }
    if (map[0] != 1)
        return {-1};
    const auto bitsPerPage = static_cast<size_t>(mdb->fmt->pg_size - 4) * 8;
    for (size_t index = 0; index < (mapBytes - 1) / 4; ++index) {
        const quint32 bitmapPage = le32(map + 1 + 4 * index);
        if (bitmapPage == 0)
            continue;
        if (bitmapPage >= pageCount || mdb_read_alt_pg(mdb, bitmapPage) != mdb->fmt->pg_size) {
            pages.push_back(-1);
            return pages;
        }
        const unsigned char *bitmap = mdb->alt_pg_buf + 4;
        for (size_t bit = 0; bit < bitsPerPage; ++bit) {
            if ((bitmap[bit / 8] & (1u << (bit % 8))) && !add(static_cast<qint64>(index * bitsPerPage + bit)))
                return pages;
        }
    }
    return pages;
}

// A row slot of a data page, read the way mdb_find_row reads it: the slot holds
// the row's offset with the deleted and lookup flags, and a row ends where the
// row of the slot before it starts (the first row at the end of the page).
bool findRow(const unsigned char *page, int pageBytes, int rowCountOffset, int slot, int &start, size_t &length)
{
    const int at = rowCountOffset + 2 + 2 * slot;
    if (slot > kMaxRowSlot || at + 2 > pageBytes)
        return false;
    start = le16(page + at);
    const int end = slot == 0 ? pageBytes : (le16(page + at - 2) & kSlotOffsetMask);
    const int offset = start & kSlotOffsetMask;
    if (offset >= pageBytes || offset > end || end > pageBytes)
        return false;
    length = static_cast<size_t>(end - offset);
    return true;
}

// Where a Byte, Integer or Long Integer column lies in each row of its table.
struct FixedInteger
{
    int offset = 0; // in the fixed area, which follows the row's column count
    int width = 1;  // bytes of the value: 1 (Byte, 0..255), 2 or 4 (signed)
    int extent = 1; // bytes the column takes (the declared size)
    int maskByte = 0;
    int maskBit = 0;
    unsigned int fixedBefore = 0; // fixed columns ahead of it, Booleans included
};

std::optional<FixedInteger> fixedIntegerColumn(const std::vector<const MdbColumn *> &columns, size_t index)
{
    const MdbColumn *column = columns[index];
    FixedInteger where;
    switch (column->col_type) {
    case MDB_BYTE:
        where.width = 1;
        break;
    case MDB_INT:
        where.width = 2;
        break;
    case MDB_LONGINT:
        where.width = 4;
        break;
    default:
        return std::nullopt;
    }
    if (!column->is_fixed || column->col_size < where.width || column->fixed_offset < 0 || column->col_num < 0)
        return std::nullopt;
    where.offset = column->fixed_offset;
    where.extent = column->col_size;
    where.maskByte = column->col_num / 8;
    where.maskBit = column->col_num % 8;
    for (size_t i = 0; i < index; ++i) {
        if (columns[i]->is_fixed)
            ++where.fixedBefore;
    }
    return where;
}

enum class FixedRead
{
    Null,
    Value,
    Damaged,
};

// The value of a fixed integer column from the bytes of one row, placed the way
// mdb_crack_row places it. A row holds as many fixed columns as its own column
// count less its variable ones: a column added after the row was written is
// NULL there. The null mask is the row's last (count + 7) / 8 bytes, the count
// of variable columns just before it (Jet 3: one byte each, Jet 4: two).
FixedRead readFixedInteger(const unsigned char *row, size_t length, bool jet3, bool hasVariableColumns,
                           const FixedInteger &column, qint64 &value)
{
    const size_t countBytes = jet3 ? 1 : 2;
    const unsigned int rowColumns = jet3 ? row[0] : le16(row);
    const size_t maskBytes = (rowColumns + 7) / 8;
    if (countBytes + maskBytes + (hasVariableColumns ? countBytes : 0) > length)
        return FixedRead::Damaged;
    const unsigned char *mask = row + length - maskBytes;
    unsigned int rowVariableColumns = 0;
    if (hasVariableColumns)
        rowVariableColumns = jet3 ? mask[-1] : le16(mask - 2);
    if (rowVariableColumns > rowColumns)
        return FixedRead::Damaged;
    if (column.fixedBefore >= rowColumns - rowVariableColumns)
        return FixedRead::Null;
    if (countBytes + static_cast<size_t>(column.offset) + static_cast<size_t>(column.extent) > length)
        return FixedRead::Damaged;
    if (static_cast<size_t>(column.maskByte) >= maskBytes || !(mask[column.maskByte] & (1u << column.maskBit)))
        return FixedRead::Null;
    const unsigned char *p = row + countBytes + column.offset;
    switch (column.width) {
    case 1:
        value = p[0];
        break;
    case 2:
        value = readRaw<qint16>(p);
        break;
    default:
        value = readRaw<qint32>(p);
        break;
    }
    return FixedRead::Value;
}

// A decimal with `scale` digits after the point from its unscaled magnitude
// (decimal digits, most significant first).
QString decimalText(bool negative, QString digits, int scale)
{
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    const bool zero = digits == QStringLiteral("0");
    if (scale > 0) {
        if (digits.size() <= scale)
            digits = QString(scale + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    return (negative && !zero) ? u'-' + digits : digits;
}

QString currencyText(qint64 unscaled)
{
    const bool negative = unscaled < 0;
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(unscaled) : static_cast<quint64>(unscaled);
    return decimalText(negative, QString::number(magnitude), 4);
}

// Numeric: a sign byte (0x80 = negative), then a 128-bit magnitude stored as four
// 32-bit little-endian words, the most significant word first.
QString numericText(const unsigned char *p, int scale)
{
    quint32 words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = le32(p + 1 + 4 * i);
    QString reversed;
    bool any = true;
    while (any) {
        quint64 remainder = 0;
        any = false;
        for (quint32 &word : words) {
            const quint64 current = (remainder << 32) | word;
            word = static_cast<quint32>(current / 10);
            remainder = current % 10;
            any = any || word != 0;
        }
        reversed.append(QChar(static_cast<char16_t>(u'0' + remainder)));
    }
    std::reverse(reversed.begin(), reversed.end());
    return decimalText((p[0] & 0x80) != 0, reversed, scale);
}

QString guidText(const unsigned char *p)
{
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(le32(p), 8, 16, QChar(u'0'))
                       .arg(le16(p + 4), 4, 16, QChar(u'0'))
                       .arg(le16(p + 6), 4, 16, QChar(u'0'));
    for (int i = 8; i < 16; ++i) {
        if (i == 10)
            text.append(u'-');
        text.append(QStringLiteral("%1").arg(uint(p[i]), 2, 16, QChar(u'0')));
    }
    return text.toUpper() + u'}';
}

// Days since 1899-12-30; the fraction is the time of day, also for dates before
// that day (-1.25 is 1899-12-29 06:00). There is no time zone in the file: the
// value is given as UTC so that no local-time rule moves it.
QDateTime dateTimeOf(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return {};
    const double whole = std::trunc(days);
    auto msecs = static_cast<qint64>(std::llround(std::fabs(days - whole) * 86400000.0));
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    if (msecs >= 86400000) {
        msecs -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)), Qt::UTC);
}

QString nonNull(QString text)
{
    // An empty text is a value, not NULL: keep it a non-null QString.
    return text.isNull() ? QStringLiteral("") : text;
}

QString jet4Text(const unsigned char *p, int size)
{
    // "FF FE" marks the compressed form: one byte per character, a 00 byte toggles
    // to two-byte characters and back. Decoded the way the readers do it.
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        QString text;
        text.reserve(size - 2);
        bool oneByte = true;
        int i = 2;
        while (i < size) {
            if (p[i] == 0) {
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                text.append(QChar(static_cast<char16_t>(p[i])));
                ++i;
            } else if (i + 1 < size) {
                text.append(QChar(static_cast<char16_t>(le16(p + i))));
                i += 2;
            } else {
                break;
            }
        }
        return nonNull(text);
    }
    QString text(size / 2, Qt::Uninitialized);
    std::memcpy(text.data(), p, static_cast<size_t>(size / 2) * 2);
    return nonNull(text);
}

} // namespace

struct MdbDatabase::Handle
{
    MdbHandle *mdb = nullptr;
    std::unique_ptr<QFile> file; // unbuffered, for the pages of a table scan
    QByteArray memory;           // or the whole file, when it is read from memory
    int version = kJet4;
    qint64 pageCount = 0;
    std::vector<MdbCatalogEntry *> tables; // user tables, owned by the handle's catalog

    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }

    // A page into libmdb's page buffer, where mdb_crack_row reads its rows. Read
    // here in one call where libmdb would ask for the size of the file before
    // every page; the pages of an encoded database go through libmdb, which
    // decodes them.
    bool readPage(qint64 page) const
    {
        const qint64 bytes = mdb->fmt->pg_size;
        if (!memory.isNull() && mdb->f->db_key == 0) {
            if (page < 0 || (page + 1) * bytes > memory.size())
                return false;
            std::memcpy(mdb->pg_buf, memory.constData() + page * bytes, static_cast<size_t>(bytes));
            mdb->cur_pg = static_cast<guint32>(page);
            mdb->cur_pos = 0;
            return true;
        }
        if (!file || mdb->f->db_key != 0)
            return mdb_read_pg(mdb, static_cast<unsigned long>(page)) == bytes;
        if (page != 0 && mdb->cur_pg == page)
            return true;
        mdb->cur_pg = 0; // the buffer holds no whole page until the read succeeds
        const qint64 offset = page * bytes;
        if (file->pos() != offset && !file->seek(offset))
            return false;
        if (file->read(reinterpret_cast<char *>(mdb->pg_buf), bytes) != bytes)
            return false;
        mdb->cur_pg = static_cast<guint32>(page);
        mdb->cur_pos = 0;
        return true;
    }

    QString text(const unsigned char *p, int size) const
    {
        if (size <= 0)
            return QStringLiteral("");
        if (version != kJet3)
            return jet4Text(p, size);
        // Through the converter set up at open (code page to UTF-8).
        QByteArray utf8(4 * size + 8, Qt::Uninitialized);
        const int length = mdb_unicode2ascii(mdb, reinterpret_cast<const char *>(p), static_cast<size_t>(size),
                                             utf8.data(), static_cast<size_t>(4 * size + 4));
        utf8.truncate(length);
        return nonNull(QString::fromUtf8(utf8));
    }

    // One row of a data page, for long values. The page goes to libmdb's second
    // page buffer, so the row being read stays where it is.
    std::optional<QByteArray> pageRow(quint32 pgRow) const
    {
        const quint32 page = pgRow >> 8;
        if (page == 0 || page >= pageCount)
            return std::nullopt;
        void *buffer = nullptr;
        int start = 0;
        size_t length = 0;
        if (mdb_find_pg_row(mdb, static_cast<int>(pgRow), &buffer, &start, &length) != 0)
            return std::nullopt;
        const auto *bytes = static_cast<const unsigned char *>(buffer);
        if (bytes[0] != MDB_PAGE_DATA || (pgRow & 0xFF) >= le16(bytes + mdb->fmt->row_count_offset))
            return std::nullopt;
        start &= kSlotOffsetMask;
        if (start + static_cast<qint64>(length) > mdb->fmt->pg_size)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(bytes) + start, static_cast<qsizetype>(length));
    }

    // Memo and OLE: the data inline after the 12-byte header, in one long-value
    // row, or in a chain of rows each starting with the next row's pg_row.
    std::optional<QByteArray> longValue(const unsigned char *p, int size) const
    {
        if (size < kLongValueHeader)
            return std::nullopt;
        const quint32 head = le32(p);
        const qsizetype length = head & 0x00FFFFFF;
        const quint32 flags = head >> 24;
        if (flags & 0x80)
            return QByteArray(reinterpret_cast<const char *>(p) + kLongValueHeader, size - kLongValueHeader);
        quint32 pgRow = le32(p + 4);
        if (flags & 0x40) {
            auto row = pageRow(pgRow);
            if (!row || row->size() < length)
                return std::nullopt;
            row->truncate(length);
            return row;
        }
        if (flags != 0)
            return std::nullopt;
        QByteArray value;
        for (int hops = 0; value.size() < length; ++hops) {
            if (pgRow == 0 || hops > kMaxLongValueRows)
                return std::nullopt;
            const auto row = pageRow(pgRow);
            if (!row || row->size() < 4)
                return std::nullopt;
            pgRow = le32(reinterpret_cast<const unsigned char *>(row->constData()));
            value.append(row->constData() + 4, std::min<qsizetype>(row->size() - 4, length - value.size()));
        }
        return value;
    }

    // The value of one cracked field; nullopt when the row is damaged.
    std::optional<QVariant> value(const MdbColumn *column, const MdbField &field) const
    {
        // A Boolean lives in the null mask itself: a clear bit is false, never NULL.
        if (column->col_type == MDB_BOOL)
            return QVariant(qint64(field.is_null ? 0 : 1));
        if (field.is_null)
            return QVariant();
        const auto *p = static_cast<const unsigned char *>(field.value);
        const int size = field.siz;
        if (size < 0 || (size > 0 && !p))
            return std::nullopt;
        auto needs = [size](int bytes) { return size >= bytes; };
        switch (column->col_type) {
        case MDB_BYTE:
            return needs(1) ? std::optional<QVariant>(qint64(p[0])) : std::nullopt;
        case MDB_INT:
            return needs(2) ? std::optional<QVariant>(qint64(readRaw<qint16>(p))) : std::nullopt;
        case MDB_LONGINT:
            return needs(4) ? std::optional<QVariant>(qint64(readRaw<qint32>(p))) : std::nullopt;
        case MDB_MONEY:
            return needs(8) ? std::optional<QVariant>(currencyText(readRaw<qint64>(p))) : std::nullopt;
        case MDB_FLOAT:
            return needs(4) ? std::optional<QVariant>(double(readRaw<float>(p))) : std::nullopt;
        case MDB_DOUBLE:
            return needs(8) ? std::optional<QVariant>(readRaw<double>(p)) : std::nullopt;
        case MDB_DATETIME:
            return needs(8) ? std::optional<QVariant>(dateTimeOf(readRaw<double>(p))) : std::nullopt;
        case MDB_REPID:
            return needs(16) ? std::optional<QVariant>(guidText(p)) : std::nullopt;
        case MDB_NUMERIC:
            return needs(17) ? std::optional<QVariant>(numericText(p, column->col_scale)) : std::nullopt;
        case MDB_TEXT:
            return QVariant(text(p, size));
        case MDB_MEMO: {
            const auto bytes = longValue(p, size);
            if (!bytes)
                return std::nullopt;
            return QVariant(
                text(reinterpret_cast<const unsigned char *>(bytes->constData()), static_cast<int>(bytes->size())));
        }
        case MDB_OLE: {
            auto bytes = longValue(p, size);
            if (!bytes)
                return std::nullopt;
            return QVariant(bytes->isNull() ? QByteArray("", 0) : *bytes);
        }
        default: // Binary, and anything newer than Jet 4: the bytes as stored
            return QVariant(QByteArray(reinterpret_cast<const char *>(p), size));
        }
    }
};

MdbDatabase::MdbDatabase(QString path, qint64 pageCount, int version, int codePage, QByteArray memory)
    : m_path(std::move(path)), m_handle(std::make_unique<Handle>())
{
    m_handle->version = version;
    m_handle->pageCount = pageCount;
    m_handle->memory = std::move(memory);
    if (m_handle->memory.isNull())
        m_handle->mdb = mdb_open(QFile::encodeName(m_path).constData(), MDB_NOFLAGS);
    else // libmdb only reads the buffer
        m_handle->mdb = mdb_open_buffer(const_cast<char *>(m_handle->memory.constData()),
                                        static_cast<size_t>(m_handle->memory.size()), MDB_NOFLAGS);
    if (!m_handle->mdb)
        return;
    // libmdb chose its converters at open from the header and from MDBICONV /
    // MDB_JET3_CHARSET in the environment. Names must come out as UTF-8 in the
    // code page chosen above whatever the environment says, so replace them.
    // UTF-16 rather than UCS-2 keeps characters beyond the BMP in Jet 4 names.
    const QByteArray fileCharset = version == kJet3 ? jet3Charset(codePage) : QByteArrayLiteral("UTF-16LE");
    mdb_iconv_close(m_handle->mdb);
    m_handle->mdb->iconv_in = iconv_open("UTF-8", fileCharset.constData());
    m_handle->mdb->iconv_out = iconv_open(fileCharset.constData(), "UTF-8");
}

MdbDatabase::~MdbDatabase() = default;

namespace {

// The header of a file of `size` bytes that starts with `head`, checked before
// libmdb sees the file, which would otherwise write warnings to stderr.
Result<JetHeaderInfo> checkedHeader(const QString &path, const QByteArray &head, qint64 size, const QString &password)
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
    // libmdb opens any file without asking for its password: compare it here.
    if (header.value().password != password)
        return Error{ErrorKind::WrongPassword, QStringLiteral("wrong library password for %1").arg(path)};
    const int page = pageSize(version);
    if (size % page != 0 || size < (kCatalogPage + 1) * page)
        return damaged(path, QStringLiteral("it is cut short (%1 bytes is not a whole number of pages)").arg(size));
    return header;
}

} // namespace

Result<std::unique_ptr<MdbDatabase>> MdbDatabase::open(const QString &path, const QString &password, int jet3CodePage)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Error{ErrorKind::MissingFile, QStringLiteral("The database file %1 does not exist").arg(path)};
    // Never opened when it is no file: a FIFO or a device would be read forever.
    if (const QString what = whatIsNotAFile(path); !what.isEmpty())
        return Error{ErrorKind::Unreadable, QStringLiteral("The database file %1 is %2, not a file").arg(path, what)};
    // Only the header and the catalog page's type are read here; the rest is
    // read page by page when the tables are read, by libmdb and by the table
    // scan through this same handle, kept until the database is closed.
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
    auto header = checkedHeader(path, head, size, password);
    if (!header)
        return header.error();
    const int version = header.value().version;
    const int page = pageSize(version);
    char catalogType = 0;
    if (!file->seek(qint64(kCatalogPage) * page) || file->read(&catalogType, 1) != 1)
        return unreadable();
    if (catalogType != char(MDB_PAGE_TABLE))
        return damaged(path, QStringLiteral("it has no catalog"));
    const int codePage = jet3CodePage != 0 ? jet3CodePage : jet3TextCodePage(header.value().codePage);
    std::unique_ptr<MdbDatabase> database(new MdbDatabase(path, size / page, version, codePage, QByteArray()));
    database->m_handle->file = std::move(file);
    return finishOpen(std::move(database));
}

Result<std::unique_ptr<MdbDatabase>> MdbDatabase::openInMemory(const QByteArray &bytes, const QString &name,
                                                               const QString &password, int jet3CodePage)
{
    auto header = checkedHeader(name, bytes.left(kJetHeaderBytes), bytes.size(), password);
    if (!header)
        return header.error();
    const int version = header.value().version;
    const int page = pageSize(version);
    if (bytes[qsizetype(kCatalogPage) * page] != char(MDB_PAGE_TABLE))
        return damaged(name, QStringLiteral("it has no catalog"));
    const int codePage = jet3CodePage != 0 ? jet3CodePage : jet3TextCodePage(header.value().codePage);
    std::unique_ptr<MdbDatabase> database(new MdbDatabase(name, bytes.size() / page, version, codePage, bytes));
    return finishOpen(std::move(database));
}

Result<std::unique_ptr<MdbDatabase>> MdbDatabase::finishOpen(std::unique_ptr<MdbDatabase> database)
{
    MdbHandle *mdb = database->m_handle->mdb;
    if (!mdb || mdb->iconv_in == reinterpret_cast<iconv_t>(-1))
        return Error{ErrorKind::NotJetFile,
                     QStringLiteral("The database file %1 cannot be opened as a Jet database").arg(database->m_path)};
    GPtrArray *catalog = mdb_read_catalog(mdb, MDB_TABLE);
    if (!catalog)
        return damaged(database->m_path, QStringLiteral("its catalog cannot be read"));
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (mdb_is_user_table(entry))
            database->m_handle->tables.push_back(entry);
    }
    return database;
}

QStringList MdbDatabase::userTables() const
{
    QStringList names;
    for (const MdbCatalogEntry *entry : m_handle->tables)
        names.append(QString::fromUtf8(entry->object_name));
    return names;
}

Result<TableData> MdbDatabase::read(const ParsedSource &source) const
{
    // The exact name first; Jet itself ignores ASCII case in names.
    const QStringList names = userTables();
    qsizetype index = names.indexOf(source.table);
    for (qsizetype i = 0; index < 0 && i < names.size(); ++i) {
        if (sameNameIgnoringAsciiCase(names[i], source.table))
            index = i;
    }
    if (index < 0) {
        if (!source.plainName)
            return Error{ErrorKind::MalformedSource,
                         QStringLiteral("The recordset source \"%1\" for %2 is neither a table name nor "
                                        "\"select * from TABLE where COLUMN = INTEGER\"")
                             .arg(source.table, m_path)};
        return Error{ErrorKind::NoSuchTable, QStringLiteral("There is no table %1 in %2").arg(source.table, m_path)};
    }

    TableData data;
    data.table = names[index];
    MdbHandle *mdb = m_handle->mdb;
    MdbTableDef *table = mdb_read_table(m_handle->tables[static_cast<size_t>(index)]);
    if (!table)
        return damaged(m_path, QStringLiteral("the definition of table %1 cannot be read").arg(data.table));
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> tableGuard(table, mdb_free_tabledef);
    if (!mdb_read_columns(table) || table->columns->len != table->num_cols)
        return damaged(m_path, QStringLiteral("the columns of table %1 cannot be read").arg(data.table));

    std::vector<const MdbColumn *> columns;
    int filterIndex = -1;
    for (guint i = 0; i < table->num_cols; ++i) {
        const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i));
        columns.push_back(column);
        data.columns.push_back(ColumnInfo{QString::fromUtf8(column->name), kindOf(column->col_type)});
        if (source.filter && filterIndex < 0 &&
            sameNameIgnoringAsciiCase(data.columns.back().name, source.filter->column))
            filterIndex = static_cast<int>(i);
    }
    if (source.filter) {
        if (filterIndex < 0)
            return Error{
                ErrorKind::NoSuchColumn,
                QStringLiteral("Table %1 of %2 has no column %3").arg(data.table, m_path, source.filter->column)};
        if (!filterable(data.columns[static_cast<size_t>(filterIndex)].kind))
            return Error{ErrorKind::MalformedSource,
                         QStringLiteral("Column %1 of table %2 in %3 holds no numbers and cannot be compared with %4")
                             .arg(data.columns[static_cast<size_t>(filterIndex)].name, data.table, m_path)
                             .arg(source.filter->value)};
    }
    auto matches = [&source](const QVariant &value, ColumnKind kind, int scale) {
        const qint64 wanted = source.filter->value;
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
    };

    // A Byte, Integer or Long Integer filter is tested on the bytes of the row,
    // and only the rows that pass it are cracked.
    const auto fixedFilter =
        filterIndex >= 0 ? fixedIntegerColumn(columns, static_cast<size_t>(filterIndex)) : std::nullopt;
    const bool jet3 = m_handle->version == kJet3;
    const bool hasVariableColumns = table->num_var_cols > 0;
    auto rowDamaged = [&](qint64 row) {
        return damaged(m_path, QStringLiteral("row %1 of table %2 cannot be read").arg(row).arg(data.table));
    };
    auto cellDamaged = [&](int column, qint64 row) {
        return damaged(m_path, QStringLiteral("column %1 of row %2 of table %3 cannot be read")
                                   .arg(data.columns[static_cast<size_t>(column)].name)
                                   .arg(row)
                                   .arg(data.table));
    };

    // The same walk as libmdb's own table scan (pages from the usage map, row
    // slots in order, deleted slots skipped), done here so that a page beyond the
    // end of the file is an error rather than a silent end of the table, and so
    // that NULL is told from an empty text and values come from their bytes.
    std::vector<MdbField> fields(table->num_cols);
    const int pageBytes = static_cast<int>(mdb->fmt->pg_size);
    const int rowCountOffset = mdb->fmt->row_count_offset;
    const auto tablePage = static_cast<long>(m_handle->tables[static_cast<size_t>(index)]->table_pg);
    qint64 rowNumber = 0;
    for (const qint64 page : listedPages(mdb, table->usage_map, table->map_sz, m_handle->pageCount)) {
        if (page < 0 || page >= m_handle->pageCount)
            return damaged(m_path, QStringLiteral("the page list of table %1 is broken").arg(data.table));
        if (!m_handle->readPage(page))
            return damaged(m_path, QStringLiteral("page %1 of table %2 cannot be read").arg(page).arg(data.table));
        // libmdb passes over listed pages that belong to another object; so do we.
        if (mdb->pg_buf[0] != MDB_PAGE_DATA || mdb_get_int32(mdb->pg_buf, 4) != tablePage)
            continue;
        const int slotCount = le16(mdb->pg_buf + rowCountOffset);
        for (int slot = 0; slot < slotCount; ++slot) {
            int start = 0;
            size_t length = 0;
            if (!findRow(mdb->pg_buf, pageBytes, rowCountOffset, slot, start, length))
                return damaged(m_path, QStringLiteral("a row slot of table %1 after row %2 points outside its page")
                                           .arg(data.table)
                                           .arg(rowNumber));
            if (start & kSlotDeleted)
                continue;
            ++rowNumber;
            start &= kSlotOffsetMask;
            const int minimum = (jet3 ? 1 : 2) + 1;
            if (length < static_cast<size_t>(minimum))
                return rowDamaged(rowNumber);

            if (fixedFilter) {
                qint64 value = 0;
                switch (readFixedInteger(mdb->pg_buf + start, length, jet3, hasVariableColumns, *fixedFilter, value)) {
                case FixedRead::Damaged:
                    return rowDamaged(rowNumber);
                case FixedRead::Null:
                    continue; // NULL equals nothing
                case FixedRead::Value:
                    if (value != source.filter->value)
                        continue;
                    break;
                }
            }
            if (mdb_crack_row(table, start, length, fields.data()) < 0)
                return rowDamaged(rowNumber);

            auto cell = [&](int i) -> std::optional<QVariant> {
                return m_handle->value(columns[static_cast<size_t>(i)], fields[static_cast<size_t>(i)]);
            };
            std::optional<QVariant> filterValue;
            if (filterIndex >= 0 && !fixedFilter) {
                filterValue = cell(filterIndex);
                if (!filterValue)
                    return cellDamaged(filterIndex, rowNumber);
                if (!matches(*filterValue, data.columns[static_cast<size_t>(filterIndex)].kind,
                             columns[static_cast<size_t>(filterIndex)]->col_scale))
                    continue;
            }
            std::vector<QVariant> row;
            row.reserve(columns.size());
            for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
                if (i == filterIndex && filterValue) {
                    row.push_back(std::move(*filterValue));
                    continue;
                }
                auto value = cell(i);
                if (!value)
                    return cellDamaged(i, rowNumber);
                row.push_back(std::move(*value));
            }
            data.rows.push_back(std::move(row));
        }
    }
    return data;
}

} // namespace lexivox::jet
