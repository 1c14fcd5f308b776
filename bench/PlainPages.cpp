#include "PlainPages.h"

#include "jet/JetHeader.h"
#include "jet/JetPages.h"
#include "jet/Catalog.h"
#include "jet/TableDefinition.h"
#include "jet/TableScan.h"
#include "jet/UsageMap.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace lexivox::bench {

std::optional<TablePages> largestTablePages(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return std::nullopt;
    }
    const auto header = jet::decodeJetHeader(file->read(jet::kJetHeaderBytes), path);
    if (!header || header.value().version != 1) {
        *error = QStringLiteral("%1 is not a Jet 4 file").arg(path);
        return std::nullopt;
    }
    const qint64 size = file->size();
    const jet::PageReader pages(std::move(file), size, jet::JetFormat::jet4(), header.value().databaseKey);
    const auto catalog = jet::readCatalog(pages);
    if (!catalog) {
        *error = catalog.error().message;
        return std::nullopt;
    }
    std::optional<TablePages> largest;
    qint64 mostRows = -1;
    for (const jet::CatalogEntry &entry : catalog.value()) {
        if (!entry.isUserTable())
            continue;
        const auto definition = jet::readTableDefinition(pages, entry.tablePage);
        if (!definition || definition.value().rowCount <= mostRows)
            continue;
        const auto map = jet::rowAt(pages, definition.value().usageMap);
        if (!map)
            continue;
        const auto owned = jet::usageMapPages(map.value(), pages);
        if (!owned)
            continue;
        mostRows = definition.value().rowCount;
        largest = TablePages{
            QString::fromUtf16(reinterpret_cast<const char16_t *>(entry.rawName.constData()), entry.rawName.size() / 2),
            owned.value(), jet::JetFormat::jet4().pageSize};
    }
    if (!largest)
        *error = QStringLiteral("no user table of %1 could be read").arg(path);
    return largest;
}

qint64 readPlainPages(const QString &path, const TablePages &table)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    std::vector<char> buffer(static_cast<std::size_t>(table.pageSize));
    qint64 total = 0;
    for (const qint64 page : table.pages) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), page * table.pageSize);
        if (got != static_cast<ssize_t>(buffer.size())) {
            total = -1;
            break;
        }
        total += got;
    }
    ::close(fd);
    return total;
}

} // namespace lexivox::bench
