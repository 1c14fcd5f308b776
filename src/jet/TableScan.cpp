#include "jet/TableScan.h"

#include "jet/RowLayout.h"
#include "jet/UsageMap.h"

#include <algorithm>
#include <limits>

namespace lexivox::jet {
namespace {

constexpr int kMaxOverflowHops = 8;

} // namespace

namespace {

// The rows of one data page of `table`, in slot order.
// `number` counts the live rows; `skip` may pass over a row (not an overflow
// row) before `row` sees it.
template <typename Row, typename Skip>
Status scanPage(const PageReader &pages, const TableDefinition &table, qint64 pageNumber, QByteArrayView page,
                Row &row, Skip &skip, qint64 &number)
{
    const JetFormat &format = pages.format();
    if (static_cast<uchar>(page[0]) != kPageData || u32(page, 4) != table.page)
        return structureError(QStringLiteral("page %1 of its page list is not one of its data pages").arg(pageNumber));
    const auto count = rowSlotCount(page, format);
    if (!count)
        return count.error();
    // rowSlot's checks, with each slot read once: a row runs to the start of
    // the row of the slot before (whatever that slot's flags), the first to
    // the end of the page.
    const int pageSize = static_cast<int>(page.size());
    const int slotsAt = format.rowCountOffset + 2;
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
            return structureError(QStringLiteral("page %1: row slot %2 of a data page points outside its page")
                              .arg(pageNumber)
                              .arg(slot));
        if (!(value & kSlotOverflow)) {
            ++number;
            if (skip(bytesOf(page) + start, rowEnd - start))
                continue;
            if (auto error = row(page.sliced(start, rowEnd - start)))
                return error;
            continue;
        }
        // An overflow row: the row byte and the 3-byte page of where the row is.
        QByteArray pointer = page.sliced(start, rowEnd - start).toByteArray();
        for (int hop = 0;; ++hop) {
            if (pointer.size() < 4 || hop > kMaxOverflowHops)
                return structureError(QStringLiteral("page %1: an overflow row leads nowhere").arg(pageNumber));
            const quint32 pageRow = (u32(pointer, 0) >> 8) << 8 | static_cast<uchar>(pointer[0]);
            const qint64 target = pageRow >> 8;
            const QByteArray targetPage = pages.page(target);
            if (targetPage.isNull())
                return structureError(QStringLiteral("page %1: an overflow row points at page %2, beyond the end of "
                                             "the file: the file is cut short")
                                  .arg(pageNumber)
                                  .arg(target));
            if (static_cast<uchar>(targetPage[0]) != kPageData || u32(targetPage, 4) != table.page)
                return structureError(QStringLiteral("page %1: an overflow row points at page %2, which is not one of "
                                             "its data pages")
                                  .arg(pageNumber)
                                  .arg(target));
            auto moved = rowAt(pages, pageRow);
            if (!moved)
                return structureError(QStringLiteral("page %1: %2").arg(pageNumber).arg(moved.error().message));
            const int at = format.rowCountOffset + 2 + 2 * static_cast<int>(pageRow & 0xFF);
            const quint16 flags = u16(targetPage, at);
            if ((flags & kSlotOverflow) && !(flags & kSlotDeleted)) {
                pointer = moved.value(); // moved on again
                continue;
            }
            ++number;
            if (auto error = row(moved.value()))
                return error;
            break;
        }
    }
    return std::nullopt;
}

} // namespace

