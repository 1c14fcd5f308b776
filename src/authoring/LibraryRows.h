#pragma once

#include "authoring/CheckReport.h"
#include "authoring/LibraryContent.h"
#include "core/Result.h"
#include "jet/Recordset.h"
#include "jet/SourceParser.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// The tables of a library's database as the check reads them: a row's values
// checked as the program's store converts them, a table opened with its
// columns checked, a table read once and grouped by a whole-number column.
namespace lexivox::authoring {

// "UnitTable row 3", for messages.
QString rowPlace(const QString &table, int row);

// Values as the program's store converts them: numbers are whole numbers
// within 16 bits, texts are texts (a number is taken as its digits).
// A row's value by column name: the recordset's current row, or a row read before.
using ValueOf = std::function<Result<QVariant>(const QString &column)>;

class Row
{
    // The context the translation tools give this class's messages.
    Q_DECLARE_TR_FUNCTIONS(lexivox::authoring::Row)

public:
    // The row's place is written only for a finding.
    using PlaceOf = std::function<QString()>;
    Row(ValueOf valueOf, PlaceOf place, CheckReport &report)
        : m_valueOf(std::move(valueOf)), m_place(std::move(place)), m_report(report)
    {
    }
    Row(const jet::Recordset &recordset, PlaceOf place, CheckReport &report)
        : Row([&recordset](const QString &column) { return recordset.value(column); }, std::move(place), report)
    {
    }
    Row(const jet::Recordset &recordset, const QString &place, CheckReport &report)
        : Row(
              recordset, [place] { return place; }, report)
    {
    }

    std::optional<int> number(const QString &column) const
    {
        const std::optional<QVariant> value = fetch(column);
        if (!value)
            return std::nullopt;
        bool ok = false;
        qint64 n = 0;
        switch (value->metaType().id()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UChar:
        case QMetaType::Bool:
            n = value->toLongLong(&ok);
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value->toDouble();
            if (d == static_cast<double>(static_cast<qint64>(d)) && d > -1e15 && d < 1e15) {
                n = static_cast<qint64>(d);
                ok = true;
            }
            break;
        }
        default:
            break;
        }
        if (!ok) {
            m_report.add(Level::Error, QStringLiteral("not-a-number"), m_place(),
                         QCoreApplication::translate("lexivox::authoring", "%1 holds %2; expected a whole number")
                             .arg(column, quotedText(value->toString())));
            return std::nullopt;
        }
        if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max()) {
            m_report.add(Level::Error, QStringLiteral("out-of-range"), m_place(),
                         QCoreApplication::translate("lexivox::authoring",
                                                     "%1 holds %2; the program reads numbers from -32768 to 32767")
                             .arg(column)
                             .arg(n));
            return std::nullopt;
        }
        return int(n);
    }

    std::optional<QString> text(const QString &column) const
    {
        const std::optional<QVariant> value = fetch(column);
        if (!value)
            return std::nullopt;
        const int type = value->metaType().id();
        if (type == QMetaType::QString)
            return value->toString();
        if (type == QMetaType::LongLong || type == QMetaType::Int)
            return QString::number(value->toLongLong());
        m_report.add(Level::Error, QStringLiteral("not-a-text"), m_place(),
                     QCoreApplication::translate("lexivox::authoring", "%1 holds a %2; expected a text")
                         .arg(column, QString::fromLatin1(value->metaType().name())));
        return std::nullopt;
    }

private:
    std::optional<QVariant> fetch(const QString &column) const
    {
        const auto value = m_valueOf(column);
        if (!value) {
            m_report.add(Level::Error, QStringLiteral("unreadable"), m_place(), value.error().message);
            return std::nullopt;
        }
        if (value.value().isNull()) {
            m_report.add(
                Level::Error, QStringLiteral("null"), m_place(),
                QCoreApplication::translate("lexivox::authoring", "%1 is empty (NULL); the program needs a value there")
                    .arg(column));
            return std::nullopt;
        }
        return value.value();
    }

    ValueOf m_valueOf;
    PlaceOf m_place;
    CheckReport &m_report;
};

// Opens `source` and checks that the table has `columns`; false (reported) when not.
bool openChecked(jet::Recordset &recordset, const QString &source, const QString &table, const QString &connection,
                 const QStringList &columns, CheckReport &report, const QString &where = {});

// The rows of one table grouped by a whole-number column, as the program's
// query "where COLUMN = N" gives group N: in the file's order, each row with
// the values of the columns asked for. Read in one pass over the table.
struct GroupedRows
{
    QStringList columns; // as asked for
    QHash<qint64, std::vector<std::vector<QVariant>>> groups;

    const std::vector<std::vector<QVariant>> &group(qint64 key) const
    {
        static const std::vector<std::vector<QVariant>> none;
        const auto found = groups.constFind(key);
        return found == groups.constEnd() ? none : *found;
    }

    ValueOf valueOf(const std::vector<QVariant> &row) const
    {
        return [this, &row](const QString &column) -> Result<QVariant> {
            for (qsizetype i = 0; i < columns.size(); ++i) {
                if (jet::sameNameIgnoringAsciiCase(columns[i], column))
                    return row[std::size_t(i)];
            }
            return Error{ErrorKind::NoSuchColumn, QStringLiteral("There is no column %1").arg(column)};
        };
    }
};

// `table` read once and grouped by `key`; nothing when it cannot be read so
// (a column missing, a key column of a kind not compared as a whole number, a
// damaged row): the caller then reads it query by query, which reports why.
std::optional<GroupedRows> readGrouped(const QString &table, const QString &connection, const jet::ReadOptions &options,
                                       const QString &key, const QStringList &columns);

} // namespace lexivox::authoring
