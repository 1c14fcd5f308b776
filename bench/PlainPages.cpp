#include "PlainPages.h"

#include "jet/Catalog.h"
#include "jet/JetHeader.h"
#include "jet/JetPages.h"
#include "jet/TableDefinition.h"
#include "jet/TableIndex.h"
#include "jet/JetValues.h"
#include "jet/TableScan.h"
#include "jet/UsageMap.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace lexivox::bench {

namespace {

// A clear Jet 4 file's pages and its catalog.
struct Jet4File
{
    std::unique_ptr<jet::PageReader> pages;
    std::vector<jet::CatalogEntry> catalog;
};

std::optional<Jet4File> openJet4(const QString &path, QString *error)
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
    Jet4File opened;
    opened.pages =
        std::make_unique<jet::PageReader>(std::move(file), size, jet::JetFormat::jet4(), header.value().databaseKey);
    auto catalog = jet::readCatalog(*opened.pages);
    if (!catalog) {
        *error = catalog.error().message;
        return std::nullopt;
    }
    opened.catalog = std::move(catalog.value());
    return opened;
}

// The pages in file order, each once.
std::vector<qint64> inFileOrder(std::vector<qint64> pages)
{
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

} // namespace

std::optional<TablePages> largestTablePages(const QString &path, QString *error)
{
    const auto file = openJet4(path, error);
    if (!file)
        return std::nullopt;
    const jet::PageReader &pages = *file->pages;
    std::optional<TablePages> largest;
    qint64 mostRows = -1;
    for (const jet::CatalogEntry &entry : file->catalog) {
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

std::optional<TablePages> indexedReadPages(const QString &path, const QString &table, const QString &column,
                                           qint64 value, QString *error)
{
    const auto file = openJet4(path, error);
    if (!file)
        return std::nullopt;
    const jet::PageReader &pages = *file->pages;
    for (const jet::CatalogEntry &entry : file->catalog) {
        if (!entry.isUserTable() || jet::jet4Text(entry.rawName) != table)
            continue;
        const auto definition = jet::readTableDefinition(pages, entry.tablePage);
        if (!definition)
            break;
        const auto &columns = definition.value().columns;
        const auto at = std::find_if(columns.begin(), columns.end(),
                                     [&column](const jet::ColumnDefinition &c) { return jet::jet4Text(c.rawName) == column; });
        const jet::IndexDefinition *index =
            at == columns.end() ? nullptr : jet::indexOn(definition.value(), size_t(at - columns.begin()));
        std::vector<quint32> visited;
        const auto pointers =
            index ? jet::indexEntries(pages, definition.value(), *index, jet::indexKeyWidth(at->type), value, &visited)
                  : std::nullopt;
        if (!pointers)
            break;
        std::vector<qint64> read(visited.begin(), visited.end());
        for (const quint32 pointer : *pointers)
            read.push_back(pointer >> 8);
        return TablePages{table, inFileOrder(std::move(read)), jet::JetFormat::jet4().pageSize};
    }
    *error = QStringLiteral("%1 of %2 has no index on %3 to follow").arg(table, path, column);
    return std::nullopt;
}

qint64 readPlainPages(const QString &path, const TablePages &table)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The same pages in file order, each run of neighbouring pages one read.
    const std::vector<qint64> pages = inFileOrder(table.pages);
    std::vector<std::pair<qint64, qint64>> runs; // first page, page count
    for (const qint64 page : pages) {
        if (!runs.empty() && runs.back().first + runs.back().second == page)
            ++runs.back().second;
        else
            runs.emplace_back(page, 1);
    }
    qint64 longest = 0;
    for (const auto &run : runs)
        longest = std::max(longest, run.second);
    // Not cleared first: the reads fill it.
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(longest * table.pageSize)]);
    qint64 total = 0;
    for (const auto &[first, count] : runs) {
        const auto bytes = static_cast<std::size_t>(count * table.pageSize);
        const ssize_t got = ::pread(fd, buffer.get(), bytes, first * table.pageSize);
        if (got != static_cast<ssize_t>(bytes)) {
            total = -1;
            break;
        }
        total += got;
    }
    ::close(fd);
    return total;
}

std::size_t pageRuns(const TablePages &table)
{
    const std::vector<qint64> pages = inFileOrder(table.pages);
    std::size_t runs = 0;
    for (std::size_t i = 0; i < pages.size(); ++i)
        runs += i == 0 || pages[i] != pages[i - 1] + 1;
    return runs;
}

} // namespace lexivox::bench
