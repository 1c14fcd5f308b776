#include "jet/Jet4Rows.h"

#include <QCoreApplication>
#include <QSet>

#include <bit>
#include <cstring>
#include <limits>

namespace lexivox::jet::writer {
namespace {

constexpr int kMaxRowSize = 4060;
constexpr int kMaxColumns = 255;   // readers take the low byte of col_num
constexpr int kMaxNameLength = 64; // what Access allows for table and column names

// Encodes one row at the end of `out`:
//   u16 column count | fixed area | variable data | [eod, offsets n-1..0, n] | null mask
// with the trailer's offsets only when the table has variable-length columns.
class RowEncoder
{
public:
    explicit RowEncoder(const TableLayout &layout) : m_layout(layout)
    {
        m_varOffsets.resize(static_cast<size_t>(layout.varCount));
    }

    Status append(const std::vector<QVariant> &values, qsizetype rowNumber, QByteArray &out)
    {
        const auto &cols = m_layout.columns;
        const int ncols = static_cast<int>(cols.size());
        if (values.size() != cols.size())
            return invalid(QCoreApplication::translate("lexivox::jet", "Table %1, row %2: %3 values for %4 columns")
                               .arg(quoted(m_layout.name))
                               .arg(rowNumber)
                               .arg(values.size())
                               .arg(ncols));

        const qsizetype start = out.size();
        const int maskBytes = (ncols + 7) / 8;
        char mask[(kMaxColumns + 7) / 8] = {};
        append16(out, static_cast<std::uint16_t>(ncols));
        out.append(m_layout.fixedSize, '\0');

        for (int i = 0; i < ncols; ++i) {
            const ColumnLayout &col = cols[static_cast<size_t>(i)];
            const QVariant &v = values[static_cast<size_t>(i)];
            if (col.varIndex >= 0)
                m_varOffsets[static_cast<size_t>(col.varIndex)] = static_cast<int>(out.size() - start);
            // A QVariant holding a QString is text even when the string is null; only
            // a null variant is NULL.
            if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString))
                continue;
            mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
            if (auto error = encodeValue(col, v, rowNumber, out, start))
                return error;
        }

        if (m_layout.varCount > 0) {
            append16(out, static_cast<std::uint16_t>(out.size() - start));
            for (int k = m_layout.varCount - 1; k >= 0; --k)
                append16(out, static_cast<std::uint16_t>(m_varOffsets[static_cast<size_t>(k)]));
            append16(out, static_cast<std::uint16_t>(m_layout.varCount));
        }
        out.append(mask, maskBytes);

        if (out.size() - start > kMaxRowSize)
            return invalid(
                QCoreApplication::translate(
                    "lexivox::jet", "Table %1, row %2: the row takes %3 bytes, more than the %4 a page row holds")
                    .arg(quoted(m_layout.name))
                    .arg(rowNumber)
                    .arg(out.size() - start)
                    .arg(kMaxRowSize));
        return std::nullopt;
    }

private:
    Status encodeValue(const ColumnLayout &col, const QVariant &v, qsizetype rowNumber, QByteArray &out,
                       qsizetype start) const
    {
        // Built only for a message: formatting it for every value would cost more than the encoding.
        const auto where = [&] {
            return QCoreApplication::translate("lexivox::jet", "Table %1, column %2, row %3")
                .arg(quoted(m_layout.name), quoted(col.name))
                .arg(rowNumber);
        };
        switch (col.type) {
        case kTypeInteger:
        case kTypeLongInteger: {
            std::int64_t n = 0;
            if (!integerValue(v, n))
                return invalid(
                    QCoreApplication::translate("lexivox::jet", "%1: %2 is not an integer").arg(where(), typeName(v)));
            const std::int64_t lo = col.type == kTypeInteger ? std::numeric_limits<std::int16_t>::min()
                                                                  : std::numeric_limits<std::int32_t>::min();
            const std::int64_t hi = col.type == kTypeInteger ? std::numeric_limits<std::int16_t>::max()
                                                                  : std::numeric_limits<std::int32_t>::max();
            if (n < lo || n > hi)
                return invalid(QCoreApplication::translate("lexivox::jet", "%1: %2 is outside %3..%4")
                                   .arg(where())
                                   .arg(n)
                                   .arg(lo)
                                   .arg(hi));
            char *p = out.data() + start + 2 + col.fixedOffset;
            if (col.type == kTypeInteger)
                put16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(n)));
            else
                put32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
            return std::nullopt;
        }
        case kTypeText: {
            if (v.typeId() != QMetaType::QString)
                return invalid(
                    QCoreApplication::translate("lexivox::jet", "%1: %2 is not text").arg(where(), typeName(v)));
            const QString s = v.toString();
            if (s.size() > col.maxChars)
                return invalid(QCoreApplication::translate("lexivox::jet",
                                                           "%1: the text has %2 characters, more than the column's %3")
                                   .arg(where())
                                   .arg(s.size())
                                   .arg(col.maxChars));
            for (QChar c : s) {
                if (c.isSurrogate())
                    return invalid(where() + QCoreApplication::translate("lexivox::jet",
                                                                         ": the text has a character outside the Basic "
                                                                         "Multilingual Plane"));
                if (c.isNull())
                    return invalid(where() +
                                   QCoreApplication::translate("lexivox::jet", ": the text has a NUL character"));
            }
            // Readers take a value starting with FF FE as compressed text and drop the
            // mark, so a leading U+FEFF would not come back.
            if (!s.isEmpty() && s.front() == QChar(0xFEFF))
                return invalid(where() +
                               QCoreApplication::translate("lexivox::jet", ": the text starts with a byte order mark"));
            // Always plain UCS-2LE: the compressed form cannot hold characters such as U+4E00.
            if constexpr (std::endian::native == std::endian::little) {
                out.append(reinterpret_cast<const char *>(s.utf16()), 2 * s.size());
            } else {
                for (QChar c : s)
                    append16(out, c.unicode());
            }
            return std::nullopt;
        }
        case kTypeOle:
            return invalid(where() + QCoreApplication::translate("lexivox::jet", ": binary values are not written"));
        default: // no other type is written
            break;
        }
        return std::nullopt;
    }

    static bool integerValue(const QVariant &v, std::int64_t &n)
    {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
            n = v.toLongLong();
            return true;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: {
            const qulonglong u = v.toULongLong();
            n = u > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())
                    ? std::numeric_limits<std::int64_t>::max()
                    : static_cast<std::int64_t>(u);
            return true;
        }
        default:
            return false;
        }
    }

    static QString typeName(const QVariant &v)
    {
        return QCoreApplication::translate("lexivox::jet", "a value of type %1")
            .arg(QString::fromLatin1(v.metaType().name()));
    }

    const TableLayout &m_layout;
    std::vector<int> m_varOffsets;
};

} // namespace

