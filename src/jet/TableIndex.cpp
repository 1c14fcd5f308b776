#include "jet/TableIndex.h"

#include <QtEndian>

#include <algorithm>
#include <unordered_set>

namespace lexivox::jet {
namespace {

constexpr uchar kKeyPresent = 0x7F; // ascending, not NULL
constexpr uchar kKeyNull = 0x00;    // ascending, NULL: nothing follows
constexpr int kPointerBytes = 4;    // a 3-byte page, big-endian, then the row
constexpr int kChildBytes = 4;      // a node entry's child page, big-endian
constexpr int kMaxDepth = 16;       // a tree of 4 KB pages is never this deep

// One entry of an index page, decoded.
struct Entry
{
    bool null = false;
    qint64 key = 0;
    quint32 pointer = 0; // pg_row of its row
    quint32 child = 0;   // node pages: the page whose last entry this is
};

// Entries order by key (NULL first), then by row pointer.
bool before(const Entry &a, const Entry &b)
{
    if (a.null != b.null)
        return a.null;
    if (a.key != b.key)
        return a.key < b.key;
    return a.pointer < b.pointer;
}

// Compares an entry's key with `value`: below, equal or above.
int compareKey(const Entry &entry, qint64 value)
{
    if (entry.null || entry.key < value)
        return -1;
    return entry.key == value ? 0 : 1;
}

struct IndexPage
{
    bool leaf = true;
    quint32 next = 0; // the next page of its level, 0 at the end
    std::vector<Entry> entries;
};

std::optional<Entry> decodeEntry(const uchar *bytes, qsizetype length, bool leaf, int width)
{
    Entry entry;
    const qsizetype tail = kPointerBytes + (leaf ? 0 : kChildBytes);
    qsizetype at = 1;
    if (length < 1)
        return std::nullopt;
    if (bytes[0] == kKeyNull) {
        entry.null = true;
    } else if (bytes[0] == kKeyPresent) {
        if (length < 1 + width)
            return std::nullopt;
        quint32 raw = 0;
        for (int i = 0; i < width; ++i)
            raw = raw << 8 | bytes[1 + i];
        raw ^= quint32(1) << (8 * width - 1);
        entry.key = width == 2 ? qint64(qint16(raw)) : qint64(qint32(raw));
        at += width;
    } else {
        return std::nullopt; // descending, or a key of another form
    }
    if (length != at + tail)
        return std::nullopt;
    const quint32 page = qFromBigEndian<quint32>(bytes + at) >> 8;
    entry.pointer = pageRow(page, bytes[at + 3]);
    if (!leaf)
        entry.child = qFromBigEndian<quint32>(bytes + at + kPointerBytes);
    return entry;
}

// Index page `number` of `table`, its entries decoded and checked to be in order.
std::optional<IndexPage> readIndexPage(const PageReader &pages, const TableDefinition &table, quint32 number,
                                       int width)
{
    const JetFormat &format = pages.format();
    const QByteArray page = pages.page(number);
    if (page.isNull() || number == 0 || page.size() < format.indexEntriesStart)
        return std::nullopt;
    const uchar *p = bytesOf(page);
    if ((p[0] != kPageIndexLeaf && p[0] != kPageIndexNode) || u32(page, format.pageOwnerOffset) != table.page)
        return std::nullopt;
    IndexPage read;
    read.leaf = p[0] == kPageIndexLeaf;
    read.next = u32(page, format.indexNextOffset);
    const int prefix = u16(page, format.indexPrefixOffset);
    // Each set bit marks where an entry ends (and the next one starts); the
    // first entry starts right after the mask.
    QByteArray full;
    qsizetype start = format.indexEntriesStart;
    const uchar *first = nullptr;
    qsizetype firstLength = 0;
    for (qsizetype byte = format.indexMaskOffset; byte < format.indexEntriesStart; ++byte) {
        for (int bit = 0; p[byte] != 0 && bit < 8; ++bit) {
            if (!(p[byte] >> bit & 1))
                continue;
            const qsizetype end = format.indexEntriesStart + (byte - format.indexMaskOffset) * 8 + bit;
            if (end > page.size() || end <= start)
                return std::nullopt;
            const uchar *stored = p + start;
            qsizetype length = end - start;
            if (!first) {
                first = stored;
                firstLength = length;
                if (prefix > firstLength)
                    return std::nullopt;
            } else if (prefix > 0) {
                full = QByteArray(reinterpret_cast<const char *>(first), prefix);
                full.append(reinterpret_cast<const char *>(stored), length);
                stored = bytesOf(full);
                length = full.size();
            }
            const auto entry = decodeEntry(stored, length, read.leaf, width);
            if (!entry || (!read.entries.empty() && !before(read.entries.back(), *entry)))
                return std::nullopt;
            read.entries.push_back(*entry);
            start = end;
        }
    }
    return read;
}

} // namespace

int indexKeyWidth(int type)
{
    // A Byte is unsigned: its keys are not the sign-flipped numbers indexKey()
    // makes, and the reader follows no index on one.
    const int width = wholeNumberBytes(type);
    return width >= 2 ? width : 0;
}

const IndexDefinition *indexOn(const TableDefinition &table, size_t column)
{
    if (column >= table.columns.size())
        return nullptr;
    const int number = table.columns[column].number;
    for (const IndexDefinition &index : table.indexes) {
        if (index.columns.size() == 1 && index.columns[0].number == number && index.columns[0].ascending)
            return &index;
    }
    return nullptr;
}

QByteArray indexKey(qint64 value, int width)
{
    QByteArray key(1 + width, '\0');
    key[0] = char(kKeyPresent);
    const quint32 raw = quint32(value) ^ (quint32(1) << (8 * width - 1));
    for (int i = 0; i < width; ++i)
        key[1 + i] = char(raw >> (8 * (width - 1 - i)) & 0xFF);
    return key;
}

std::optional<std::vector<quint32>> indexEntries(const PageReader &pages, const TableDefinition &table,
                                                 const IndexDefinition &index, int width, qint64 value,
                                                 std::vector<quint32> *visited)
{
    if (width != 2 && width != 4)
        return std::nullopt;
    std::unordered_set<quint32> seen;
    // Down the tree: each node entry is the last entry of its child, so the
    // first child whose last key is not below the value holds its first
    // entry. Past every key there, the last child: the level's tail pages
    // (new leaves Jet links in without a node entry) follow it.
    quint32 number = index.rootPage;
    std::optional<IndexPage> page;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth || !seen.insert(number).second)
            return std::nullopt;
        if (visited)
            visited->push_back(number);
        page = readIndexPage(pages, table, number, width);
        if (!page)
            return std::nullopt;
        if (page->leaf)
            break;
        if (page->entries.empty())
            return std::nullopt;
        const auto child = std::find_if(page->entries.begin(), page->entries.end(),
                                        [value](const Entry &e) { return compareKey(e, value) >= 0; });
        number = child == page->entries.end() ? page->entries.back().child : child->child;
    }
    // Along the leaves, from the first entry of the value to the first above it.
    std::vector<quint32> pointers;
    std::optional<Entry> last;
    for (;;) {
        for (const Entry &entry : page->entries) {
            if (last && !before(*last, entry))
                return std::nullopt;
            last = entry;
            const int order = compareKey(entry, value);
            if (order > 0)
                return pointers;
            if (order == 0)
                pointers.push_back(entry.pointer);
        }
        if (page->next == 0)
            return pointers;
        number = page->next;
        if (!seen.insert(number).second)
            return std::nullopt;
        if (visited)
            visited->push_back(number);
        page = readIndexPage(pages, table, number, width);
        if (!page || !page->leaf)
            return std::nullopt;
    }
}

} // namespace lexivox::jet
