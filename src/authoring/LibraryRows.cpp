#include "authoring/LibraryRows.h"
#include "authoring/Translate.h"

#include "jet/SourceParser.h"

#include <cmath>

namespace lexivox::authoring {

namespace {

// The whole number a filter "COLUMN = N" finds `value` equal to, if any.
std::optional<qint64> filterKey(const QVariant &value, jet::ColumnKind kind)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt; // NULL equals nothing
    if (kind == jet::ColumnKind::Single || kind == jet::ColumnKind::Double) {
        const double d = value.toDouble();
        if (d != std::trunc(d) || !(std::fabs(d) < 9.0e18))
            return std::nullopt;
        return qint64(d);
    }
    return value.toLongLong();
}

} // namespace

QString rowPlace(const QString &table, int row)
{
    return tr("%1 row %2").arg(table).arg(row);
}

bool openChecked(jet::Recordset &recordset, const QString &source, const QString &table, const QString &connection,
                 const QStringList &columns, CheckReport &report, const QString &where)
{
    if (auto error = recordset.open(source, connection)) {
        report.add(Level::Error,
                   error->kind == ErrorKind::NoSuchTable ? QStringLiteral("no-table") : QStringLiteral("unreadable"),
                   where.isEmpty() ? table : where,
                   error->kind == ErrorKind::NoSuchTable ? tr("the table %1 does not exist").arg(table)
                                                         : tr("cannot read %1: %2").arg(table, error->message));
        return false;
    }
    QStringList have;
    for (const jet::ColumnInfo &column : recordset.columns())
        have.append(column.name);
    bool complete = true;
    for (const QString &column : columns) {
        const bool found = std::any_of(have.begin(), have.end(), [&column](const QString &name) {
            return name.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (!found) {
            report.add(Level::Error, QStringLiteral("no-column"), table,
                       tr("has no column %1 (its columns: %2)").arg(column, have.join(QLatin1String(", "))));
            complete = false;
        }
    }
    return complete;
}

std::optional<GroupedRows> readGrouped(const QString &table, const QString &connection, const jet::ReadOptions &options,
                                       const QString &key, const QStringList &columns)
{
    GroupedRows grouped;
    grouped.columns = columns;
    std::vector<std::size_t> places;
    std::size_t keyPlace = 0;
    jet::ColumnKind keyKind = jet::ColumnKind::Other;
    bool usable = true;
    const auto known = [&](const std::vector<jet::ColumnInfo> &have) {
        const auto find = [&have](const QString &name) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < have.size(); ++i) {
                if (jet::sameNameIgnoringAsciiCase(have[i].name, name))
                    return i;
            }
            return std::nullopt;
        };
        const auto keyAt = find(key);
        usable = keyAt.has_value();
        if (keyAt) {
            keyPlace = *keyAt;
            keyKind = have[keyPlace].kind;
            usable = keyKind == jet::ColumnKind::Byte || keyKind == jet::ColumnKind::Integer ||
                     keyKind == jet::ColumnKind::LongInteger || keyKind == jet::ColumnKind::Single ||
                     keyKind == jet::ColumnKind::Double;
        }
        for (const QString &column : columns) {
            const auto at = find(column);
            usable = usable && at.has_value();
            places.push_back(at.value_or(0));
        }
    };
    const auto row = [&](const std::vector<QVariant> &values) -> Status {
        if (!usable)
            return Error{ErrorKind::BadData, QString()};
        const std::optional<qint64> group = filterKey(values[keyPlace], keyKind);
        if (!group)
            return std::nullopt;
        std::vector<QVariant> kept;
        kept.reserve(places.size());
        for (const std::size_t place : places)
            kept.push_back(values[place]);
        grouped.groups[*group].push_back(std::move(kept));
        return std::nullopt;
    };
    if (jet::forEachRow(table, connection, options, known, row) || !usable)
        return std::nullopt;
    return grouped;
}

} // namespace lexivox::authoring
