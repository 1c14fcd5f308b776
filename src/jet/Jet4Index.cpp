#include "jet/Jet4Index.h"

#include "jet/JetFormat.h"
#include "jet/TableIndex.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace lexivox::jet::writer {
namespace {

const JetFormat &kFormat = JetFormat::jet4();
constexpr int kPointerBytes = 4; // a 3-byte page, big-endian, then the row
constexpr int kChildBytes = 4;   // a node entry's child page, big-endian
constexpr char kNullKey = 0x00;

// The tree of an index before its pages are numbered: for each level (the
// leaves first) the row whose entry each item is (a node's item is the last
// entry of its child) and the items each page holds, [begin, end).
struct Tree
{
    std::vector<std::vector<int>> items;
    std::vector<std::vector<std::pair<int, int>>> pages;
};

int entryBytes(const IndexToWrite &index, int row, bool leaf)
{
    const bool null = !index.values[static_cast<size_t>(row)];
    return 1 + (null ? 0 : index.width) + kPointerBytes + (leaf ? 0 : kChildBytes);
}

// The rows in key order: NULL first, equal keys in row order.
std::vector<int> keyOrder(const IndexToWrite &index)
{
    std::vector<int> order(index.values.size());
    std::iota(order.begin(), order.end(), 0);
    const auto key = [&index](int row) {
        const auto &value = index.values[static_cast<size_t>(row)];
        return std::pair<bool, qint64>(value.has_value(), value.value_or(0));
    };
    std::stable_sort(order.begin(), order.end(), [&key](int a, int b) { return key(a) < key(b); });
    return order;
}

// A level's items packed into pages, as many to a page as fit; a level
// without items has one empty page.
std::vector<std::pair<int, int>> packLevel(const IndexToWrite &index, const std::vector<int> &items, bool leaf)
{
    const int room = kJet4PageSize - kFormat.indexEntriesStart;
    std::vector<std::pair<int, int>> pages;
    int begin = 0;
    int used = 0;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const int bytes = entryBytes(index, items[static_cast<size_t>(i)], leaf);
        if (used + bytes > room) {
            pages.emplace_back(begin, i);
            begin = i;
            used = 0;
        }
        used += bytes;
    }
    pages.emplace_back(begin, static_cast<int>(items.size()));
    return pages;
}

Tree plan(const IndexToWrite &index)
{
    Tree tree;
    tree.items.push_back(keyOrder(index));
    tree.pages.push_back(packLevel(index, tree.items.back(), true));
    while (tree.pages.back().size() > 1) {
        std::vector<int> up;
        for (const auto &[begin, end] : tree.pages.back())
            up.push_back(tree.items.back()[static_cast<size_t>(end - 1)]);
        tree.items.push_back(std::move(up));
        tree.pages.push_back(packLevel(index, tree.items.back(), false));
    }
    return tree;
}

void appendBigEndian32(QByteArray &out, std::uint32_t value)
{
    char bytes[4];
    qToBigEndian<std::uint32_t>(value, bytes);
    out.append(bytes, 4);
}

// One entry: the key (its flag, then for a value its bytes), the row's
// pointer, and for a node the child page.
QByteArray entry(const IndexToWrite &index, int row, std::uint32_t pointer, std::optional<int> child)
{
    const auto &value = index.values[static_cast<size_t>(row)];
    QByteArray bytes = value ? indexKey(*value, index.width) : QByteArray(1, kNullKey);
    appendBigEndian32(bytes, (pointer >> 8) << 8 | (pointer & 0xFF));
    if (child)
        appendBigEndian32(bytes, static_cast<std::uint32_t>(*child));
    return bytes;
}

// An index page's head and its entries, each entry's end marked in the
// bitmask (the first entry starts right after it).
void writePage(char *page, bool leaf, int level, std::uint32_t tdefPage, int previous, int next,
               const std::vector<QByteArray> &entries)
{
    page[0] = char(leaf ? kPageIndexLeaf : kPageIndexNode);
    page[1] = 0x01;
    put32(page + kFormat.pageOwnerOffset, tdefPage);
    put32(page + kFormat.indexPreviousOffset, static_cast<std::uint32_t>(previous));
    put32(page + kFormat.indexNextOffset, static_cast<std::uint32_t>(next));
    page[kFormat.indexLevelOffset] = static_cast<char>(level);
    int at = kFormat.indexEntriesStart;
    for (const QByteArray &bytes : entries) {
        std::memcpy(page + at, bytes.constData(), static_cast<size_t>(bytes.size()));
        at += static_cast<int>(bytes.size());
        const int bit = at - kFormat.indexEntriesStart;
        page[kFormat.indexMaskOffset + bit / 8] = static_cast<char>(page[kFormat.indexMaskOffset + bit / 8] | 1 << (bit % 8));
    }
    put16(page + kFormat.freeSpaceOffset, static_cast<std::uint16_t>(kJet4PageSize - at));
}

} // namespace

int indexPageCount(const IndexToWrite &index)
{
    const Tree tree = plan(index);
    int count = 0;
    for (const auto &level : tree.pages)
        count += static_cast<int>(level.size());
    return count;
}

int distinctKeys(const IndexToWrite &index)
{
    std::vector<std::optional<qint64>> values = index.values;
    std::sort(values.begin(), values.end());
    return static_cast<int>(std::unique(values.begin(), values.end()) - values.begin());
}

int writeIndexPages(const IndexToWrite &index, const std::vector<std::uint32_t> &rowPointers, std::uint32_t tdefPage,
                    int first, QByteArray &file)
{
    const Tree tree = plan(index);
    int base = first; // the first page of the level being written
    for (size_t level = 0; level < tree.pages.size(); ++level) {
        const bool leaf = level == 0;
        const auto &pages = tree.pages[level];
        const auto &items = tree.items[level];
        const int childBase = leaf ? 0 : base - static_cast<int>(tree.pages[level - 1].size());
        for (size_t p = 0; p < pages.size(); ++p) {
            std::vector<QByteArray> entries;
            for (int i = pages[p].first; i < pages[p].second; ++i) {
                const int row = items[static_cast<size_t>(i)];
                entries.push_back(entry(index, row, rowPointers[static_cast<size_t>(row)],
                                        leaf ? std::nullopt : std::optional<int>(childBase + i)));
            }
            const int number = base + static_cast<int>(p);
            writePage(file.data() + static_cast<qsizetype>(number) * kJet4PageSize, leaf, static_cast<int>(level),
                      tdefPage, p == 0 ? 0 : number - 1, p + 1 == pages.size() ? 0 : number + 1, entries);
        }
        base += static_cast<int>(pages.size());
    }
    return base - 1;
}

} // namespace lexivox::jet::writer
