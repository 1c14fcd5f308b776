#include "jet/TableScan.h"

#include <QCoreApplication>

#include "jet/RowLayout.h"
#include "jet/UsageMap.h"

#include <algorithm>
#include <limits>

namespace lexivox::jet {
namespace {

constexpr int kMaxOverflowHops = 8;

// Whether `page` is a data page that `table` owns.
bool isDataPageOf(const TableDefinition &table, QByteArrayView page)
{
    return static_cast<uchar>(page[0]) == kPageData && u32(page, 4) == table.page;
}

// Whether `page` (page `pageNumber` of the file) is a data page of `table`.
Status checkDataPage(const TableDefinition &table, qint64 pageNumber, QByteArrayView page)
{
    if (!isDataPageOf(table, page))
        return structureError(
            QCoreApplication::translate("lexivox::jet", "page %1 of its page list is not one of its data pages")
                .arg(pageNumber));
    return std::nullopt;
}

// The row an overflow row of page `pageNumber` leads to: `pointer` is the
// overflow row's bytes (the row byte and the 3-byte page of where the row
// is), followed as long as it leads to another overflow row.
Result<QByteArray> followOverflow(const PageReader &pages, const TableDefinition &table, qint64 pageNumber,
                                  QByteArray pointer)
{
    const JetFormat &format = pages.format();
    for (int hop = 0;; ++hop) {
        if (pointer.size() < 4 || hop > kMaxOverflowHops)
            return structureError(
                QCoreApplication::translate("lexivox::jet", "page %1: an overflow row leads nowhere").arg(pageNumber));
        const quint32 pageRow = (u32(pointer, 0) >> 8) << 8 | static_cast<uchar>(pointer[0]);
        const qint64 target = pageRow >> 8;
        const QByteArray targetPage = pages.page(target);
        if (targetPage.isNull())
            return structureError(QCoreApplication::translate("lexivox::jet",
                                                              "page %1: an overflow row points at page %2, beyond "
                                                              "the end of the file: the file is cut short")
                                      .arg(pageNumber)
                                      .arg(target));
        if (!isDataPageOf(table, targetPage))
            return structureError(QCoreApplication::translate("lexivox::jet",
                                                              "page %1: an overflow row points at page %2, which is "
                                                              "not one of its data pages")
                                      .arg(pageNumber)
                                      .arg(target));
        auto moved = rowAt(pages, pageRow);
        if (!moved)
            return structureError(
                QCoreApplication::translate("lexivox::jet", "page %1: %2").arg(pageNumber).arg(moved.error().message));
        const int at = format.rowCountOffset + 2 + 2 * static_cast<int>(pageRow & 0xFF);
        const quint16 flags = u16(targetPage, at);
        if (!(flags & kSlotOverflow) || (flags & kSlotDeleted))
            return moved;
        pointer = std::move(moved).value(); // moved on again
    }
}

Error slotOutsidePage(qint64 pageNumber, int slot)
{
    return structureError(
        QCoreApplication::translate("lexivox::jet", "page %1: row slot %2 of a data page points outside its page")
            .arg(pageNumber)
            .arg(slot));
}

// The rows of one data page of `table`, in slot order.
// `number` counts the live rows; `skip` may pass over a row (not an overflow
// row) before `row` sees it.
template <typename Row, typename Skip>
Status scanPage(const PageReader &pages, const TableDefinition &table, qint64 pageNumber, QByteArrayView page,
                Row &row, Skip &skip, qint64 &number)
{
    if (auto error = checkDataPage(table, pageNumber, page))
        return error;
    const auto count = rowSlotCount(page, pages.format());
    if (!count)
        return count.error();
    // rowSlot's checks, with each slot read once: a row runs to the start of
    // the row of the slot before (whatever that slot's flags), the first to
    // the end of the page.
    const int pageSize = static_cast<int>(page.size());
    const int slotsAt = pages.format().rowCountOffset + 2;
    const int slotsEnd = slotsAt + 2 * count.value();
    int end = pageSize;
    for (int slot = 0; slot < count.value(); ++slot) {
        if constexpr (requires { skip.passOver(bytesOf(page), pageSize, slotsAt, slotsEnd, 0, slot, end, number); }) {
            // The sound rows the quick test passes over, walked in one go;
            // the slot it stops at is taken the long way.
            slot = skip.passOver(bytesOf(page), pageSize, slotsAt, slotsEnd, count.value(), slot, end, number);
            if (slot == count.value())
                break;
        }
        const quint16 value = u16(page, slotsAt + 2 * slot);
        const int rowEnd = end;
        end = value & kSlotOffsetMask;
        if (value & kSlotDeleted)
            continue;
        const int start = value & kSlotOffsetMask;
        if (start < slotsEnd || rowEnd > pageSize || start >= rowEnd)
            return slotOutsidePage(pageNumber, slot);
        if (!(value & kSlotOverflow)) {
            ++number;
            if (skip(bytesOf(page) + start, rowEnd - start))
                continue;
            if (auto error = row(page.sliced(start, rowEnd - start)))
                return error;
            continue;
        }
        auto moved = followOverflow(pages, table, pageNumber, page.sliced(start, rowEnd - start).toByteArray());
        if (!moved)
            return moved.error();
        ++number;
        if (auto error = row(moved.value()))
            return error;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<QByteArray>> rowsAt(const PageReader &pages, const TableDefinition &table,
                                              const std::vector<qint64> &listed, const std::vector<quint32> &pointers)
{
    if (!std::is_sorted(listed.begin(), listed.end()) || !std::is_sorted(pointers.begin(), pointers.end()))
        return std::nullopt;
    std::vector<QByteArray> rows;
    rows.reserve(pointers.size());
    qint64 pageNumber = -1;
    QByteArray page;
    int count = 0;
    const int slotsAt = pages.format().rowCountOffset + 2;
    for (const quint32 pointer : pointers) {
        const qint64 number = pointer >> 8;
        const int slot = static_cast<int>(pointer & 0xFF);
        if (number != pageNumber) {
            if (!std::binary_search(listed.begin(), listed.end(), number))
                return std::nullopt;
            pageNumber = number;
            page = pages.page(number);
            if (page.isNull() || checkDataPage(table, number, page))
                return std::nullopt;
            const auto slotCount = rowSlotCount(page, pages.format());
            if (!slotCount)
                return std::nullopt;
            count = slotCount.value();
        }
        // The slot checks of scanPage: the row runs to the start of the row
        // of the slot before, the first to the end of the page.
        if (slot >= count)
            return std::nullopt;
        const quint16 value = u16(page, slotsAt + 2 * slot);
        const int rowEnd = slot == 0 ? static_cast<int>(page.size()) : u16(page, slotsAt + 2 * (slot - 1)) & kSlotOffsetMask;
        const int start = value & kSlotOffsetMask;
        if ((value & kSlotDeleted) || start < slotsAt + 2 * count || rowEnd > page.size() || start >= rowEnd)
            return std::nullopt;
        if (!(value & kSlotOverflow)) {
            rows.push_back(page.sliced(start, rowEnd - start));
            continue;
        }
        auto moved = followOverflow(pages, table, number, page.sliced(start, rowEnd - start));
        if (!moved)
            return std::nullopt;
        rows.push_back(std::move(moved).value());
    }
    return rows;
}

Result<std::vector<qint64>> tablePages(const PageReader &pages, const TableDefinition &table)
{
    const auto mapRow = rowAt(pages, table.usageMap);
    if (!mapRow)
        return structureError(QCoreApplication::translate("lexivox::jet", "its page list cannot be found: %1")
                                  .arg(mapRow.error().message));
    return usageMapPages(mapRow.value(), pages);
}

Status scanRows(const PageReader &pages, const TableDefinition &table,
                const std::function<Status(QByteArrayView row)> &row)
{
    const auto listed = tablePages(pages, table);
    if (!listed)
        return listed.error();
    return scanRows(pages, table, listed.value(), row);
}

namespace {

// Every listed page in turn, those that follow one another in the file read
// together.
template <typename Row, typename Skip>
Status scanListed(const PageReader &pages, const TableDefinition &table, const std::vector<qint64> &listed, Row &row,
                  Skip &skip, qint64 &number)
{
    const qsizetype pageSize = pages.format().pageSize;
    RunBuffer buffer; // one run of pages at most
    for (size_t i = 0; i < listed.size();) {
        size_t count = 1;
        while (i + count < listed.size() && count < static_cast<size_t>(PageReader::kMaxRunPages) &&
               listed[i + count] == listed[i] + static_cast<qint64>(count))
            ++count;
        const char *run = pages.run(listed[i], static_cast<qint64>(count), buffer);
        for (size_t k = 0; k < count; ++k) {
            const qint64 pageNumber = listed[i + k];
            // A run that cannot be read is read page by page, to name the page.
            QByteArray single;
            if (!run) {
                single = pages.page(pageNumber);
                if (single.isNull())
                    return structureError(
                        QCoreApplication::translate("lexivox::jet", "page %1 cannot be read").arg(pageNumber));
            }
            const QByteArrayView page =
                run ? QByteArrayView(run + static_cast<qsizetype>(k) * pageSize, pageSize) : QByteArrayView(single);
            if (auto error = scanPage(pages, table, pageNumber, page, row, skip, number))
                return error;
        }
        i += count;
    }
    return std::nullopt;
}


// Which Jet 4 rows a RawEquals passes over: those the row layout finds
// sound whose column is NULL or holds another value. The shape of the rows
// (for the quick pass) is worked out again only when a row has another.
class RawSkipper
{
public:
    RawSkipper(const RowLayout &layout, const RawEquals &filter) : m_layout(layout), m_filter(filter) {}

    const RowShape &shape() const { return m_shape; }

    bool skips(QByteArrayView row)
    {
        RowLayout::RowParts parts;
        if (!m_layout.sound(row, parts))
            return false;
        if (parts.rowColumns != m_shape.rowColumns || parts.rowVar != m_shape.rowVar)
            m_shape = m_layout.shape(parts.rowColumns, parts.rowVar, m_filter.column, m_filter.width, m_filter.value);
        const FieldPlace place = m_layout.placeOf(m_filter.column, parts);
        if (!place.present)
            return true; // NULL equals nothing
        if (place.length < m_filter.width)
            return false;
        return wholeNumberAt(parts.bytes + place.start, m_filter.width) != m_filter.value;
    }

private:
    const RowLayout &m_layout;
    RawEquals m_filter;
    RowShape m_shape;
};


// The page a slot walk goes over, as scanPage has worked it out.
struct Walk
{
    const uchar *page;
    int pageSize;
    int slotsAt;
    int slotsEnd;
    int count;
};

// scanPage's walk over the slots from `slot` on, as long as each is deleted
// or a row that passes its slot checks and that the quick test passes over;
// returns the first slot that is neither (or `count`), with `end` and
// `number` as scanPage has them before that slot. Nothing in the loop but
// the page's bytes, so the shape stays in registers.
template <int K, WalkShape::Value V>
int walkSlots(const WalkShape &w, const Walk &on, int slot, int &endOut, qint64 &numberOut)
{
    const uchar *page = on.page;
    const int pageSize = on.pageSize;
    const int slotsEnd = on.slotsEnd;
    const int count = on.count;
    int end = endOut;
    qint64 number = numberOut;
    for (; slot < count; ++slot) {
        const quint16 value = little<quint16>(page + on.slotsAt + 2 * slot);
        const int start = value & kSlotOffsetMask;
        if (value & kSlotDeleted) {
            end = start;
            continue;
        }
        if ((value & kSlotOverflow) || start < slotsEnd || end > pageSize || start >= end ||
            !walkSkips<K, V>(w, page + start, end - start))
            break;
        ++number;
        end = start;
    }
    endOut = end;
    numberOut = number;
    return slot;
}

template <int K> int walkSlotsOf(const WalkShape &w, const Walk &on, int slot, int &end, qint64 &number)
{
    switch (w.value) {
    case WalkShape::NotHeld:
        return walkSlots<K, WalkShape::NotHeld>(w, on, slot, end, number);
    case WalkShape::FixedByte:
        return walkSlots<K, WalkShape::FixedByte>(w, on, slot, end, number);
    case WalkShape::FixedShort:
        return walkSlots<K, WalkShape::FixedShort>(w, on, slot, end, number);
    case WalkShape::FixedLong:
        return walkSlots<K, WalkShape::FixedLong>(w, on, slot, end, number);
    case WalkShape::Variable:
        return walkSlots<K, WalkShape::Variable>(w, on, slot, end, number);
    case WalkShape::HandedOn:
        return walkSlots<K, WalkShape::HandedOn>(w, on, slot, end, number);
    }
    return slot;
}

// The skip of a filtered scan: the quick pass over the rows of the shape
// seen last, RawSkipper for a row it stops at.
struct QuickSkip
{
    RawSkipper &skipper;
    RowShape shape;

    bool operator()(const uchar *p, int length)
    {
        const bool skipped = skipper.skips(QByteArrayView(p, length));
        shape = skipper.shape();
        return skipped;
    }

    int passOver(const uchar *page, int pageSize, int slotsAt, int slotsEnd, int count, int slot, int &end,
                 qint64 &number) const
    {
        const WalkShape w(shape);
        const Walk on{page, pageSize, slotsAt, slotsEnd, count};
        switch (shape.trailer ? shape.checkedOffsets : 0) {
        case 0:
            return walkSlotsOf<0>(w, on, slot, end, number);
        case 1:
            return walkSlotsOf<1>(w, on, slot, end, number);
        case 2:
            return walkSlotsOf<2>(w, on, slot, end, number);
        case 3:
            return walkSlotsOf<3>(w, on, slot, end, number);
        default:
            return slot; // more variable columns: row by row
        }
    }
};

} // namespace

Status scanRows(const PageReader &pages, const TableDefinition &table, const std::vector<qint64> &listed,
                const std::function<Status(QByteArrayView row)> &row)
{
    qint64 number = 0;
    auto none = [](const uchar *, int) { return false; };
    return scanListed(pages, table, listed, row, none, number);
}

Status scanRows(const PageReader &pages, const TableDefinition &table, const std::vector<qint64> &listed,
                const RawEquals &filter, const std::function<Status(QByteArrayView row, qint64 number)> &row)
{
    qint64 number = 0;
    auto each = [&](QByteArrayView r) { return row(r, number); };
    // Jet 3 rows are all handed on: their offsets need the jump table.
    if (pages.format().jet3) {
        auto none = [](const uchar *, int) { return false; };
        return scanListed(pages, table, listed, each, none, number);
    }
    const RowLayout layout(table, pages.format());
    RawSkipper skipper(layout, filter);
    QuickSkip skip{skipper, skipper.shape()};
    return scanListed(pages, table, listed, each, skip, number);
}

} // namespace lexivox::jet
