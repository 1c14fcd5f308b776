#pragma once

// What a JetDatabase holds: shared by its open (JetDatabaseOpen.cpp) and its
// reads (JetDatabase.cpp), nowhere else.

#include "jet/JetDatabase.h"

#include "jet/Catalog.h"
#include "jet/JetHeader.h"
#include "jet/JetPages.h"
#include "jet/JetValues.h"
#include "jet/Logging.h"
#include "jet/RowLayout.h"
#include "jet/TableDefinition.h"
#include "jet/TableIndex.h"
#include "jet/TableScan.h"
#include "jet/UsageMap.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

namespace lexivox::jet {

inline constexpr int kJet3 = 0;
inline constexpr int kJet4 = 1;
inline constexpr int kMaxLongValueRows = 100000;
// How much of a Jet 3 file's text is looked at to choose its code page (it is
// chosen at every open): at most this many bytes, and no more once this many
// high bytes or GB2312 pairs were seen.
inline constexpr qint64 kCodePageSampleBytes = 1 << 18;
inline constexpr qint64 kCodePageEnoughSequences = 512;

inline Error damaged(const QString &path, const QString &what)
{
    return Error{ErrorKind::NotJetFile,
                 QCoreApplication::translate("lexivox::jet", "The database file %1 is damaged: %2").arg(path, what)};
}

struct JetDatabase::Contents
{
    std::unique_ptr<PageReader> pages;
    int version = kJet4;
    JetHeaderInfo header;
    CodePageChoice codePage{0, QCoreApplication::translate("lexivox::jet", "Unicode (a Jet 4 file)")};
    mutable QStringDecoder decoder;
    std::vector<CatalogEntry> tables; // user tables, in catalog order
    QStringList names;
    // Each user table's definition and page list, read and checked when the
    // table is first needed: a damaged table costs that table only.
    struct CheckedTable
    {
        TableDefinition definition;
        std::vector<qint64> pages;
    };
    mutable std::vector<std::optional<Result<CheckedTable>>> checked;

    const Result<CheckedTable> &checkedTable(size_t index) const
    {
        std::optional<Result<CheckedTable>> &slot = checked[index];
        if (!slot) {
            auto table = readTableDefinition(*pages, tables[index].tablePage);
            auto map = table ? rowAt(*pages, table.value().usageMap) : Result<QByteArray>(table.error());
            auto listed = map ? usageMapPages(map.value(), *pages) : Result<std::vector<qint64>>(map.error());
            if (listed)
                slot.emplace(CheckedTable{std::move(table).value(), std::move(listed).value()});
            else
                slot.emplace(listed.error());
        }
        return *slot;
    }

    QString text(QByteArrayView bytes) const
    {
        if (version != kJet3)
            return jet4Text(bytes);
        if (bytes.isEmpty())
            return QStringLiteral("");
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && static_cast<uchar>(c) < 0x80;
        if (ascii)
            return QString::fromLatin1(bytes);
        decoder.resetState();
        QString decoded = decoder.decode(bytes);
        return decoded.isNull() ? QStringLiteral("") : decoded;
    }

    // Memo and OLE: inline after the 12-byte head, in one long-value row, or
    // in a chain of rows each starting with the next row's pointer.
    std::optional<QByteArray> longValue(QByteArrayView field) const
    {
        const auto head = longValueHead(field);
        if (!head)
            return std::nullopt;
        if (head->where == LongValueHead::Where::Inline)
            return field.sliced(kLongValueHeadBytes, head->length).toByteArray();
        if (head->where == LongValueHead::Where::OneRow) {
            auto row = rowAt(*pages, head->pageRow);
            if (!row || row.value().size() < head->length)
                return std::nullopt;
            QByteArray bytes = std::move(row).value();
            bytes.truncate(head->length);
            return bytes;
        }
        QByteArray value;
        quint32 pageRow = head->pageRow;
        for (int hops = 0; value.size() < head->length; ++hops) {
            if (pageRow == 0 || hops > kMaxLongValueRows)
                return std::nullopt;
            const auto row = rowAt(*pages, pageRow);
            if (!row || row.value().size() < 4)
                return std::nullopt;
            pageRow = little<quint32>(row.value().constData());
            value.append(row.value().constData() + 4,
                         std::min<qsizetype>(row.value().size() - 4, head->length - value.size()));
        }
        return value;
    }

