#include "folder/FolderIndex.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace lexivox::folder {

namespace {

// A folder changed less than this long before its index was built may change
// again within the same timestamp (coarse clocks, FAT's two seconds): such an
// index is rebuilt at the next lookup instead of being trusted.
constexpr qint64 kRacyMilliseconds = 3000;

// One name of the index: the hash of its case-folded form, and where its raw
// bytes start in the names' buffer. Eight bytes a name, the names themselves
// in one buffer: a folder of 100,000 files costs about 2 MB.
struct Slot
{
    quint32 hash;
    quint32 offset;
};

struct Index
{
    qint64 stamp = 0;
    bool built = false;
    bool racy = true;
    int building = 0; // IndexBuilds running for the folder
    // Those of them that want to know when a lookup waits for them.
    std::vector<std::pair<const IndexBuild *, std::function<void()>>> awaited;
    QByteArray names;         // raw, each followed by a NUL
    std::vector<Slot> byHash; // sorted by hash, then offset
};

quint32 foldedHash(QStringView folded)
{
    return static_cast<quint32>(qHash(folded, 0));
}

// The hash of a raw name's case-folded form. Plain ASCII, nearly every
// name, folds by its letters A-Z alone and needs no QString.
quint32 rawFoldedHash(const char *name)
{
    constexpr std::size_t kShort = 256;
    char16_t folded[kShort];
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        const auto c = static_cast<unsigned char>(name[length]);
        if (c >= 0x80 || length == kShort)
            return foldedHash(QFile::decodeName(name).toCaseFolded());
        folded[length] = c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : char16_t(c);
    }
    return foldedHash(QStringView(folded, static_cast<qsizetype>(length)));
}

std::vector<Slot> slotsOf(const FolderListing &listing)
{
    std::vector<Slot> byHash;
    byHash.reserve(static_cast<std::size_t>(listing.size()));
    for (qsizetype i = 0; i < listing.size(); ++i)
        byHash.push_back({rawFoldedHash(listing.rawName(i)), listing.offset(i)});
    std::sort(byHash.begin(), byHash.end(),
              [](const Slot &a, const Slot &b) { return a.hash != b.hash ? a.hash < b.hash : a.offset < b.offset; });
    return byHash;
}

// Indexes are kept per folder, known by its device and inode rather than its
// path, which may change while the program runs. A map, so that an index
// stays where it is while the lock is let go.
using FolderKey = std::pair<quint64, quint64>;

} // namespace

// The indexes of one library folder's folders, owned by its handle.
class FolderIndexes
{
public:
    std::mutex mutex;
    std::condition_variable changed; // an IndexBuild ended
    std::map<FolderKey, Index> byFolder;
};

