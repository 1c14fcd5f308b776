#pragma once

// The catalog of a Jet file: its objects, the user tables among them.

#include "jet/JetError.h"
#include "jet/JetPages.h"

#include <QByteArray>

#include <vector>

namespace lexivox::jet {

// The catalog's codes: an object's type (the low 7 bits; 1 a table), the
// flags that mark a system object (the writer sets the high one), and the id
// of the container of the tables.
inline constexpr int kCatalogTableType = 1;
inline constexpr quint32 kCatalogSystemFlags = 0x80000002u;
inline constexpr quint32 kCatalogSystemObject = 0x80000000u;
inline constexpr quint32 kCatalogTablesContainer = 0x0F000001u;

// One object of the catalog.
struct CatalogEntry
{
    QByteArray rawName;
    int type = 0;         // 1: a table
    quint32 flags = 0;    // kCatalogSystemFlags: a system table
    qint64 tablePage = 0; // the table definition's page (the id's low 24 bits)
    bool isUserTable() const { return (type & 0x7F) == kCatalogTableType && (flags & kCatalogSystemFlags) == 0; }
};

// The catalog's table definition, on page 2 of every Jet file.
inline constexpr qint64 kCatalogPage = 2;
Result<std::vector<CatalogEntry>> readCatalog(const PageReader &pages);

} // namespace lexivox::jet
