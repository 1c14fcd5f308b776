#pragma once

// The facts of the Jet file format that the reader and the writer share:
// where each structure's fields lie in Jet 3 and Jet 4, the codes of page and
// column types, the flags of row slots, and the one set of byte-order helpers
// (every number in a Jet file is little-endian).

#include <QByteArrayView>
#include <QtEndian>

namespace lexivox::jet {

inline constexpr int kJet4PageSize = 4096;

// Where the structures of a page lie in each format. The fields only the
// writer uses (it writes Jet 4) say where they lie in Jet 4.
struct JetFormat
{
    bool jet3 = false;
    int pageSize = kJet4PageSize;
    // Every page type: the page's owner (data pages: the table definition's
    // page) or next page (definitions), 4 bytes at 4.
    int pageOwnerOffset = 4;
    int freeSpaceOffset = 2; // data and definition pages (Jet 3: "VC" in a definition)
    int rowCountOffset = 12; // data pages: the number of row slots, then the slots
    int tdefLengthOffset = 8;
    int tdefAccessConstantOffset = 12;
    int tdefRowsOffset = 16; // table definition: number of rows
    int tdefTableTypeOffset = 40; // kTableTypeUser or kTableTypeSystem; readers go by the catalog's flags
    int tdefMaxColumnsOffset = 41;
    int tdefVarColumnsOffset = 43; // a high-water mark, as the maximum column count
    int tdefColumnsOffset = 45;
    int tdefIndexesOffset = 47; // the logical indexes (those Access shows)
    int tdefRealIndexesOffset = 51;
    int tdefUsageMapOffset = 55; // pg_row of the table's owned-pages map
    int tdefFreeMapOffset = 59;  // pg_row of its free-space map
    int tdefColumnsStart = 63;   // after which come the real indexes' entries
    int tdefContinuationStart = 8; // a continuation page's bytes from here on
    int realIndexEntryBytes = 12;
    int columnEntryBytes = 25;
    int columnNumberOffset = 5;
    int columnVarIndexOffset = 7;
    int columnNumberAgainOffset = 9;
    int columnSortOrderOffset = 11; // Text and Memo
    int columnPrecisionOffset = 11;
    int columnScaleOffset = 12;
    int columnFlagsOffset = 15;
    int columnFixedOffset = 21;
    int columnLengthOffset = 23;
    int nameLengthBytes = 2; // column names: the length's bytes, then the name
    // A real index's entry, after the column names (Jet 4; the reader reads
    // no Jet 3 index): a tag, kIndexColumnSlots slots of a 2-byte column
    // number and an order byte, the pg_row of its usage map, its root page
    // and its flags. The logical indexes' entries follow, then their names.
    int indexEntryBytes = 52;
    int indexColumnsOffset = 4;
    int indexUsageMapOffset = 34;
    int indexRootOffset = 38;
    int indexFlagsOffset = 46;
    int logicalIndexEntryBytes = 28;
    // An index page (Jet 4): its level's previous and next pages, the tail
    // page, the length of the prefix its entries share with its first entry,
    // the bitmask of where entries end, and where the first entry starts.
    int indexPreviousOffset = 12;
    int indexNextOffset = 16;
    int indexTailOffset = 20;
    int indexPrefixOffset = 24;
    int indexLevelOffset = 26;
    int indexMaskOffset = 0x1B;
    int indexEntriesStart = 0x1E0;
    int rowCountBytes = 2;   // rows: the column count, and each trailer entry

    // The first byte after a data page's slots.
    int slotsEnd(int count) const { return rowCountOffset + 2 + 2 * count; }

    static const JetFormat &jet4();
    static const JetFormat &jet3Format();
};

// Page types (byte 0 of a page; byte 1 is always 1).
inline constexpr uchar kPageData = 0x01;
inline constexpr uchar kPageTableDefinition = 0x02;
inline constexpr uchar kPageIndexNode = 0x03;
inline constexpr uchar kPageIndexLeaf = 0x04;
inline constexpr uchar kPageUsageBitmap = 0x05;

// A table definition's table type.
inline constexpr uchar kTableTypeUser = 0x4E;
inline constexpr uchar kTableTypeSystem = 0x53;

// Usage maps (the pages a table owns): byte 0 of the map's row.
inline constexpr uchar kMapInline = 0x00;    // a start page, then a bitmap in the row
inline constexpr uchar kMapReference = 0x01; // 4-byte numbers of bitmap pages

// Column types as the file codes them.
enum JetType : int
{
    kTypeBoolean = 0x01,
    kTypeByte = 0x02,
    kTypeInteger = 0x03,
    kTypeLongInteger = 0x04,
    kTypeCurrency = 0x05,
    kTypeSingle = 0x06,
    kTypeDouble = 0x07,
    kTypeDateTime = 0x08,
    kTypeBinary = 0x09,
    kTypeText = 0x0A,
    kTypeOle = 0x0B,
    kTypeMemo = 0x0C,
    kTypeGuid = 0x0F,
    kTypeNumeric = 0x10,
};

// The bytes a whole-number column's value takes in a row (Byte 1, Integer 2,
// Long Integer 4); 0 for any other type.
inline constexpr int wholeNumberBytes(int type)
{
    switch (type) {
    case kTypeByte:
        return 1;
    case kTypeInteger:
        return 2;
    case kTypeLongInteger:
        return 4;
    default:
        return 0;
    }
}

// Real indexes: the column slots of an entry (an unused one holds
// kNoIndexColumn), the order byte, and the flags.
inline constexpr int kIndexColumnSlots = 10;
inline constexpr quint16 kNoIndexColumn = 0xFFFF;
inline constexpr uchar kIndexAscending = 0x01;
inline constexpr uchar kIndexUnique = 0x01;
inline constexpr uchar kIndexIgnoreNulls = 0x02;
inline constexpr uchar kIndexRequired = 0x08;
inline constexpr uchar kIndexAccess = 0x80; // set by Access on every index it writes

// Column flags: only "fixed length" changes how a row is read.
inline constexpr uchar kColumnFixed = 0x01;
inline constexpr uchar kColumnUpdatable = 0x02;

// Row slot flags: the offset is the low 13 bits.
inline constexpr quint16 kSlotDeleted = 0x8000;
inline constexpr quint16 kSlotOverflow = 0x4000;
inline constexpr quint16 kSlotOffsetMask = 0x1FFF;

// A page or row pointer (pg_row): the page in the upper 24 bits, the row slot
// in the low 8.
inline constexpr quint32 pageRow(quint32 page, int row)
{
    return page << 8 | quint32(row & 0xFF);
}

// Byte order: the one set of helpers for reading and writing the file's numbers.
inline const uchar *bytesOf(QByteArrayView bytes)
{
    return reinterpret_cast<const uchar *>(bytes.data());
}
template <typename T> T little(const void *at)
{
    return qFromLittleEndian<T>(at);
}
template <typename T> T little(QByteArrayView bytes, qsizetype at = 0)
{
    return qFromLittleEndian<T>(bytes.data() + at);
}
inline quint16 u16(QByteArrayView bytes, qsizetype at)
{
    return little<quint16>(bytes, at);
}
inline quint32 u32(QByteArrayView bytes, qsizetype at)
{
    return little<quint32>(bytes, at);
}
template <typename T> void putLittle(void *at, T value)
{
    qToLittleEndian<T>(value, at);
}
inline void put16(char *at, quint16 value)
{
    putLittle<quint16>(at, value);
}
inline void put32(char *at, quint32 value)
{
    putLittle<quint32>(at, value);
}

} // namespace lexivox::jet
