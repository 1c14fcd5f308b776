#include "support/JetPatch.h"

#include "jet/JetPages.h"
#include "jet/Catalog.h"
#include "jet/TableDefinition.h"
#include "jet/UsageMap.h"
#include "jet/JetValues.h"

#include <QtEndian>

#include <algorithm>

namespace lexivox::testsupport {

namespace {

constexpr int kVersionOffset = 0x14;
constexpr int kEncodedStart = 0x18;
constexpr int kDatabaseKeyOffset = 0x3E;

const jet::JetFormat &formatOf(const QByteArray &database)
{
    return database.size() > kVersionOffset && database[kVersionOffset] == 0 ? jet::JetFormat::jet3Format()
                                                                             : jet::JetFormat::jet4();
}

// The catalog entry of the user table `table`, or why there is none.
Result<jet::CatalogEntry> catalogEntry(const jet::PageReader &pages, const QString &table)
{
    const auto catalog = jet::readCatalog(pages);
    if (!catalog)
        return catalog.error();
    const auto entry = std::find_if(catalog.value().begin(), catalog.value().end(), [&](const auto &e) {
        const QString name = pages.format().jet3 ? QString::fromLatin1(e.rawName) : jet::jet4Text(e.rawName);
        return e.isUserTable() && name == table;
    });
    if (entry == catalog.value().end())
        return Error{ErrorKind::NoSuchTable, QStringLiteral("no table %1").arg(table)};
    return *entry;
}

} // namespace

std::optional<QString> damageTableDefinition(QByteArray &database, const QString &table)
{
    const jet::PageReader pages(database, formatOf(database), 0);
    const auto entry = catalogEntry(pages, table);
    if (!entry)
        return entry.error().message;
    database[entry.value().tablePage * pages.format().pageSize] = char(0x07);
    return std::nullopt;
}

std::optional<QString> markRowsDeleted(QByteArray &database, const QString &table, const QList<int> &rows)
{
    const jet::JetFormat &format = formatOf(database);
    const jet::PageReader pages(database, format, 0);
    const auto found = catalogEntry(pages, table);
    if (!found)
        return found.error().message;
    const jet::CatalogEntry *entry = &found.value();
    const auto definition = jet::readTableDefinition(pages, entry->tablePage);
    if (!definition)
        return definition.error().message;
    const auto map = jet::rowAt(pages, definition.value().usageMap);
    if (!map)
        return map.error().message;
    const auto listed = jet::usageMapPages(map.value(), pages);
    if (!listed)
        return listed.error().message;

    QList<int> left = rows;
    int live = 0;
    QByteArray patched = database;
    for (const qint64 pageNumber : listed.value()) {
        const QByteArray page = pages.page(pageNumber);
        if (static_cast<uchar>(page[0]) != jet::kPageData ||
            qFromLittleEndian<quint32>(page.constData() + 4) != quint32(entry->tablePage))
            continue;
        const int count = jet::rowSlotCount(page, format).value();
        for (int slot = 0; slot < count; ++slot) {
            const auto found = jet::rowSlot(page, format, slot);
            if (!found || found.value().state == jet::RowSlot::State::Deleted)
                continue;
            if (left.removeAll(live++) == 0)
                continue;
            const qint64 at = pageNumber * format.pageSize + format.rowCountOffset + 2 + 2 * slot;
            const quint16 offset = slot == count - 1 ? quint16(format.pageSize) : quint16(found.value().start);
            qToLittleEndian<quint16>(quint16(jet::kSlotDeleted | jet::kSlotOverflow | offset), patched.data() + at);
        }
    }
    if (!left.isEmpty())
        return QStringLiteral("table %1 has fewer rows than asked for").arg(table);
    database = patched;
    return std::nullopt;
}

QByteArray encryptedJetFile(const QByteArray &clear, quint32 key)
{
    const jet::JetFormat &format = formatOf(clear);
    QByteArray bytes = clear;
    // The key lies in the header's RC4-encoded range (fixed key, as on every file).
    static constexpr uchar headerKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
    const int encodedEnd = format.jet3 ? 0x96 : 0x98;
    auto *head = reinterpret_cast<uchar *>(bytes.data()) + kEncodedStart;
    jet::rc4(headerKey, 4, head, encodedEnd - kEncodedStart);
    qToLittleEndian<quint32>(key, bytes.data() + kDatabaseKeyOffset);
    jet::rc4(headerKey, 4, head, encodedEnd - kEncodedStart);
    for (qint64 page = 1; page < bytes.size() / format.pageSize; ++page) {
        uchar pageKey[4];
        jet::pageKey(key, quint32(page), pageKey);
        jet::rc4(pageKey, 4, reinterpret_cast<uchar *>(bytes.data()) + page * format.pageSize, format.pageSize);
    }
    return bytes;
}

} // namespace lexivox::testsupport
