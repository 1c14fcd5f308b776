#pragma once

// The catalog of a Jet file: its objects, the user tables among them.

#include "jet/JetError.h"
#include "jet/JetPages.h"

#include <QByteArray>

#include <vector>

namespace lexivox::jet {

// One object of the catalog.
struct CatalogEntry
{
    QByteArray rawName;
    int type = 0;         // 1: a table
    quint32 flags = 0;    // 0x80000002: a system table
    qint64 tablePage = 0; // the table definition's page (the id's low 24 bits)
    bool isUserTable() const { return (type & 0x7F) == 1 && (flags & 0x80000002u) == 0; }
};

// The catalog's table definition, on page 2 of every Jet file.
inline constexpr qint64 kCatalogPage = 2;
Result<std::vector<CatalogEntry>> readCatalog(const PageReader &pages);

} // namespace lexivox::jet