Result<std::vector<qint64>> tablePages(const PageReader &pages, const TableDefinition &table)
{
    const auto mapRow = rowAt(pages, table.usageMap);
    if (!mapRow)
        return structureError(QStringLiteral("its page list cannot be found: %1").arg(mapRow.error().message));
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
                    return structureError(QStringLiteral("page %1 cannot be read").arg(pageNumber));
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

// What the quick test of a row needs to know of the rows' shape (their
// column count and number of variable columns, the same from row to row in
// a table that was never altered), kept where the rows are walked.
struct RowShape
{
    int fastLength = std::numeric_limits<int>::max(); // shorter rows (and rows of another shape) take the long way
    int rowColumns = -1;
    int maskBytes = 0;
    bool trailer = false; // the rows have variable columns
    int rowVar = -1;
    int checkedOffsets = 0; // offsets 0 .. checkedOffsets must be in order within the row
    bool held = false;      // the rows hold the filter column
    bool fixed = false;     // the filter column is fixed
    int bitByte = 0;        // its null-mask bit, from the start of the mask
    uint bitMask = 0;
    int start = 0; // fixed: where it lies
    bool tooShort = false;
    int varIndex = 0; // variable: its offsets
    int width = 0;
    qint64 value = 0;
};

// For a row of the shape, long enough for every check on lengths to hold:
// 1 when it is sound and does not hold the value, 0 when it must be handed on,
// -1 when the row is of another shape or too short (RawSkipper decides).
inline int quickSkip(const RowShape &s, const uchar *p, int length)
{
    if (length < s.fastLength || qFromLittleEndian<quint16>(p) != s.rowColumns)
        return -1;
    const int maskAt = length - s.maskBytes;
    const uchar *firstOffset = p + maskAt - 4; // offset i lies 2 i bytes before it
    if (s.trailer) {
        const int rowVar = qFromLittleEndian<quint16>(p + maskAt - 2);
        if (rowVar != s.rowVar)
            return -1;
        if (s.checkedOffsets > 0) {
            // Offsets 0 .. k in order within the row: the same as each
            // column's checks on its pair.
            int previous = qFromLittleEndian<quint16>(firstOffset);
            if (previous < 2)
                return 0;
            for (int i = 1; i <= s.checkedOffsets; ++i) {
                const int next = qFromLittleEndian<quint16>(firstOffset - 2 * i);
                if (next < previous)
                    return 0;
                previous = next;
            }
            if (previous > maskAt - 4 - 2 * rowVar)
                return 0;
        }
    }
    if (!s.held || !(p[maskAt + s.bitByte] & s.bitMask))
        return 1; // NULL
    const uchar *value = p + s.start;
    if (!s.fixed) {
        const int start = qFromLittleEndian<quint16>(firstOffset - 2 * s.varIndex);
        const int end = qFromLittleEndian<quint16>(firstOffset - 2 * (s.varIndex + 1));
        if (end - start < s.width)
            return 0;
        value = p + start;
    } else if (s.tooShort) {
        return 0;
    }
    const qint64 stored = s.width == 1   ? qint64(*value)
                          : s.width == 2 ? qint64(qFromLittleEndian<qint16>(value))
                                         : qint64(qFromLittleEndian<qint32>(value));
    return stored != s.value ? 1 : 0;
}

// Which Jet 4 rows a RawEquals passes over: crackRow's checks, each made
// once, and the value. The shape of the rows is worked out again only when
// a row has another than the row before.
class RawSkipper
{
public:
    RawSkipper(const TableDefinition &table, const RawEquals &filter)
    {
        const ColumnDefinition &column = table.columns[filter.column];
        m_number = column.number;
        m_fixed = column.fixed;
        m_varIndex = column.varIndex;
        m_hasVariable = table.varColumns > 0;
        m_firstVariableNumber = std::numeric_limits<int>::max();
        int fixedRank = 0;
        m_fixedEnds.push_back(std::numeric_limits<int>::min());
        for (const ColumnDefinition &c : table.columns) {
            if (c.fixed) {
                if (&c == &column) {
                    m_fixedRank = fixedRank;
                    m_start = 2 + c.fixedOffset;
                    m_length = c.length;
                }
                ++fixedRank;
                m_fixedEnds.push_back(std::max(m_fixedEnds.back(), 2 + c.fixedOffset + c.length));
            } else {
                m_firstVariableNumber = std::min(m_firstVariableNumber, c.number);
                m_variableIndexes.push_back(c.varIndex);
            }
        }
        std::sort(m_variableIndexes.begin(), m_variableIndexes.end());
        m_variableIndexes.erase(std::unique(m_variableIndexes.begin(), m_variableIndexes.end()),
                                m_variableIndexes.end());
        m_shape.width = filter.width;
        m_shape.value = filter.value;
        m_shape.fixed = m_fixed;
        m_shape.start = m_start;
        m_shape.tooShort = m_fixed && m_length < filter.width;
        m_shape.varIndex = m_varIndex;
        m_shape.bitByte = m_number / 8;
        m_shape.bitMask = 1u << (m_number % 8);
    }

    const RowShape &shape() const { return m_shape; }

    // True only for a row crackRow takes whose column is NULL or holds another value.
    bool skips(QByteArrayView row)
    {
        const int length = static_cast<int>(row.size());
        if (length < 3)
            return false;
        const uchar *p = bytesOf(row);
        const int rowColumns = qFromLittleEndian<quint16>(p);
        if (rowColumns != m_shape.rowColumns)
            shapeFor(rowColumns);
        if (2 + m_shape.maskBytes > length)
            return false;
        const int maskAt = length - m_shape.maskBytes;
        int rowVar = 0;
        int trailerStart = maskAt;
        const uchar *firstOffset = p + maskAt - 4; // offset i lies 2 i bytes before it
        if (m_shape.trailer) {
            if (maskAt < 4)
                return false;
            rowVar = qFromLittleEndian<quint16>(p + maskAt - 2);
            trailerStart = maskAt - 4 - 2 * rowVar;
            if (trailerStart < 2 || rowVar > rowColumns)
                return false;
            if (!variableOffsetsSound(firstOffset, m_variableIndexes, rowVar, trailerStart))
                return false;
        }
        if (rowVar != m_shape.rowVar)
            varShapeFor(rowColumns, rowVar);
        if (m_fixedEnd > trailerStart)
            return false;
        // Sound: NULL, or another value, is passed over.
        if (!m_shape.held || !(p[maskAt + m_shape.bitByte] & m_shape.bitMask))
            return true;
        const uchar *value = p + m_start;
        if (!m_fixed) {
            const int start = qFromLittleEndian<quint16>(firstOffset - 2 * m_varIndex);
            const int end = qFromLittleEndian<quint16>(firstOffset - 2 * (m_varIndex + 1));
            if (end - start < m_shape.width)
                return false;
            value = p + start;
        } else if (m_shape.tooShort) {
            return false;
        }
        const qint64 stored = m_shape.width == 1   ? qint64(*value)
                              : m_shape.width == 2 ? qint64(qFromLittleEndian<qint16>(value))
                                                   : qint64(qFromLittleEndian<qint32>(value));
        return stored != m_shape.value;
    }

private:
    void shapeFor(int rowColumns)
    {
        m_shape.rowColumns = rowColumns;
        m_shape.maskBytes = (rowColumns + 7) / 8;
        m_shape.trailer = m_hasVariable && m_firstVariableNumber < rowColumns;
        m_shape.rowVar = -1; // worked out again with the row's variable count
        m_shape.fastLength = std::numeric_limits<int>::max();
    }

    void varShapeFor(int rowColumns, int rowVar)
    {
        RowShape &s = m_shape;
        s.rowVar = rowVar;
        const int rowFixed = rowColumns - rowVar;
        m_fixedEnd = m_fixedEnds[std::min<size_t>(static_cast<size_t>(rowFixed), m_fixedEnds.size() - 1)];
        s.held = m_number < rowColumns && (m_fixed ? m_fixedRank < rowFixed : m_varIndex < rowVar);
        // The variable columns whose offsets are checked; the quick test
        // takes them when they are 0 .. k - 1.
        int checked = 0;
        bool contiguous = true;
        for (const int index : m_variableIndexes) {
            if (index >= rowVar)
                break;
            contiguous = contiguous && index == checked;
            ++checked;
        }
        s.checkedOffsets = checked;
        // The least length at which every check on lengths holds for this shape.
        const qint64 trailerBytes = s.trailer ? 4 + 2 * qint64(rowVar) : 0;
        qint64 fast = std::max<qint64>(3, 2 + s.maskBytes);
        if (s.trailer)
            fast = std::max<qint64>(fast, s.maskBytes + trailerBytes + 2);
        fast = std::max<qint64>(fast, qint64(m_fixedEnd) + s.maskBytes + trailerBytes);
        const bool usable = contiguous && (!s.trailer || rowVar <= rowColumns);
        s.fastLength = usable && fast <= std::numeric_limits<int>::max() ? static_cast<int>(fast)
                                                                         : std::numeric_limits<int>::max();
    }

    int m_number = 0;
    bool m_fixed = false;
    int m_fixedRank = 0;
    int m_start = 0;
    int m_length = 0;
    int m_varIndex = 0;
    bool m_hasVariable = false;
    int m_firstVariableNumber = 0;
    std::vector<int> m_fixedEnds;       // [k]: the furthest end of the first k fixed columns
    std::vector<int> m_variableIndexes; // ascending, each once
    int m_fixedEnd = 0;                 // of the fixed columns the rows of the shape hold
    RowShape m_shape;
};

// The quick test's shape as the walk over a page's slots uses it: the
// trailer's parts counted back from the row's end, the value's kind in one
// number.
struct WalkShape
{
    enum Value
    {
        NotHeld,    // every sound row is passed over
        FixedByte,  // at `start`, 1, 2 or 4 bytes
        FixedShort,
        FixedLong,
        Variable,   // through its offsets
        HandedOn,   // a fixed column shorter than the width: a row that holds it is handed on
    };
    int fastLength = 0;
    int rowColumns = 0;
    bool trailer = false;
    int rowVar = 0;
    int rowVarBack = 0;      // the variable count lies this far before the row's end
    int firstOffsetBack = 0; // offset 0 too; offset i 2 i bytes before it
    int trailerBytes = 0;    // the offsets may reach up to this far before the end
    int bitBack = 1;         // the filter column's null-mask byte
    uint bitMask = 0;        // 0 when the rows do not hold it
    Value value = NotHeld;
    int start = 0;
    int varIndex = 0;
    int width = 0;
    qint64 wanted = 0;

    explicit WalkShape(const RowShape &s)
        : fastLength(s.fastLength), rowColumns(s.rowColumns), trailer(s.trailer), rowVar(s.rowVar),
          rowVarBack(s.maskBytes + 2), firstOffsetBack(s.maskBytes + 4), trailerBytes(s.maskBytes + 4 + 2 * s.rowVar),
          start(s.start), varIndex(s.varIndex), width(s.width), wanted(s.value)
    {
        if (!s.held)
            return;
        bitBack = s.maskBytes - s.bitByte;
        bitMask = s.bitMask;
        if (!s.fixed)
            value = Variable;
        else if (s.tooShort)
            value = HandedOn;
        else
            value = s.width == 1 ? FixedByte : s.width == 2 ? FixedShort : FixedLong;
    }
};

// quickSkip(s, p, length) == 1 for the shape `w` was made from, whose rows
// have K offsets checked after the first (s.checkedOffsets, 0 without a
// trailer) and whose filter column is of kind V (w.value).
template <int K, WalkShape::Value V> inline bool walkSkips(const WalkShape &w, const uchar *p, int length)
{
    if (length < w.fastLength || qFromLittleEndian<quint16>(p) != w.rowColumns)
        return false;
    const uchar *end = p + length;
    const uchar *firstOffset = end - w.firstOffsetBack;
    if (w.trailer) {
        if (qFromLittleEndian<quint16>(end - w.rowVarBack) != w.rowVar)
            return false;
        if constexpr (K > 0) {
            // Offsets 0 .. K in order within the row.
            int previous = qFromLittleEndian<quint16>(firstOffset);
            if (previous < 2)
                return false;
            for (int i = 1; i <= K; ++i) {
                const int next = qFromLittleEndian<quint16>(firstOffset - 2 * i);
                if (next < previous)
                    return false;
                previous = next;
            }
            if (previous > length - w.trailerBytes)
                return false;
        }
    }
    if constexpr (V == WalkShape::NotHeld) {
        return true;
    } else {
        if (!(end[-w.bitBack] & w.bitMask))
            return true; // NULL
        if constexpr (V == WalkShape::FixedByte)
            return qint64(p[w.start]) != w.wanted;
        if constexpr (V == WalkShape::FixedShort)
            return qint64(qFromLittleEndian<qint16>(p + w.start)) != w.wanted;
        if constexpr (V == WalkShape::FixedLong)
            return qint64(qFromLittleEndian<qint32>(p + w.start)) != w.wanted;
        if constexpr (V == WalkShape::HandedOn)
            return false;
        if constexpr (V == WalkShape::Variable) {
            const int start = qFromLittleEndian<quint16>(firstOffset - 2 * w.varIndex);
            const int stop = qFromLittleEndian<quint16>(firstOffset - 2 * (w.varIndex + 1));
            if (stop - start < w.width)
                return false;
            const uchar *value = p + start;
            const qint64 stored = w.width == 1   ? qint64(*value)
                                  : w.width == 2 ? qint64(qFromLittleEndian<qint16>(value))
                                                 : qint64(qFromLittleEndian<qint32>(value));
            return stored != w.wanted;
        }
    }
}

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
        const quint16 value = qFromLittleEndian<quint16>(page + on.slotsAt + 2 * slot);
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

// The skip of a filtered scan: the quick test for the shape of the rows
// before, RawSkipper when a row is of another shape.
struct QuickSkip
{
    RawSkipper &skipper;
    RowShape shape;

    bool operator()(const uchar *p, int length)
    {
        const int quick = quickSkip(shape, p, length);
        if (quick >= 0)
            return quick == 1;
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
    RawSkipper skipper(table, filter);
    QuickSkip skip{skipper, skipper.shape()};
    return scanListed(pages, table, listed, each, skip, number);
}

} // namespace lexivox::jet