namespace {

void fill(Index &index, const FolderListing &listing, std::vector<Slot> byHash, qint64 stamp)
{
    index.names = listing.buffer();
    index.byHash = std::move(byHash);
    index.stamp = stamp;
    index.built = true;
    index.racy = QDateTime::currentMSecsSinceEpoch() - stamp < kRacyMilliseconds;
}

// The names of the index that fold to `folded`, in code-point order.
QStringList spellingsIn(const Index &index, const QString &folded)
{
    const quint32 hash = foldedHash(folded);
    const auto first = std::lower_bound(index.byHash.begin(), index.byHash.end(), hash,
                                        [](const Slot &slot, quint32 h) { return slot.hash < h; });
    QStringList spellings;
    for (auto it = first; it != index.byHash.end() && it->hash == hash; ++it) {
        const QString name = QFile::decodeName(index.names.constData() + it->offset);
        if (name.toCaseFolded() == folded)
            spellings.append(name);
    }
    std::sort(spellings.begin(), spellings.end(), codePointLess);
    return spellings;
}

QString join(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

bool isEntry(const LibraryFolder &library, const QString &name, EntryKind kind)
{
    const EntryType type = library.look(name).type;
    return kind == EntryKind::File ? type == EntryType::File : type == EntryType::Folder;
}

// The names of `folder` that fold to `folded`, from an index that is current,
// or the exact spelling `exact` while another thread builds the index and that
// spelling exists (when `exact` is not empty).
QStringList spellingsOf(const LibraryFolder &library, const QString &folder, const QString &folded,
                        const QString &exact, EntryKind kind)
{
    const EntryInfo info = library.look(folder);
    if (info.type != EntryType::Folder)
        return {};
    const FolderKey key{info.device, info.inode};
    FolderIndexes &indexes = library.indexes();
    std::unique_lock lock(indexes.mutex);
    Index &index = indexes.byFolder[key];
    if (index.building > 0) {
        lock.unlock();
        if (!exact.isEmpty() && isEntry(library, exact, kind))
            return {exact.mid(folder.isEmpty() ? 0 : folder.size() + 1)};
        lock.lock();
        for (const auto &build : index.awaited)
            build.second();
        indexes.changed.wait(lock, [&] { return index.building == 0; });
    }
    if (!index.built || index.racy || index.stamp != info.modifiedMs) {
        const std::unique_ptr<OpenFolder> opened = library.openFolder(folder.isEmpty() ? QStringLiteral(".") : folder);
        std::optional<FolderListing> listing = opened ? opened->list() : std::nullopt;
        if (!listing)
            listing.emplace();
        fill(index, *listing, slotsOf(*listing), info.modifiedMs);
    }
    return spellingsIn(index, folded);
}

} // namespace

bool codePointLess(const QString &a, const QString &b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

QString findEntry(const LibraryFolder &library, const QString &folder, const QString &name, EntryKind kind,
                  Spelling spelling)
{
    if (name.isEmpty())
        return {};
    const QString exact = join(folder, name);
    if (spelling == Spelling::ExactFirst && isEntry(library, exact, kind))
        return exact;

    const QStringList spellings = spellingsOf(library, folder, name.toCaseFolded(),
                                              spelling == Spelling::FirstInCodePointOrder ? exact : QString(), kind);
    for (const QString &candidate : spellings) {
        if (spelling == Spelling::ExactFirst && candidate == name)
            continue;
        if (isEntry(library, join(folder, candidate), kind))
            return join(folder, candidate);
    }
    return {};
}

QHash<QString, QString> findEntries(const LibraryFolder &library, const QString &folder, const QStringList &names,
                                    EntryKind kind)
{
    QHash<QString, QString> found;
    QHash<QString, QStringList> spellings; // by the case-folded name sought
    std::vector<quint32> hashes;           // of those case-folded names, sorted
    for (const QString &name : names) {
        if (name.isEmpty() || found.contains(name))
            continue;
        found.insert(name, QString());
        const QString folded = name.toCaseFolded();
        if (!spellings.contains(folded)) {
            spellings.insert(folded, {});
            hashes.push_back(foldedHash(folded));
        }
    }
    std::sort(hashes.begin(), hashes.end());
    if (found.isEmpty() || library.look(folder).type != EntryType::Folder)
        return found;
    const std::unique_ptr<OpenFolder> opened = library.openFolder(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!opened)
        return found;
    // A plain ASCII name's hash costs no decoding; a name of another hash
    // cannot fold like any name sought.
    const bool listed = opened->eachName([&](const char *raw) {
        if (!std::binary_search(hashes.begin(), hashes.end(), rawFoldedHash(raw)))
            return;
        const QString name = QFile::decodeName(raw);
        const auto it = spellings.find(name.toCaseFolded());
        if (it != spellings.end())
            it->append(name);
    });
    if (!listed)
        return found;
    for (QStringList &alike : spellings)
        std::sort(alike.begin(), alike.end(), codePointLess);
    for (auto it = found.begin(); it != found.end(); ++it) {
        for (const QString &candidate : spellings.value(it.key().toCaseFolded())) {
            if (isEntry(library, join(folder, candidate), kind)) {
                it.value() = join(folder, candidate);
                break;
            }
        }
    }
    return found;
}

LibraryFolder::LibraryFolder() : m_indexes(std::make_unique<FolderIndexes>()) {}

LibraryFolder::~LibraryFolder() = default;

IndexBuild::IndexBuild(const LibraryFolder &library, const EntryInfo &folder, std::function<void()> awaited)
    : m_indexes(library.indexes()), m_device(folder.device), m_inode(folder.inode), m_stamp(folder.modifiedMs)
{
    const std::lock_guard lock(m_indexes.mutex);
    Index &index = m_indexes.byFolder[{m_device, m_inode}];
    ++index.building;
    if (awaited)
        index.awaited.emplace_back(this, std::move(awaited));
}

IndexBuild::~IndexBuild()
{
    end();
}

void IndexBuild::publish(const FolderListing &listing)
{
    if (m_ended)
        return;
    std::vector<Slot> byHash = slotsOf(listing);
    {
        const std::lock_guard lock(m_indexes.mutex);
        fill(m_indexes.byFolder[{m_device, m_inode}], listing, std::move(byHash), m_stamp);
    }
    end();
}

void IndexBuild::end()
{
    if (m_ended)
        return;
    m_ended = true;
    {
        const std::lock_guard lock(m_indexes.mutex);
        Index &index = m_indexes.byFolder[{m_device, m_inode}];
        --index.building;
        std::erase_if(index.awaited, [this](const auto &build) { return build.first == this; });
    }
    m_indexes.changed.notify_all();
}

} // namespace lexivox::folder