void append16(QByteArray &out, std::uint16_t v)
{
    char b[2];
    put16(b, v);
    out.append(b, 2);
}

Error invalid(const QString &message)
{
    return Error{ErrorKind::InvalidValue, message};
}

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

std::optional<QString> nameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QCoreApplication::translate("lexivox::jet", "is empty");
    if (name.size() > kMaxNameLength)
        return QCoreApplication::translate("lexivox::jet", "is longer than %1 characters").arg(kMaxNameLength);
    for (QChar c : name) {
        if (c.isSurrogate())
            return QCoreApplication::translate("lexivox::jet", "has a character outside the Basic Multilingual Plane");
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QCoreApplication::translate("lexivox::jet", "has a control character");
    }
    return std::nullopt;
}

Status layoutTable(const TableSpec &spec, TableLayout &layout)
{
    layout.name = spec.name;
    const QString table = QCoreApplication::translate("lexivox::jet", "Table %1").arg(quoted(spec.name));
    if (spec.columns.empty())
        return invalid(table + QCoreApplication::translate("lexivox::jet", " has no columns"));
    if (spec.columns.size() > static_cast<size_t>(kMaxColumns))
        return invalid(table +
                       QCoreApplication::translate("lexivox::jet", " has more than %1 columns").arg(kMaxColumns));

    QSet<QString> seen;
    for (const ColumnSpec &c : spec.columns) {
        const QString where = QCoreApplication::translate("lexivox::jet", "%1, column %2").arg(table, quoted(c.name));
        if (auto problem = nameProblem(c.name))
            return invalid(QCoreApplication::translate("lexivox::jet", "%1: the column name %2").arg(where, *problem));
        // Two names that differ only in case are one name to libmdb, which looks them up ignoring case.
        const QString key = c.name.toCaseFolded();
        if (seen.contains(key))
            return invalid(QCoreApplication::translate("lexivox::jet", "%1: the column name is used twice").arg(where));
        seen.insert(key);

        ColumnLayout col;
        col.name = c.name;
        switch (c.type) {
        case WriteType::Integer:
            col.type = kTypeInteger;
            col.length = 2;
            break;
        case WriteType::LongInteger:
            col.type = kTypeLongInteger;
            col.length = 4;
            break;
        case WriteType::Text:
            if (c.maxLength < 1 || c.maxLength > 255)
                return invalid(
                    QCoreApplication::translate("lexivox::jet", "%1: a text column holds 1 to 255 characters, not %2")
                        .arg(where)
                        .arg(c.maxLength));
            col.type = kTypeText;
            col.maxChars = c.maxLength;
            col.length = 2 * c.maxLength;
            break;
        }
        layout.columns.push_back(col);
    }

    for (ColumnLayout &col : layout.columns) {
        if (col.type == kTypeText || col.type == kTypeOle) {
            col.varIndex = layout.varCount++;
        } else {
            col.fixedOffset = layout.fixedSize;
            layout.fixedSize += col.length;
        }
    }
    return std::nullopt;
}

Status encodeRows(const TableLayout &layout, const std::vector<std::vector<QVariant>> &rows, EncodedRows &encoded,
                  qint64 maxBytes)
{
    RowEncoder encoder(layout);
    encoded.ends.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        if (auto error = encoder.append(rows[r], static_cast<qsizetype>(r) + 1, encoded.bytes))
            return error;
        if (encoded.bytes.size() > maxBytes)
            return Error{ErrorKind::WriteFailed,
                         QCoreApplication::translate("lexivox::jet", "Table %1 is too large for a database of 2 GB")
                             .arg(quoted(layout.name))};
        encoded.ends.push_back(static_cast<int>(encoded.bytes.size()));
    }
    return std::nullopt;
}

} // namespace lexivox::jet::writer