    // The value of one column of a cracked row; nullopt when the row is damaged.
    std::optional<QVariant> value(const ColumnDefinition &column, const FieldPlace &place, QByteArrayView row) const
    {
        // A Boolean lives in the null mask itself: a clear bit is false, never NULL.
        if (column.type == kTypeBoolean)
            return QVariant(qint64(place.present ? 1 : 0));
        if (!place.present)
            return QVariant();
        const QByteArrayView bytes = row.sliced(place.start, place.length);
        auto needs = [&bytes](qsizetype size) { return bytes.size() >= size; };
        switch (column.type) {
        case kTypeByte:
            return needs(1) ? std::optional<QVariant>(qint64(static_cast<uchar>(bytes[0]))) : std::nullopt;
        case kTypeInteger:
            return needs(2) ? std::optional<QVariant>(qint64(little<qint16>(bytes))) : std::nullopt;
        case kTypeLongInteger:
            return needs(4) ? std::optional<QVariant>(qint64(little<qint32>(bytes))) : std::nullopt;
        case kTypeCurrency:
            return needs(8) ? std::optional<QVariant>(currencyText(little<qint64>(bytes))) : std::nullopt;
        case kTypeSingle:
            return needs(4) ? std::optional<QVariant>(double(little<float>(bytes))) : std::nullopt;
        case kTypeDouble:
            return needs(8) ? std::optional<QVariant>(little<double>(bytes)) : std::nullopt;
        case kTypeDateTime:
            return needs(8) ? std::optional<QVariant>(dateTimeOf(little<double>(bytes))) : std::nullopt;
        case kTypeGuid: {
            const auto text = guidText(bytes);
            return text ? std::optional<QVariant>(*text) : std::nullopt;
        }
        case kTypeNumeric: {
            const auto text = numericText(bytes, column.scale);
            return text ? std::optional<QVariant>(*text) : std::nullopt;
        }
        case kTypeText:
            return QVariant(text(bytes));
        case kTypeMemo: {
            const auto data = longValue(bytes);
            if (!data)
                return std::nullopt;
            return QVariant(text(*data));
        }
        case kTypeOle: {
            auto data = longValue(bytes);
            if (!data)
                return std::nullopt;
            return QVariant(data->isNull() ? QByteArray("", 0) : *data);
        }
        default: // Binary, and anything newer than Jet 4: the bytes as stored
            return QVariant(bytes.toByteArray());
        }
    }

    // What the text of a Jet 3 file says about its code page: the catalog's
    // names, then each user table's column names and text values, up to a limit.
    HighByteCount sampleText() const
    {
        HighByteCount count;
        qint64 budget = kCodePageSampleBytes;
        auto add = [&count, &budget](QByteArrayView bytes) {
            count.add(bytes);
            budget -= bytes.size();
            if (count.gbPairs + count.otherHighBytes >= kCodePageEnoughSequences)
                budget = 0;
        };
        for (const CatalogEntry &entry : catalog)
            add(entry.rawName);
        std::vector<FieldPlace> places;
        for (const CatalogEntry &entry : tables) {
            if (budget <= 0)
                break;
            const auto table = readTableDefinition(*pages, entry.tablePage);
            if (!table)
                continue; // reported when the table is read
            std::vector<size_t> textColumns;
            for (size_t i = 0; i < table.value().columns.size(); ++i) {
                add(table.value().columns[i].rawName);
                const int type = table.value().columns[i].type;
                if (type == kTypeText || type == kTypeMemo)
                    textColumns.push_back(i);
            }
            if (textColumns.empty())
                continue;
            const RowLayout layout(table.value(), pages->format());
            const Status stopped = scanRows(*pages, table.value(), [&](QByteArrayView row) -> Status {
                if (budget <= 0)
                    return Error{ErrorKind::InvalidValue, QString()}; // enough seen
                if (!layout.crack(row, places))
                    return std::nullopt;
                for (const size_t i : textColumns) {
                    if (!places[i].present)
                        continue;
                    const QByteArrayView field = row.sliced(places[i].start, places[i].length);
                    if (table.value().columns[i].type == kTypeText) {
                        add(field);
                    } else if (const auto memo = longValue(field)) {
                        add(*memo);
                    }
                }
                return std::nullopt;
            });
            ignoreError(stopped, "a damaged table is reported when it is read; what was seen still counts");
        }
        return count;
    }

    std::vector<CatalogEntry> catalog;
};

} // namespace lexivox::jet
