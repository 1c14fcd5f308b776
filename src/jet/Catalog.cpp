#include "jet/Catalog.h"

#include <QCoreApplication>

#include "jet/JetValues.h"
#include "jet/RowLayout.h"
#include "jet/TableDefinition.h"
#include "jet/TableScan.h"

namespace lexivox::jet {
namespace {

QString asciiName(const ColumnDefinition &column, const JetFormat &format)
{
    return format.jet3 ? QString::fromLatin1(column.rawName) : jet4Text(column.rawName);
}

} // namespace

Result<std::vector<CatalogEntry>> readCatalog(const PageReader &pages)
{
    const auto table = readTableDefinition(pages, kCatalogPage);
    if (!table)
        return structureError(
            QCoreApplication::translate("lexivox::jet", "its catalog cannot be read: %1").arg(table.error().message));
    const JetFormat &format = pages.format();
    int id = -1;
    int name = -1;
    int type = -1;
    int flags = -1;
    for (size_t i = 0; i < table.value().columns.size(); ++i) {
        const ColumnDefinition &column = table.value().columns[i];
        const QString columnName = asciiName(column, format);
        auto is = [&columnName](const char *wanted) {
            return columnName.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
        };
        if (is("Id") && column.type == kTypeLongInteger)
            id = static_cast<int>(i);
        else if (is("Name") && column.type == kTypeText)
            name = static_cast<int>(i);
        else if (is("Type") && column.type == kTypeInteger)
            type = static_cast<int>(i);
        else if (is("Flags") && column.type == kTypeLongInteger)
            flags = static_cast<int>(i);
    }
    if (id < 0 || name < 0 || type < 0 || flags < 0)
        return structureError(
            QCoreApplication::translate("lexivox::jet", "its catalog lacks the columns of a Jet catalog"));

    std::vector<CatalogEntry> entries;
    std::vector<FieldPlace> places;
    const RowLayout layout(table.value(), format);
    const auto status = scanRows(pages, table.value(), [&](QByteArrayView row) -> Status {
        if (!layout.crack(row, places))
            return structureError(QCoreApplication::translate("lexivox::jet", "a row's parts do not fit in it"));
        const FieldPlace &idPlace = places[static_cast<size_t>(id)];
        const FieldPlace &typePlace = places[static_cast<size_t>(type)];
        const FieldPlace &flagsPlace = places[static_cast<size_t>(flags)];
        const FieldPlace &namePlace = places[static_cast<size_t>(name)];
        if (!idPlace.present || !typePlace.present || !namePlace.present || idPlace.length < 4 ||
            typePlace.length < 2 || (flagsPlace.present && flagsPlace.length < 4))
            return std::nullopt; // not an object we could use
        CatalogEntry entry;
        entry.tablePage = u32(row, idPlace.start) & 0x00FFFFFF;
        entry.type = u16(row, typePlace.start);
        entry.flags = flagsPlace.present ? u32(row, flagsPlace.start) : 0;
        entry.rawName = row.sliced(namePlace.start, namePlace.length).toByteArray();
        entries.push_back(std::move(entry));
        return std::nullopt;
    });
    if (status)
        return structureError(
            QCoreApplication::translate("lexivox::jet", "its catalog cannot be read: %1").arg(status->message));
    return entries;
}

} // namespace lexivox::jet
