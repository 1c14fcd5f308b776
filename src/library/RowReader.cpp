#include "library/RowReader.h"

#include "core/LibraryLayout.h"
#include "jet/SourceParser.h"
#include "library/Translate.h"
#include "library/WholeNumber.h"

#include <limits>
#include <utility>

namespace lexivox::library {

using layout::kDatabaseFileName;

Error badData(const QString &message)
{
    return {ErrorKind::BadData, message};
}

QString place(const QString &source, int row, const QString &column)
{
    return library::tr("%1, row %2, column %3").arg(source).arg(row).arg(column);
}

int columnAt(const std::vector<jet::ColumnInfo> &columns, const QString &name)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (jet::sameNameIgnoringAsciiCase(columns[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

Result<qint16> rowCount(const jet::Recordset &recordset, const QString &what)
{
    const int count = recordset.recordCount();
    if (count > std::numeric_limits<qint16>::max())
        return badData(library::tr("%1: %2: %3 rows, more than 32767").arg(kDatabaseFileName, what).arg(count));
    return static_cast<qint16>(count < 0 ? 0 : count);
}

Status RowReader::number(const QString &column, qint16 &out, int at) const
{
    QVariant value;
    if (auto error = fetch(column, at, value))
        return error;
    const WholeNumber number = toWholeNumber(value, at >= 0 ? m_columns[static_cast<size_t>(at)].kind : kindOf(column));
    switch (number.outcome) {
    case WholeNumber::Outcome::Ok:
        out = number.value;
        return std::nullopt;
    case WholeNumber::Outcome::NotANumber:
        return badData(library::tr("%1 holds %2 where a whole number is expected").arg(where(column), number.shown));
    case WholeNumber::Outcome::OutOfRange:
        break;
    }
    return badData(library::tr("%1 holds %2, beyond the range -32768..32767").arg(where(column), number.shown));
}

Status RowReader::text(const QString &column, QString &out, int at) const
{
    QVariant value;
    if (auto error = fetch(column, at, value))
        return error;
    if (value.metaType().id() == QMetaType::QString) {
        // The value is this reader's own copy: its text is taken, not copied.
        out = std::move(*static_cast<QString *>(value.data()));
        return std::nullopt;
    }
    if (value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int) {
        out = QString::number(value.toLongLong());
        return std::nullopt;
    }
    return badData(library::tr("%1 holds a %2 where a text is expected")
                       .arg(where(column), QString::fromLatin1(value.metaType().name())));
}

// The declared type decides the conversion: a Boolean and an Integer both
// arrive as whole numbers.
jet::ColumnKind RowReader::kindOf(const QString &column) const
{
    for (const jet::ColumnInfo &info : m_columns) {
        if (info.name.compare(column, Qt::CaseInsensitive) == 0)
            return info.kind;
    }
    return jet::ColumnKind::Other;
}

QString RowReader::where(const QString &column) const
{
    return QStringLiteral("%1: %2").arg(kDatabaseFileName, place(m_table, m_row, column));
}

Status RowReader::fetch(const QString &column, int at, QVariant &out) const
{
    auto value = at >= 0 ? m_recordset.valueAt(static_cast<size_t>(at)) : m_recordset.value(column);
    if (!value)
        return Error{
            value.error().kind,
            QStringLiteral("%1: %2: %3").arg(kDatabaseFileName, place(m_table, m_row, column), value.error().message)};
    if (value.value().isNull())
        return badData(library::tr("%1 is NULL").arg(where(column)));
    out = std::move(value).value();
    return std::nullopt;
}

} // namespace lexivox::library
